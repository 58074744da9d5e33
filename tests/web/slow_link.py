"""A static file server on 127.0.0.1 behind a slow link, as a player on a
phone sees a web host: every answer starts `latency_s` after its request came,
and all answers share one link of `bytes_per_second`, whatever the number
of connections the browser opens.

DevTools' own throttling (Network.emulateNetworkConditions) does not slow a
service worker's fetches, so the link is the server's: each block of bytes
written takes its turn on the link and its time there, and the writer waits
until the link has carried it.

With `gzip`, it compresses what a host that compresses compresses (the page,
scripts, the WebAssembly, the packed art, the manifest; not the PNG icons)
and says so in Content-Encoding; without, it sends every file as it is.

It counts the bytes it sent for each path (headers and bodies as sent), so
that a test knows what a visit downloaded.
"""

import email.utils
import functools
import gzip
import http.server
import io
import os
import threading
import time

COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest", ".json")
BLOCK = 4096  # bytes written to the link at a time


class Link:
    """One link: blocks of bytes pass it one after the other, each taking
    len / bytes_per_second seconds."""

    def __init__(self, bytes_per_second):
        self.rate = float(bytes_per_second)
        self.lock = threading.Lock()
        self.free_at = 0.0  # when the link has carried everything given so far

    def carry(self, count):
        """Blocks until `count` more bytes have crossed the link."""
        with self.lock:
            start = max(time.monotonic(), self.free_at)
            self.free_at = start + count / self.rate
            done = self.free_at
        pause = done - time.monotonic()
        if pause > 0:
            time.sleep(pause)


class _Paced(io.RawIOBase):
    """The handler's output, written through the link."""

    def __init__(self, out, link, sent):
        self.out, self.link, self.sent = out, link, sent

    def writable(self):
        return True

    def write(self, data):
        view = memoryview(data)
        for at in range(0, len(view), BLOCK):
            block = view[at:at + BLOCK]
            self.link.carry(len(block))
            self.out.write(block)
        self.sent(len(view))
        return len(view)

    def flush(self):
        self.out.flush()


class _Handler(http.server.SimpleHTTPRequestHandler):
    server_version = "slow-link"
    link = None
    latency_s = 0.0
    compress = False
    counter = None

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        real = self.wfile
        try:
            self.raw_requestline = self.rfile.readline(65537)
            if not self.raw_requestline:
                self.close_connection = True
                return
            # The latency of each request: its answer starts this long after it.
            time.sleep(self.latency_s)
            if not self.parse_request():
                return
            self.asked = path = self.path.split("?", 1)[0]
            self.wfile = _Paced(real, self.link, lambda n: self.counter.add(path, n))
            method = getattr(self, "do_" + self.command, None)
            if method is None:
                self.send_error(501)
            else:
                method()
            self.wfile.flush()
        except (ConnectionError, TimeoutError):
            # The browser gave up on a request (a page left, a fetch cancelled).
            self.close_connection = True
        finally:
            self.wfile = real

    def send_response(self, code, message=None):
        if code == 200:
            self.counter.answered(self.asked)
        super().send_response(code, message)

    def send_head(self):
        path = self.translate_path(self.path)
        if not (self.compress and os.path.isfile(path) and path.endswith(COMPRESSED)):
            return super().send_head()
        # Dated, and "not modified" when unchanged, as a file sent as it is:
        # what lets a browser keep it.
        modified = int(os.stat(path).st_mtime)
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                unchanged = email.utils.parsedate_to_datetime(since).timestamp() >= modified
            except (TypeError, ValueError):
                unchanged = False
            if unchanged:
                self.send_response(304)
                self.end_headers()
                return None
        with open(path, "rb") as f:
            body = gzip.compress(f.read())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(modified))
        self.end_headers()
        return io.BytesIO(body)


class Counter:
    """What the server sent for each path: bytes (headers included) and
    whole answers (200 OK, not "not modified")."""

    def __init__(self):
        self.lock = threading.Lock()
        self.bytes = {}
        self.answers = {}

    def add(self, path, count):
        with self.lock:
            self.bytes[path] = self.bytes.get(path, 0) + count

    def answered(self, path):
        with self.lock:
            self.answers[path] = self.answers.get(path, 0) + 1


class SlowServer:
    """Serves `root` on a free port of 127.0.0.1 behind a Link."""

    def __init__(self, root, bytes_per_second, latency_s, gzip=False):
        self.counter = Counter()
        handler_class = type("Handler", (_Handler,), {
            "link": Link(bytes_per_second), "latency_s": latency_s, "compress": gzip,
            "counter": self.counter})
        handler = functools.partial(handler_class, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()
