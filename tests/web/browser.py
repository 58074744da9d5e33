"""Plays the browser build of tavro in headless Chromium, as a player would.

Serves a folder of static files on 127.0.0.1 (a thread of this process),
starts Debian's Chromium through chromedriver with a fresh profile, and
offers what the tests need from the page: input through the browser's own
input pipeline (DevTools Input events, the same path chromedriver's actions
take), the canvas's pixels read together with the number of passes the game
has shown so far, and the page's console.

A script added before every page load counts the passes: the game shows
each pass with one putImageData on its canvas, so every call is recorded
with the animation frame's time and the wall-clock time. It also counts
animation frames, which lets a test wait for frames to go by without
sleeping, and gathers uncaught errors.
"""

import base64
import functools
import http.server
import io
import os
import shutil
import tempfile
import sys
import threading
import time

from PIL import Image
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service

# Waits and their limits are the desktop harness's: one game, two front ends.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from xgame import WAIT_S, Failure, poll  # noqa: E402


PAGE_HOOKS = r"""
(() => {
  const probe = { passes: [], frames: 0, errors: [] };
  window.__tavroProbe = probe;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (this.canvas && this.canvas.id === "canvas") {
      probe.passes.push([document.timeline.currentTime, performance.now()]);
    }
    return put.apply(this, args);
  };
  const tick = () => { probe.frames += 1; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  addEventListener("error", (e) => probe.errors.push(String(e.message)));
  addEventListener("unhandledrejection", (e) => probe.errors.push(String(e.reason)));
})();
"""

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


class Server:
    """A static file server for `root` on 127.0.0.1, on a free port."""

    class _Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    def __init__(self, root):
        handler = functools.partial(self._Quiet, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


class Browser:
    """Headless Chromium with a fresh profile, driven through chromedriver."""

    def __init__(self, width=1400, height=1000):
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
        # Every load fetches every file, as a player's first visit does.
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        self.held = []

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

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

    def console(self):
        """The console entries since the last call: (level, message) pairs."""
        return [(e["level"], e["message"]) for e in self.driver.get_log("browser")]

    def passes(self):
        return self.js("return window.__tavroProbe.passes.length")

    def pass_times(self):
        """[(animation frame time, wall-clock time)] of every pass, in ms."""
        return [tuple(p) for p in self.js("return window.__tavroProbe.passes")]

    def animation_frames(self):
        return self.js("return window.__tavroProbe.frames")

    def page_errors(self):
        return self.js("return window.__tavroProbe.errors")

    def wait_passes(self, count, since=None):
        """Waits until `count` more passes are shown; returns the pass count."""
        start = self.passes() if since is None else since
        return poll(f"{count} more passes of the game",
                    lambda: (lambda n: n if n >= start + count else None)(self.passes()))

    def wait_frames(self, count):
        """Waits until the browser has drawn `count` more animation frames."""
        start = self.animation_frames()
        poll(f"{count} animation frames", lambda: True if self.animation_frames() >= start + count
             else None)

    def wait_first_pass(self):
        return self.wait_passes(1, since=0)

    def canvas_box(self):
        """(left, top, width, height) of the canvas in the viewport, CSS pixels."""
        return tuple(self.js("const r = document.getElementById('canvas').getBoundingClientRect();"
                             "return [r.left, r.top, r.width, r.height];"))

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
        left, top, _, _ = self.canvas_box()
        return left + point[0] + 0.5, top + point[1] + 0.5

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
