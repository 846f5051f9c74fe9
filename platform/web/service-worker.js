// The page's files kept in the browser (index.html registers this worker once the game
// runs), so that the game starts again with no network. One build at a time: its files go
// into a cache named by the build's version, all of them or none, each checked against the
// build's own digest of it (a server in the middle of an update, or the browser's cache,
// could hand over a file of another build); then it takes over, and the old cache goes. A
// page that runs keeps the code it has; a page names its version in the addresses of its
// code and gets nothing of another version, and a page that finds itself answered by
// another version starts again (index.html).
// cmake/WebPage.cmake writes the version and the files into this template.
'use strict';

const version = '@PAGE_VERSION@';
// Every file of the page, by its address below the page's folder, with its SHA-256.
const files = @PAGE_FILES@;
const prefix = 'quobex2-';
const cacheName = prefix + version;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// Every file fetched and checked before the first goes in. cacheMode 'no-cache' lets the
// browser's cache answer for files that did not change, after asking the server.
async function fetchAll(cacheMode) {
  return Promise.all(Object.keys(files).map(async (name) => {
    const response = await fetch(new Request(name, { cache: cacheMode }));
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    if (digest !== files[name]) throw new Error(`${name} is not this version's`);
    return [name, response];
  }));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    let fetched;
    try {
      fetched = await fetchAll('no-cache');
    } catch {
      // The browser's cache kept a file of another build: from the server itself.
      fetched = await fetchAll('reload');
    }
    // A cache left by an install of this version that failed half-way is written anew.
    await caches.delete(cacheName);
    const cache = await caches.open(cacheName);
    await Promise.all(fetched.map(([name, response]) => cache.put(name, response)));
    // In charge at once: a page that runs goes on with the code it has, and the next start
    // is this version's (index.html).
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith(prefix) && name !== cacheName)
      .map((name) => caches.delete(name)));
  })());
});

// A page starting while this version waits asks it to take over, and every page asks the
// version of the worker that answers it (index.html).
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
  if (event.data === 'version' && event.ports[0]) event.ports[0].postMessage(version);
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  // The page itself, whatever its query says (the test page reads its own).
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  if (!Object.hasOwn(files, name)) return;
  const asked = url.searchParams.get('v');
  if (asked !== null && asked !== version) {
    // A page of another version, started just before this one took over: it starts again
    // (index.html), and meanwhile gets nothing rather than this version's code.
    event.respondWith(Response.error());
    return;
  }
  event.respondWith((async () => {
    const kept = await caches.match(name, { cacheName });
    if (kept) return kept;
    // This version's cache is gone (a newer version took over while this worker still
    // answered a page): the server's code may be another version's, so none of it.
    if (asked !== null) return Response.error();
    return fetch(request);
  })());
});
