"""Plays the browser build of tavro in headless Chromium, as a player would.

Serves a folder of static files on 127.0.0.1 (a thread of this process),
starts Debian's Chromium through chromedriver with a fresh profile, and
offers what the tests need from the page: input through the browser's own
input pipeline (DevTools Input events, the same path chromedriver's actions
take), the canvas's pixels read together with the number of passes the game
has shown so far, and the page's console.

A script added before every page load counts the passes: the game sets
Module.passClock, its own clock, at the start of every pass (note_pass_clock, src/platform/web/loop.cpp),
whatever the pass then draws, and every setting is recorded with the
animation frame's time, the wall-clock time and that clock. It also counts animation frames, which lets a test wait
for frames to go by without sleeping, records every value the progress bar
shows, and gathers uncaught errors.
"""

import base64
import functools
import gzip
import http.server
import io
import os
import shutil
import socket
import tempfile
import sys
import threading
import time
import urllib.request

from PIL import Image
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service

# Waits and their limits are the desktop harness's: one game, two front ends.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from xgame import WAIT_S, Failure, poll  # noqa: E402


PAGE_HOOKS = r"""
(() => {
  const probe = { passes: [], frames: 0, errors: [], progress: [] };
  window.__tavroProbe = probe;
  // The page makes window.Module; the game's script takes it over.
  let game;
  Object.defineProperty(window, "Module", { configurable: true, get: () => game, set(m) {
    game = m;
    if (!m || Object.getOwnPropertyDescriptor(m, "passClock")) return;
    let clock;
    Object.defineProperty(m, "passClock", { configurable: true, get: () => clock, set(v) {
      clock = v;
      probe.passes.push([document.timeline.currentTime, performance.now(), v]);
    } });
  } });
  const bar = Object.getOwnPropertyDescriptor(HTMLProgressElement.prototype, "value");
  Object.defineProperty(HTMLProgressElement.prototype, "value", {
    get() { return bar.get.call(this); },
    set(v) { bar.set.call(this, v); probe.progress.push([performance.now(), bar.get.call(this)]); },
  });
  // The pictures the game puts on the canvas.
  probe.puts = 0;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    probe.puts += 1;
    return put.apply(this, args);
  };
  const tick = () => { probe.frames += 1; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  probe.visibility = [];
  document.addEventListener("visibilitychange",
    () => probe.visibility.push([document.visibilityState, performance.now()]));
  addEventListener("error", (e) => probe.errors.push(String(e.message)));
  addEventListener("unhandledrejection", (e) => probe.errors.push(String(e.reason)));
  // Every key event as the page left it: [type, code, whether its default
  // was prevented], read once it has been dispatched.
  probe.keys = [];
  for (const type of ["keydown", "keyup"]) {
    addEventListener(type, (e) => probe.keys.push(e), { capture: true });
  }
  probe.keyLog = () => probe.keys.map((e) => [e.type, e.code, e.defaultPrevented]);
})();
"""


def display_script(hz):
    """A script to add before a page loads (Browser.add_page_script): a display
    of `hz` Hz in place of the browser's. requestAnimationFrame runs its
    callbacks from a timer, with frame times on the boundaries of 1000 / hz
    ms (the boundary nearest to the timer's firing, and at least one period
    after the last frame), which document.timeline.currentTime reports too.
    Like the browser's own, it gives no frames while the page is hidden."""
    return r"""
(() => {
  const period = 1000 / %r;
  let last = null, timer = null, queue = [], nextId = 1;
  Object.defineProperty(document.timeline, "currentTime", {
    configurable: true, get: () => (last === null ? performance.now() : last) });
  function frame() {
    timer = null;
    if (document.hidden) return;
    let t = Math.round(performance.now() / period) * period;
    if (last !== null && t < last + period) t = last + period;
    last = t;
    const callbacks = queue;
    queue = [];
    for (const [, callback] of callbacks) {
      try { callback(t); } catch (e) { setTimeout(() => { throw e; }); }
    }
    if (queue.length) schedule();
  }
  function schedule() {
    if (timer !== null || document.hidden) return;
    const next = last === null ? performance.now() : last + period;
    timer = setTimeout(frame, Math.max(0, next - performance.now()));
  }
  window.requestAnimationFrame = (callback) => {
    queue.push([nextId, callback]);
    schedule();
    return nextId++;
  };
  window.cancelAnimationFrame = (id) => { queue = queue.filter(([n]) => n !== id); };
  document.addEventListener("visibilitychange", () => { if (!document.hidden && queue.length) schedule(); });
})();
""" % (float(hz),)


# Keypad digit -> (key, Windows key code) with NumLock off; with it on the
# key is the digit and the code 96 + digit. The physical key ("code") is
# NumpadN either way.
NUMLOCK_OFF = {
    1: ("End", 35), 2: ("ArrowDown", 40), 3: ("PageDown", 34), 4: ("ArrowLeft", 37),
    5: ("Clear", 12), 6: ("ArrowRight", 39), 7: ("Home", 36), 8: ("ArrowUp", 38),
    9: ("PageUp", 33),
}
DOM_KEY_LOCATION_NUMPAD = 3
MOUSE_BUTTONS = {1: "left", 2: "middle", 3: "right"}  # SDL's numbering


def find_program(setting, *names):
    """A program named by an environment setting, else the first on PATH."""
    if os.environ.get(setting):
        return os.environ[setting]
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    raise Failure(f"none of {', '.join(names)} is installed (or set {setting})")


def free_port():
    """A port on 127.0.0.1 that nothing listens on now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def answers(url):
    """Whether an HTTP server answers at `url`."""
    try:
        with urllib.request.urlopen(url, timeout=5):
            return True
    except OSError:
        return False


class Server:
    """A static file server for `root` on 127.0.0.1, on a free port or the one
    given. With `compress` it sends the game's code and art gzipped, as many
    servers do, with the compressed size as Content-Length.

    It counts what it sends (sent: [(path, status, body bytes)]), can send
    slowly (`rate` bytes a second after `latency_ms` for each request, as a
    slow link would) and can misbehave for files whose names end in a given
    text (faults: {ending: kind}): "stall" sends half the body, then waits
    stall_s before the rest; "hold" sends half, then waits until the test
    sets `released`; "drop" sends half and closes the connection; "fail"
    answers 503."""

    class _Quiet(http.server.SimpleHTTPRequestHandler):
        compress = False
        owner = None

        def log_message(self, *args):
            pass

        def fault(self):
            for ending, kind in dict(self.owner.faults).items():
                if self.path.split("?")[0].endswith(ending):
                    return kind
            return None

        def send_head(self):
            owner = self.owner
            if owner.latency_ms:
                time.sleep(owner.latency_ms / 1000)
            if self.fault() == "fail":
                self.send_error(503, "Service Unavailable")
                owner.record(self.path, 503, 0)
                return None
            path = self.translate_path(self.path)
            if not (self.compress and os.path.isfile(path)
                    and path.endswith((".js", ".wasm", ".data"))):
                head = super().send_head()
                if head is None:
                    owner.record(self.path, 304 if "If-Modified-Since" in self.headers else 404, 0)
                return head
            with open(path, "rb") as f:
                body = gzip.compress(f.read())
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            return io.BytesIO(body)

        def copyfile(self, source, outputfile):
            owner, kind = self.owner, self.fault()
            data = source.read()
            half = len(data) // 2 if kind in ("stall", "hold", "drop") else len(data)
            sent = 0
            try:
                sent += self.send_slowly(outputfile, data[:half])
                if kind == "drop":
                    self.close_connection = True
                    return
                if kind == "stall":
                    outputfile.flush()
                    time.sleep(owner.stall_s)
                elif kind == "hold":
                    outputfile.flush()
                    owner.released.wait(WAIT_S)
                sent += self.send_slowly(outputfile, data[half:])
            finally:
                owner.record(self.path, 200, sent)

        def send_slowly(self, out, data):
            rate = self.owner.rate
            step = max(1, rate // 20) if rate else len(data) or 1
            for at in range(0, len(data), step):
                out.write(data[at:at + step])
                if rate:
                    out.flush()
                    time.sleep(step / rate)
            return len(data)

    def __init__(self, root, port=0, compress=False, rate=0, latency_ms=0):
        handler_class = type("Handler", (self._Quiet,), {"compress": compress, "owner": self})
        handler = functools.partial(handler_class, directory=root)
        self.rate, self.latency_ms = rate, latency_ms
        self.faults, self.stall_s = {}, 0.0
        self.released = threading.Event()
        self.sent = []
        self.lock = threading.Lock()
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def record(self, path, status, size):
        with self.lock:
            self.sent.append((path.split("?")[0], status, size))

    def take_sent(self):
        """What was sent since the last call: [(path, status, body bytes)]."""
        with self.lock:
            sent, self.sent = self.sent, []
        return sent

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


class GamePage:
    """What every engine's page reads alike, through the engine's own `js`:
    where things are on the page and the probe's passes."""

    def canvas_box(self):
        """(left, top, width, height) of the canvas in the viewport, CSS pixels."""
        return tuple(self.js("const r = document.getElementById('canvas').getBoundingClientRect();"
                             "return [r.left, r.top, r.width, r.height];"))

    def box(self, selector):
        """(left, top, width, height) of the first element `selector` picks,
        in CSS pixels of the viewport."""
        return tuple(self.js("const r = document.querySelector(arguments[0])"
                             ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height];",
                             selector))

    def centre(self, selector):
        left, top, width, height = self.box(selector)
        return left + width / 2, top + height / 2

    def passes(self):
        return self.js("return window.__tavroProbe.passes.length")

    def pass_times(self):
        """[(animation frame time, wall-clock time)] of every pass, in ms."""
        return [tuple(p) for p in self.js("return window.__tavroProbe.passes")]

    def wait_passes(self, count, since=None):
        """Waits until `count` more passes are shown; returns the pass count."""
        start = self.passes() if since is None else since
        return poll(f"{count} more passes of the game",
                    lambda: (lambda n: n if n >= start + count else None)(self.passes()))


class Browser(GamePage):
    """Headless Chromium with a fresh profile, driven through chromedriver."""

    def __init__(self, width=1400, height=1000, service_workers=False, http_cache=False):
        self.profile = tempfile.mkdtemp(prefix="tavro-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = find_program("CHROMIUM", "chromium", "chromium-browser")
        for arg in ["--headless=new", "--disable-gpu", f"--window-size={width},{height}",
                    f"--user-data-dir={self.profile}", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--disable-quic", "--disable-default-apps",
                    "--disable-extensions", "--disable-background-timer-throttling",
                    "--disable-renderer-backgrounding", "--force-device-scale-factor=1"]:
            options.add_argument(arg)
        # Chromium will not start as root with its sandbox; nobody else needs this.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service(find_program("CHROMEDRIVER", "chromedriver"))
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except BaseException:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(WAIT_S)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": PAGE_HOOKS})
        # Every load fetches every file, as a player's first visit does,
        # unless a test asks for what a returning player has kept.
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": not http_cache})
        self.driver.execute_cdp_cmd("Network.setBypassServiceWorker",
                                    {"bypass": not service_workers})
        self.held = []
        self.touches = {}  # id -> (x, y) of the fingers on the screen

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def add_page_script(self, source):
        """Runs `source` before every page's own scripts from the next load on;
        returns what remove_page_script takes."""
        return self.cdp("Page.addScriptToEvaluateOnNewDocument", source=source)["identifier"]

    def remove_page_script(self, identifier):
        self.cdp("Page.removeScriptToEvaluateOnNewDocument", identifier=identifier)

    def hide_page(self):
        """Opens a tab in front of the page, which the browser then hides; returns
        the page's window handle for show_page."""
        page = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        return page

    def show_page(self, page):
        """Closes the tab in front and shows the page again."""
        self.driver.close()
        self.driver.switch_to.window(page)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    # ---- the page -------------------------------------------------------------------

    def open(self, url):
        """Loads the page afresh; the previous page's console is dropped."""
        self.release_all()
        self.driver.get(url)
        self.console()

    def emulate(self, width, height, scale=1, mobile=False, touch=False):
        """A device: a viewport of width x height CSS pixels, `scale` device
        pixels to one, a phone's or tablet's page handling, a touch screen.
        Takes effect on the next load."""
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=scale, mobile=mobile)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=touch,
                 maxTouchPoints=5 if touch else 1)

    def stop_emulation(self):
        self.release_all()
        self.cdp("Emulation.clearDeviceMetricsOverride")
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=False)

    def console(self):
        """The console entries since the last call: (level, message) pairs."""
        return [(e["level"], e["message"]) for e in self.driver.get_log("browser")]

    def animation_frames(self):
        return self.js("return window.__tavroProbe.frames")

    def page_errors(self):
        return self.js("return window.__tavroProbe.errors")

    def wait_frames(self, count):
        """Waits until the browser has drawn `count` more animation frames."""
        start = self.animation_frames()
        poll(f"{count} animation frames", lambda: True if self.animation_frames() >= start + count
             else None)

    def wait_first_pass(self):
        return self.wait_passes(1, since=0)

    def sample(self):
        """(passes shown, the canvas as an RGB picture), read in one go: no pass
        runs while the page's script does."""
        n, url = self.js("return [window.__tavroProbe.passes.length,"
                         " document.getElementById('canvas').toDataURL('image/png')];")
        data = base64.b64decode(url.split(",", 1)[1])
        return n, Image.open(io.BytesIO(data)).convert("RGB")

    def screenshot_canvas(self):
        """The canvas as the browser shows it on screen."""
        element = self.driver.find_element("id", "canvas")
        return Image.open(io.BytesIO(element.screenshot_as_png)).convert("RGB")

    # ---- input ----------------------------------------------------------------------
    # DevTools Input events enter the browser as real input does: hit testing,
    # focus, default actions, the page's listeners, then SDL's.

    def _viewport_point(self, point):
        """The viewport position of the middle of a game pixel, at any scale."""
        left, top, width, height = self.canvas_box()
        w, h = self.js("const c = document.getElementById('canvas'); return [c.width, c.height];")
        return left + (point[0] + 0.5) * width / w, top + (point[1] + 0.5) * height / h

    def press(self, point, button=1):
        """Moves to a canvas position, presses and releases mouse button 1, 2 or 3."""
        x, y = self._viewport_point(point)
        name = MOUSE_BUTTONS[button]
        self.cdp("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y, button="none")
        self.cdp("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button=name,
                 clickCount=1)
        self.cdp("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button=name,
                 clickCount=1)

    def click_element(self, element_id):
        """A left click on the middle of a page element."""
        x, y = self.js("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2];", element_id)
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.cdp("Input.dispatchMouseEvent", type=kind, x=x, y=y,
                     button="none" if kind == "mouseMoved" else "left", clickCount=1)

    def wheel(self, point, delta_y=0, delta_x=0, move=True):
        """One wheel event at a canvas position, in pixels as a mouse wheel
        gives them (Chromium on Linux: 120 a step; down is positive)."""
        x, y = self._viewport_point(point)
        if move:
            self.cdp("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y, button="none")
        self.cdp("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=delta_x,
                 deltaY=delta_y)

    def wheel_at_viewport(self, x, y, delta_y):
        self.cdp("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=0,
                 deltaY=delta_y)

    def _keypad_event(self, kind, digit, numlock):
        if numlock:
            key, code = str(digit), 96 + digit
        else:
            key, code = NUMLOCK_OFF[digit]
        params = {"type": kind, "key": key, "code": f"Numpad{digit}",
                  "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code,
                  "location": DOM_KEY_LOCATION_NUMPAD}
        if kind == "keyDown" and numlock:
            params["text"] = key
        elif kind == "keyDown":
            params["type"] = "rawKeyDown"
        self.cdp("Input.dispatchKeyEvent", **params)

    def key(self, key, code, key_code, modifiers=0, text=None):
        """One press of any key: keyDown (with its text, if any) and keyUp.
        modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift."""
        params = {"key": key, "code": code, "windowsVirtualKeyCode": key_code,
                  "nativeVirtualKeyCode": key_code, "modifiers": modifiers}
        if text:
            self.cdp("Input.dispatchKeyEvent", type="keyDown", text=text, **params)
        else:
            self.cdp("Input.dispatchKeyEvent", type="rawKeyDown", **params)
        self.cdp("Input.dispatchKeyEvent", type="keyUp", **params)

    def key_down(self, digit, numlock=True):
        self._keypad_event("keyDown", digit, numlock)
        self.held.append((digit, numlock))

    def key_up(self, digit, numlock=True):
        self._keypad_event("keyUp", digit, numlock)
        if (digit, numlock) in self.held:
            self.held.remove((digit, numlock))

    def release_all(self):
        for digit, numlock in list(self.held):
            try:
                self.key_up(digit, numlock)
            except WebDriverException:
                self.held.remove((digit, numlock))
        for finger in list(self.touches):
            try:
                self.finger_up(finger)
            except WebDriverException:
                self.touches.pop(finger, None)

    # ---- a touch screen (emulate(..., touch=True)) ------------------------------------
    # A touchStart or touchMove sends every finger on the screen after the
    # change; a touchEnd (in Chromium's DevTools) lifts the fingers it lists,
    # so it lists only the finger that is lifted.

    def _touch(self, kind, fingers):
        points = [{"x": x, "y": y, "id": n, "radiusX": 1, "radiusY": 1, "force": 1}
                  for n, (x, y) in fingers.items()]
        self.cdp("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def finger_down(self, finger, x, y):
        """Finger number `finger` touches the viewport position (x, y)."""
        self.touches[finger] = (x, y)
        self._touch("touchStart", self.touches)

    def finger_move(self, finger, x, y):
        self.touches[finger] = (x, y)
        self._touch("touchMove", self.touches)

    def finger_up(self, finger):
        self._touch("touchEnd", {finger: self.touches.pop(finger)})

    def tap(self, point):
        """One finger's tap on a game pixel."""
        x, y = self._viewport_point(point)
        self.finger_down(0, x, y)
        self.finger_up(0)
