// tavro's service worker: keeps the game's files, so that after one visit
// it starts with no network, and takes a new version when one is served.
//
// Every file but index.html and this one has its content's hash in its
// name, so a kept copy never goes stale: those come from the cache. The
// page itself comes from the server whenever the server answers (asking it
// past any HTTP cache), from the cache only when it does not; a page of a
// new version names new files, and a new version of this worker, which the
// browser finds and installs, keeps them.
//
// Each file comes from the server once. The page reads what a cache here
// holds and fetches the rest itself (index.html); it hands what it fetched
// to the worker in the cache HANDOVER and registers the worker after that.
// A worker that the browser installs while a page still loads (an update:
// the browser looks for a new worker as soon as the page arrives) waits for
// the page's files as long as the page marks itself as loading (LOADING,
// refreshed every second; the worker that served the page set it first).
// Files of the same name that an older version kept are taken from there;
// only what is left comes from the server.
"use strict";

const VERSION = "{{version}}";
const FILES = {{files}};  // the site's files, index.html first

// One cache per copy of the game on a server (its folder) and version.
const SCOPE = self.registration.scope;
const PREFIX = "tavro " + SCOPE + " ";
const CACHE = PREFIX + VERSION;
const HANDOVER = PREFIX + "from the page";
const LOADING = new URL("tavro-loading", SCOPE).href;
const PAGE = new URL("index.html", SCOPE).href;
const KEPT = new Set(FILES.map((name) => new URL(name, SCOPE).href));
// A page that has not marked itself as loading for this long is gone.
const PAGE_GONE_MS = 5000;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function fetched(url, options) {
  const response = await fetch(url, options);
  if (!response.ok) throw new Error(url + ": HTTP " + response.status);
  return response;
}

// A copy of `url` that this copy of the game keeps anywhere: an older
// version's cache, or the page's hand-over.
async function keptCopy(url) {
  for (const name of await caches.keys()) {
    if (!name.startsWith(PREFIX) || name === CACHE) continue;
    const kept = await (await caches.open(name)).match(url);
    if (kept) return kept;
  }
  return null;
}

async function pageLoading() {
  const mark = await (await caches.open(HANDOVER)).match(LOADING);
  return mark !== undefined && Date.now() - Number(await mark.text()) < PAGE_GONE_MS;
}

// The page as the server has it now, asked by the address the visit used
// (the folder or index.html), so that the answer is mostly "not modified",
// from the HTTP cache that the visit itself filled.
async function currentPage() {
  for (const url of [SCOPE, PAGE]) {
    const cached = await fetch(url, { cache: "only-if-cached", mode: "same-origin" })
      .catch(() => null);
    if (cached && cached.ok) return fetched(url, { cache: "no-cache" });
  }
  return fetched(PAGE, { cache: "no-cache" });
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.put(PAGE, await currentPage());
    const missing = new Set(FILES.map((name) => new URL(name, SCOPE).href));
    missing.delete(PAGE);
    for (;;) {
      for (const url of [...missing]) {
        const kept = await keptCopy(url);
        if (kept) {
          await cache.put(url, kept);
          missing.delete(url);
        }
      }
      if (missing.size === 0 || !(await pageLoading())) break;
      await pause(200);
    }
    // What nobody has: from the server (its names are hashed, so an HTTP
    // cache's copy is right).
    for (const url of missing) await cache.put(url, await fetched(url));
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
    event.respondWith((async () => {
      // A page is on its way: a new worker that the browser installs now
      // waits for the files it fetches.
      await (await caches.open(HANDOVER)).put(LOADING, new Response(String(Date.now())))
        .catch(() => {});
      try {
        return await fetch(request.url, { cache: "no-cache" });
      } catch (failure) {
        const kept = await caches.match(PAGE, { cacheName: CACHE });
        if (kept) return kept;
        throw new Error("tavro is not kept on this device yet");
      }
    })());
  } else if (url.href !== PAGE && KEPT.has(url.href)) {
    event.respondWith(caches.match(url.href, { cacheName: CACHE })
      .then((kept) => kept || fetch(request)));
  }
});
