// Keeps one version of the page's files, so that the page starts offline
// after one visit. The files of a version have names of their own (named by
// their contents), so the cache of a version never holds another's; a new
// version's worker takes them all before it takes over, and drops the old.
"use strict";

const kVersion = "spaceduel-@VERSION@";
const kFiles = @FILES@;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kVersion).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("spaceduel-") && n !== kVersion)
                                        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The page and its manifest from the network when it answers (a redeploy is
// seen at once), from the cache when it does not; every other file, named by
// its contents, from the cache first.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  const named = /\.[0-9a-f]{10}\.[a-z]+$/.test(new URL(request.url).pathname);
  event.respondWith(named ? fromCacheFirst(request) : fromNetworkFirst(request));
});

async function fromCacheFirst(request) {
  const cached = await caches.match(request);
  return cached || fetch(request);
}

async function fromNetworkFirst(request) {
  try {
    const response = await fetch(request);
    if (response.ok) {
      const cache = await caches.open(kVersion);
      await cache.put(request, response.clone());
    }
    return response;
  } catch (err) {
    const cached = await caches.match(request, { ignoreSearch: true });
    if (cached) return cached;
    throw err;
  }
}
