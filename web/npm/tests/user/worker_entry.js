// The checks in a worker: one input, one answer.
import { check } from './checks.js';

self.onmessage = async ({ data }) => self.postMessage(await check(data));
