// The loading: the menus' module, compiled while the page sets up and started
// with the page's hooks; the service worker that keeps the site offline; and
// the batch's files, fetched at the batch's first use and taken only when
// they are this page's version.

// The site's version, in every address the page asks for (index.html and the
// service worker say why).
export const version = new URL(import.meta.url).search;

const status = document.getElementById('status');
// index.html has the module on its way already.
const compiled = WebAssembly.compileStreaming(fetch(`numerava.wasm${version}`));
compiled.catch((error) => { status.textContent = `The program could not be loaded: ${error}`; });

// Starts the menus' module on `program`, its own object (which holds the
// page's hooks); resolves once it runs.
export function startProgram(program) {
  program.instantiateWasm = (imports, receive) => {
    compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)));
    return {};
  };
  return NumeravaModule(program).then(() => {}, (error) => {
    status.textContent = `The program could not start: ${error}`;
    throw error;
  });
}

// Offline and installed: the service worker keeps the site (sw.js), taken
// once the page has loaded, so as not to slow the first screen.
export function keepOffline() {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
  const register = () => navigator.serviceWorker.register('sw.js').catch(() => {
    // No offline copy (a private window, say): the page works as it is.
  });
  if (document.readyState === 'complete') register(); else window.addEventListener('load', register);
}

// The batch module's files, as this page's version has them: its compiled
// module and its workers' script. A file that is not that version's (the
// site changed since the page was loaded) is refused.
let batchFiles = null;
export function loadBatch() {
  batchFiles ??= (async () => {
    const digests = document.documentElement.dataset.batch.split(' ');
    const bodies = await Promise.all(['batch_worker.js', 'numerava_batch.js', 'numerava_batch.wasm'].map(async (name, i) => {
      const response = await fetch(`${name}${version}`, { cache: 'no-cache' });
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      const bytes = await response.arrayBuffer();
      if (crypto.subtle) {
        const digest = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
          .map((byte) => byte.toString(16).padStart(2, '0')).join('');
        if (digest !== digests[i]) {
          throw new Error('the site has a new version since this page was loaded; reload the page to answer');
        }
      }
      return bytes;
    }));
    const module = await WebAssembly.compile(bodies[2]);
    const url = URL.createObjectURL(new Blob([bodies[1], '\n', bodies[0]], { type: 'text/javascript' }));
    return { module, url };
  })();
  batchFiles.catch(() => { batchFiles = null; });
  return batchFiles;
}
