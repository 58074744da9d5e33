"""Plays the browser build in Firefox ESR and WebKitGTK, the other two engines
players have (WebKit is the engine of every iPhone and iPad browser).

Firefox runs headless under npm's puppeteer-core over WebDriver BiDi, through
firefox/bridge.mjs (a JSON command a line); puppeteer-core is installed by
install_firefox_driver() from firefox/package-lock.json into a folder of the
build, without a browser download. WebKit is Debian's MiniBrowser driven by
WebKitWebDriver under an Xvfb of our own.

Both offer what the engine tests need with the names browser.Browser gives
them: open, js, passes, pass_times, sample, screenshot_canvas, press,
key_down / key_up (keypad keys, NumLock on), mouse_down / mouse_up at a
viewport position, errors, close.
"""

import base64
import io
import json
import os
import shutil
import subprocess
import tempfile
import threading

from PIL import Image
from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.keys import Keys

import browser as web
import xgame
from xgame import WAIT_S, Failure, poll

HERE = os.path.dirname(os.path.abspath(__file__))
FIREFOX_DRIVER = os.path.join(HERE, "firefox")

# Counts the passes once the page is there, as browser.PAGE_HOOKS does from
# before it loads, where an engine's driver cannot add a script that early;
# and gathers console errors and uncaught errors from then on.
PROBE_AFTER_LOAD = r"""
if (!window.__tavroProbe) {
  const probe = { passes: [], frames: 0, errors: [], progress: [] };
  window.__tavroProbe = probe;
  const m = window.Module;
  let clock = m.passClock;
  Object.defineProperty(m, "passClock", { configurable: true, get: () => clock, set(v) {
    clock = v;
    probe.passes.push([document.timeline.currentTime, performance.now(), v]);
  } });
  const tick = () => { probe.frames += 1; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  const error = console.error.bind(console);
  console.error = (...args) => { probe.errors.push(args.join(" ")); error(...args); };
  addEventListener("error", (e) => probe.errors.push(String(e.message)));
  addEventListener("unhandledrejection", (e) => probe.errors.push(String(e.reason)));
}
"""


def install_firefox_driver(into):
    """puppeteer-core, as firefox/package-lock.json pins it, in `into` (with
    the bridge beside it, where Node finds the package); a browser it never
    downloads: the tests use Debian's firefox-esr."""
    into = os.path.abspath(into)
    os.makedirs(into, exist_ok=True)
    for name in ("package.json", "package-lock.json", "bridge.mjs"):
        shutil.copy(os.path.join(FIREFOX_DRIVER, name), into)
    marker = os.path.join(into, "node_modules", ".installed-lock")
    with open(os.path.join(into, "package-lock.json"), "rb") as f:
        lock = f.read()
    if os.path.isfile(marker) and open(marker, "rb").read() == lock:
        return into
    env = dict(os.environ, PUPPETEER_SKIP_DOWNLOAD="1")
    done = subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--ignore-scripts"],
                          cwd=into, env=env, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise Failure(f"npm ci of puppeteer-core failed: {done.stderr.strip()[-2000:]}")
    with open(marker, "wb") as f:
        f.write(lock)
    return into


class EnginePage(web.GamePage):
    """What both engines share: the probe, the canvas, game pixels."""

    def open(self, url):
        self.goto(url)
        poll("the game's first pass", lambda: True if self.js(
            "return !!(window.Module && typeof window.Module.passClock === 'number')") else None)
        self.js(PROBE_AFTER_LOAD)

    def viewport_point(self, point):
        left, top, width, height = self.canvas_box()
        w, h = self.js("const c = document.getElementById('canvas'); return [c.width, c.height];")
        return left + (point[0] + 0.5) * width / w, top + (point[1] + 0.5) * height / h

    def sample(self):
        n, url = self.js("return [window.__tavroProbe.passes.length,"
                         " document.getElementById('canvas').toDataURL('image/png')];")
        data = base64.b64decode(url.split(",", 1)[1])
        return n, Image.open(io.BytesIO(data)).convert("RGB")

    def press(self, point):
        x, y = self.viewport_point(point)
        self.mouse_down(x, y)
        self.mouse_up(x, y)

    def click_element(self, element_id):
        x, y = self.centre("#" + element_id)
        self.mouse_down(x, y)
        self.mouse_up(x, y)

    def errors(self):
        return list(self.js("return window.__tavroProbe ? window.__tavroProbe.errors : []"))

    def release_all(self):
        for digit in list(self.held):
            self.key_up(digit)


class FirefoxPage(EnginePage):
    """Headless Firefox ESR through firefox/bridge.mjs."""

    def __init__(self, driver_folder, width=1400, height=1000):
        self.held = []
        self.profile = tempfile.mkdtemp(prefix="tavro-firefox-")
        self.proc = xgame.start(
            ["node", os.path.join(driver_folder, "bridge.mjs"),
             web.find_program("FIREFOX", "firefox-esr", "firefox"), str(width), str(height)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, cwd=driver_folder, env=dict(os.environ, TMPDIR=self.profile))
        self.count = 0
        self.lock = threading.Lock()
        try:
            self.call("preload", source=web.PAGE_HOOKS)
        except BaseException:
            self.close()
            raise

    def call(self, op, **params):
        with self.lock:
            self.count += 1
            self.proc.stdin.write(json.dumps({"id": self.count, "op": op, **params}) + "\n")
            self.proc.stdin.flush()
            line = self.proc.stdout.readline()
        if not line:
            raise Failure(f"Firefox's driver ended: {self.proc.stderr.read()[-2000:]}")
        answer = json.loads(line)
        if "error" in answer:
            raise Failure(f"Firefox: {op} failed: {answer['error']}")
        return answer.get("value")

    def goto(self, url):
        self.call("goto", url=url)

    def js(self, script, *args):
        return self.call("eval", script=script, args=list(args))

    def screenshot_canvas(self):
        data = base64.b64decode(self.call("screenshot", selector="#canvas"))
        return Image.open(io.BytesIO(data)).convert("RGB")

    def mouse_down(self, x, y):
        self.call("mouse", type="move", x=x, y=y)
        self.call("mouse", type="down", x=x, y=y, button="left")

    def mouse_up(self, x, y):
        self.call("mouse", type="up", x=x, y=y, button="left")

    def key_down(self, digit):
        self.call("key", type="down", key=f"Numpad{digit}")
        self.held.append(digit)

    def key_up(self, digit):
        self.call("key", type="up", key=f"Numpad{digit}")
        if digit in self.held:
            self.held.remove(digit)

    def errors(self):
        logged = [text for kind, text in self.call("console") if kind in ("error", "pageerror")]
        return logged + super().errors()

    def close(self):
        try:
            if self.proc.poll() is None:
                self.proc.stdin.close()
                try:
                    self.proc.wait(timeout=WAIT_S)
                except subprocess.TimeoutExpired:
                    pass
            xgame.stop(self.proc)
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


WEBKIT_KEYS = {1: Keys.NUMPAD1, 2: Keys.NUMPAD2, 3: Keys.NUMPAD3, 4: Keys.NUMPAD4,
               5: Keys.NUMPAD5, 6: Keys.NUMPAD6, 7: Keys.NUMPAD7, 8: Keys.NUMPAD8,
               9: Keys.NUMPAD9}


def minibrowser():
    """The MiniBrowser that Debian's libwebkit2gtk-4.1-0 installs."""
    if os.environ.get("MINIBROWSER"):
        return os.environ["MINIBROWSER"]
    done = subprocess.run(["dpkg", "-L", "libwebkit2gtk-4.1-0"], capture_output=True, text=True)
    for path in done.stdout.split():
        if path.endswith("/MiniBrowser") and os.access(path, os.X_OK):
            return path
    raise Failure("libwebkit2gtk-4.1-0 holds no MiniBrowser (install it, or set MINIBROWSER)")


class WebKitPage(EnginePage):
    """WebKitGTK's MiniBrowser through WebKitWebDriver, on an Xvfb of its own.
    WebDriver classic adds no script before a page loads and reads no
    console: the probe comes once the game runs, and errors from then on."""

    def __init__(self, width=1400, height=1000):
        self.held = []
        self.display = xgame.Display(screen=f"{width + 200}x{height + 300}x24")
        self.log = tempfile.NamedTemporaryFile(prefix="tavro-webkit-", suffix=".log")
        options = webdriver.WebKitGTKOptions()
        options.binary_location = minibrowser()
        options.add_argument("--automation")
        old = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = self.display.name  # WebKitWebDriver starts the browser with ours
        try:
            self.driver = webdriver.WebKitGTK(
                executable_path=web.find_program("WEBKITWEBDRIVER", "WebKitWebDriver"),
                options=options, service_log_path=self.log.name)
        except BaseException:
            self.display.close()
            raise
        finally:
            if old is None:
                os.environ.pop("DISPLAY", None)
            else:
                os.environ["DISPLAY"] = old
        self.driver.set_script_timeout(WAIT_S)
        self.driver.set_window_size(width, height)
        # The window's outside takes some of that: make the inside the size asked.
        inner = self.driver.execute_script("return [innerWidth, innerHeight]")
        self.driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])

    def goto(self, url):
        self.driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def screenshot_canvas(self):
        element = self.driver.find_element("id", "canvas")
        return Image.open(io.BytesIO(element.screenshot_as_png)).convert("RGB")

    def _pointer(self, x, y, down):
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(int(round(x)), int(round(y)))
        if down:
            actions.pointer_action.pointer_down()
        else:
            actions.pointer_action.pointer_up()
        actions.perform()

    def mouse_down(self, x, y):
        self._pointer(x, y, True)

    def mouse_up(self, x, y):
        self._pointer(x, y, False)

    def key_down(self, digit):
        ActionChains(self.driver).key_down(WEBKIT_KEYS[digit]).perform()
        self.held.append(digit)

    def key_up(self, digit):
        ActionChains(self.driver).key_up(WEBKIT_KEYS[digit]).perform()
        if digit in self.held:
            self.held.remove(digit)

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.display.close()
            self.log.close()
