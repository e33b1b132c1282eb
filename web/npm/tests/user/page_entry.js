// The checks in a page, bundled with the package: window.check(input) runs
// them on the page's thread, window.checkInWorker(input) in a module worker
// bundled the same way.
import { check } from './checks.js';

window.check = (input, options) => check(input, options);
window.checkInWorker = (input) => new Promise((resolve, reject) => {
  const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
  worker.onmessage = ({ data }) => { worker.terminate(); resolve(data); };
  worker.onerror = (event) => { worker.terminate(); reject(new Error(event.message)); };
  worker.postMessage(input);
});
