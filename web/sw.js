// tavro's service worker: keeps the game's files, so that after one visit
// it starts with no network, and takes a new version when one is served.
//
// Every file but index.html and this one has its content's hash in its
// name, so a kept copy never goes stale: those come from the cache. The
// page itself comes from the server whenever the server answers (asking it
// past any HTTP cache), from the cache only when it does not; a page of a
// new version names new files, which come from the server, and a new
// version of this worker, which the browser finds and installs, keeps them.
"use strict";

const VERSION = "{{version}}";
const FILES = {{files}};  // the site's files, index.html first

// One cache per copy of the game on a server (its folder) and version.
const SCOPE = self.registration.scope;
const PREFIX = "tavro " + SCOPE + " ";
const CACHE = PREFIX + VERSION;
const PAGE = new URL("index.html", SCOPE).href;
const KEPT = new Set(FILES.map((name) => new URL(name, SCOPE).href));

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Kept from what the page has just downloaded, not downloaded again: a
    // hashed name always holds the same bytes, so the browser's HTTP cache
    // may give it; the page is asked for afresh, and comes again only if it
    // changed.
    await cache.addAll(FILES.map((name) =>
      new Request(name, { cache: name === "index.html" ? "no-cache" : "default" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  url.search = "";
  url.hash = "";
  if (request.mode === "navigate" && (url.href === SCOPE || url.href === PAGE)) {
    event.respondWith(fetch(request.url, { cache: "no-cache" }).catch(async () => {
      const kept = await caches.match(PAGE, { cacheName: CACHE });
      if (kept) return kept;
      throw new Error("tavro is not kept on this device yet");
    }));
  } else if (url.href !== PAGE && KEPT.has(url.href)) {
    event.respondWith(caches.match(url.href, { cacheName: CACHE })
      .then((kept) => kept || fetch(request)));
  }
});
