// The page's service worker: after one visit the site answers without a
// network. It keeps one version of the site in one cache, named by the
// site's version, which the build writes below with the list of its files;
// a changed site is a changed worker, which the browser installs beside the
// old one, and which takes over once it holds every file of its version.
const kVersion = '@SITE_HASH@';
const kFiles = [
@SITE_FILES@];
const kCache = `numerava-${kVersion}`;
const scope = self.registration.scope;
// Each file under its version's address, as the page asks for it.
const addressOf = (file) => new URL(`${file}?v=${kVersion}`, scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // All or nothing, and past any HTTP cache: a cache holds one version whole.
    await cache.addAll([new Request(scope, { cache: 'reload' }),
                        ...kFiles.map((file) => new Request(addressOf(file), { cache: 'reload' }))]);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('numerava-') && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page itself from the network while there is one (so that a new
// version shows at the next visit), else from the cache; every other file
// from the cache when it holds that address. A page of another version asks
// for addresses of its own version, which go to the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(scope)) return;
  if (request.mode === 'navigate') {
    event.respondWith((async () => {
      try {
        return await fetch(request);
      } catch (error) {
        const cached = await caches.match(scope, { cacheName: kCache });
        if (cached) return cached;
        throw error;
      }
    })());
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    const url = new URL(request.url);
    // An address without a version (the manifest's icons) is this version's.
    const cached = await cache.match(url.search ? request : addressOf(url.pathname.slice(new URL(scope).pathname.length)));
    return cached ?? fetch(request);
  })());
});
