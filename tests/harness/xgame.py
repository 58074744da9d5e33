"""Runs the real game (or another SDL program) in an X server of its own, or
in a Wayland session of its own.

Used by the system tests (tests/system/play_test.py), the fault tests
(tests/faults/faults.py) and the play measurement (scripts/measure-play.sh).
Standard library only, so any Python 3.9 or newer runs it; the callers that
compare pictures bring PIL themselves.

What it does, in one place:
  - Display: an Xvfb server of our own (-displayfd picks a free number).
  - WaylandDisplay: a Wayland compositor of our own, weston drawing into an
    Xvfb of its own, and the game in a Wayland-only session (WAYLAND_DISPLAY
    set, DISPLAY unset); WaylandGame finds the game's window on weston's
    desktop by its pixels and gets keys and pointer presses to it through
    weston's X11 backend.
  - Workdir: a fresh working directory holding a copy of graphics/, with the
    logs beside it, and a check that the game left it exactly as it was.
  - Game: the program started there on the display; its window found, mouse
    presses, wheel steps and keys sent with xdotool, screenshots taken with
    ImageMagick's import, every wait a poll with a limit, stderr collected,
    SIGTERM (SDL's close request) or the window's own close request, and the
    exit status.
  - Layout: where the game places things and which cells of its sheets it
    cuts, read from the game's facts (`tavro_reference facts`, through
    tools/reference/facts.py), and the sizes of the art, read from the asset
    files.

Every process started here is tracked by its process id and killed when the
caller ends, also when CTest ends it with SIGTERM (see install_signal_handlers)
or kills it outright (the children die with their parent).
"""

import atexit
import contextlib
import ctypes
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "reference"))
import facts as game_facts  # noqa: E402

# ---- timings -----------------------------------------------------------------------
# Generous: CI may be a loaded 2-core machine. None of them is a wait by itself;
# each is the limit of a poll for something expected.
WAIT_S = 60.0           # any one thing the game should do, normal build
VALGRIND_WAIT_S = 240.0  # the same under valgrind
TOOL_S = 30.0           # one xdotool, xwininfo or import call; a vanishing window can stall it
END_S = 60.0            # the game ending after SIGTERM, or Xvfb after its own
POLL_S = 0.02           # pause between two looks while polling

XVFB_SCREEN = "1600x900x24"  # larger than the window, at the depth the game expects
GAME_TITLE = "tavro"         # the game's window title


class Failure(Exception):
    """What a check or a wait found wrong; the message says what."""


def describe_status(rc):
    return f"killed by signal {-rc}" if rc < 0 else f"exit status {rc}"


# ---- processes we started ------------------------------------------------------------

_started = []  # Popen objects of this process's children, oldest first


def _die_with_parent():
    # A harness killed outright (CTest after its timeout) must not leave the X
    # server or the game behind.
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def start(command, **popen_args):
    """Starts a tracked child process; it dies with us. A program named by a
    relative path is taken from our working directory, not the child's."""
    popen_args.setdefault("stdin", subprocess.DEVNULL)
    if os.sep in command[0]:
        command = [os.path.abspath(command[0]), *command[1:]]
    proc = subprocess.Popen(command, preexec_fn=_die_with_parent, **popen_args)
    _started.append(proc)
    return proc


def stop(proc, limit=END_S, signal_first=None):
    """Ends one tracked process by its id (after `signal_first`, if given, has
    not ended it within `limit`) and reaps it; returns its exit status."""
    if proc.poll() is None and signal_first is not None:
        proc.send_signal(signal_first)
        try:
            proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            pass
    if proc.poll() is None:
        proc.kill()
        proc.wait()
    if proc in _started:
        _started.remove(proc)
    return proc.returncode


def stop_all():
    """Kills every process started here that still runs, newest first."""
    for proc in reversed(list(_started)):
        stop(proc)


def install_signal_handlers():
    """CTest ends a test that runs too long with SIGTERM, a person with ^C:
    either still runs every clean-up (finally blocks, then stop_all)."""
    def leave(number, _frame):
        sys.exit(f"stopped by signal {number}")
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, leave)
    atexit.register(stop_all)


def poll(what, test, limit=WAIT_S, alive=None):
    """Calls test() until it returns something other than None and returns
    that; alive(), if given, runs before each try and raises to give up early.
    Raises Failure after `limit` seconds."""
    deadline = time.monotonic() + limit
    while True:
        if alive is not None:
            alive()
        found = test()
        if found is not None:
            return found
        if time.monotonic() > deadline:
            raise Failure(f"waited {limit:.0f} s for {what}")
        time.sleep(POLL_S)


# ---- the layout --------------------------------------------------------------------

def png_size(path):
    """(width, height) from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def from_center(size, centre):
    """(x, y, w, h) of a rectangle of `size` centred as the game centres it."""
    w, h = size
    return (centre[0] - w // 2, centre[1] - h // 2, w, h)


def centre_of(rect):
    x, y, w, h = rect
    return (x + w // 2, y + h // 2)


def inside(rect, point):
    x, y, w, h = rect
    return x <= point[0] < x + w and y <= point[1] < y + h


class Cut:
    """How the game cuts a sheet: a grid of `columns` x `rows` equal cells, each
    frame enlarged `scale` times. Columns count from 0, rows from 1."""

    def __init__(self, columns, rows, scale):
        self.columns, self.rows, self.scale = columns, rows, scale

    def frame_size(self, sheet_size):
        w, h = sheet_size
        return (w // self.columns * self.scale, h // self.rows * self.scale)


class Cat:
    def __init__(self, name, sheet, picture, centre):
        self.name = name        # what tests call it
        self.sheet = sheet      # graphics/ file with its frames
        self.picture = picture  # graphics/ file shown on the selection screen
        self.centre = centre    # centre of that picture, in window pixels
        self.picture_rect = None


class Layout:
    """Where the game puts things and how it cuts its sheets, in window
    pixels and sheet cells (column from 0, row from 1): all of it from the
    game's facts (`reference facts`; with no reference, the headers compiled,
    or the facts given as a dict), sizes of the art from graphics/."""

    def __init__(self, reference, graphics, facts=None):
        if facts is None:
            try:
                facts = game_facts.load(reference)
            except game_facts.FactsError as e:
                raise Failure(str(e))
        data = self.facts = facts

        def point(value):
            return tuple(value)

        def cut(sheet):
            return Cut(*sheet["grid"], sheet["scale"])

        def cells(values):
            return [tuple(cell) for cell in values]
        self.size = point(data["screen"])
        self.width, self.height = self.size
        self.frame_rate = data["frame_rate"]
        self.font_file = data["font"]["file"]
        self.font_size = data["font"]["size"]
        self.speed = data["speed"]
        self.meadow = data["meadow"]
        self.forest = data["forest"]
        self.startup_order = data["startup_order"]  # every file start-up reads, in order
        self.bounds = data["bounds"]
        self.button_top_left = point(data["button_top_left"])
        self.coin_start = point(data["coin_start"])
        self.cat_start = point(data["cat_start"])
        self.score_place = point(data["score_place"])
        # In drawing order on the selection screen, which is also the order in
        # which a press is tested against the pictures. A cat is called by its
        # name (its sheet's, without .png).
        self.cats = {}
        for cat in data["cats"]:
            self.cats[cat["name"]] = Cat(cat["name"], cat["sheet"], cat["picture"],
                                         point(cat["picture_center"]))
        self.cat_pictures_in_read_order = [data["cats"][k]["picture"]
                                           for k in data["cat_pictures_read_order"]]
        button = data["back_button"]
        self.button_sheet = button["sheet"]
        self.button_cut = cut(button)
        self.back_button_cell = tuple(button["cell"])
        coin = data["coin"]
        self.coin_sheet = coin["sheet"]
        self.coin_cut = cut(coin)
        self.coin_cells = cells(coin["cells"])       # the coin's turn, in order
        frames = data["cat_frames"]
        self.cat_cut = cut(frames)
        self.cat_sit_cells = cells(frames["sit"])
        self.cat_walk_cells = [cells(cycle) for cycle in frames["walk"]]  # one per direction
        self.cat_play_cells = cells(frames["play"])
        self.cat_frame_count = (len(self.cat_sit_cells) + len(self.cat_play_cells) +
                                sum(len(cycle) for cycle in self.cat_walk_cells))

        def art(name):
            return png_size(os.path.join(graphics, name))
        for cat in self.cats.values():
            cat.picture_rect = from_center(art(cat.picture), cat.centre)
        self.button_rect = (*self.button_top_left,
                            *self.button_cut.frame_size(art(self.button_sheet)))
        self.coin_size = self.coin_cut.frame_size(art(self.coin_sheet))
        self.coin_start_rect = from_center(self.coin_size, self.coin_start)
        # Every cat's sheet is cut alike: the first one's frames are every cat's size.
        self.cat_size = self.cat_cut.frame_size(art(next(iter(self.cats.values())).sheet))
        self.cat_start_rect = from_center(self.cat_size, self.cat_start)

    def button_centre(self):
        return centre_of(self.button_rect)

    def beside_cat_start(self):
        """A box (left, top, right, bottom) of the meadow just right of where a
        new cat sits: only a cat that walked right shows in it."""
        x, y, w, h = self.cat_start_rect
        return (x + w + 20, y + h // 2 - 40, x + w + 120, y + h // 2 + 40)

    def pointer_rest(self):
        """A window position away from the back button and the pictures, to
        leave the pointer at while keys are held."""
        return (self.width - 60, self.height - 40)


# ---- working directory -----------------------------------------------------------

class Workdir:
    """A fresh working directory `cwd` with a copy of graphics/; logs and
    stderr go to `root`, beside it, so that they never count as a change."""

    def __init__(self, graphics=None, prefix="tavro-"):
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.cwd = os.path.join(self.root, "work")
        os.mkdir(self.cwd)
        if graphics is not None:
            shutil.copytree(graphics, os.path.join(self.cwd, "graphics"))
        self.stderr_path = os.path.join(self.root, "stderr.txt")
        self.before = None

    def graphics(self, name):
        return os.path.join(self.cwd, "graphics", name)

    def path(self, name):
        """A file beside the working directory, for logs."""
        return os.path.join(self.root, name)

    def listing(self):
        entries = []
        for top, dirs, files in os.walk(self.cwd):
            for n in dirs + files:
                p = os.path.join(top, n)
                st = os.lstat(p)
                kind = "d" if os.path.isdir(p) else "f"
                entries.append((os.path.relpath(p, self.cwd), kind,
                                0 if kind == "d" else st.st_size,
                                0 if kind == "d" else st.st_mtime_ns))
        return sorted(entries)

    def snapshot(self):
        self.before = self.listing()

    def check_unchanged(self):
        after = self.listing()
        if after != self.before:
            added = sorted(e[0] for e in set(after) - set(self.before))
            gone = sorted(e[0] for e in set(self.before) - set(after))
            raise Failure(f"the working directory changed: new or changed {added}, "
                          f"gone or changed {gone}")

    def stderr(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def run_to_end(command, work, env, limit=WAIT_S):
    """Runs command in the working directory until it ends by itself, stderr to
    work.stderr_path; returns the exit status. Snapshots the directory first."""
    return run_measured(command, work, env, limit).status


class Ending:
    """How a process ended: exit status, seconds since `since`, and its peak
    resident memory in KiB (ru_maxrss from wait4, which also counts what the
    process held between fork and exec)."""

    def __init__(self, status, seconds, peak_kb):
        self.status, self.seconds, self.peak_kb = status, seconds, peak_kb

    def __str__(self):
        return f"peak {self.peak_kb * 1024 / 1e6:.0f} MB, {self.seconds:.2f} s"


def wait_measured(proc, limit, since=None):
    """Waits up to `limit` seconds for a child started here to end and reaps
    it with wait4; returns its Ending, timed from `since` (a time.monotonic())."""
    since = time.monotonic() if since is None else since
    deadline = time.monotonic() + limit
    while True:
        if proc.returncode is not None:
            raise Failure("the process was reaped before its memory use could be read")
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            return Ending(proc.returncode, time.monotonic() - since, usage.ru_maxrss)
        if time.monotonic() > deadline:
            try:
                peak = f" (peak {status_field(proc.pid, 'VmHWM') * 1024 / 1e6:.0f} MB so far)"
            except (OSError, Failure):
                peak = ""
            raise Failure(f"still running after {limit:.0f} s{peak}")
        time.sleep(POLL_S)


def run_measured(command, work, env, limit=WAIT_S):
    """run_to_end, returning the Ending: the time counts from the start."""
    work.snapshot()
    with open(work.stderr_path, "wb") as err:
        started = time.monotonic()
        proc = start(command, cwd=work.cwd, env=env, stdout=subprocess.DEVNULL, stderr=err)
        try:
            return wait_measured(proc, limit, started)
        finally:
            stop(proc)


def environment(drop=(), **extra):
    """os.environ without the names in `drop`, with `extra` added."""
    env = {k: v for k, v in os.environ.items() if k not in drop}
    env.update(extra)
    return env


# ---- the X server ----------------------------------------------------------------

class Display:
    """An Xvfb server of our own on a free display number."""

    def __init__(self, screen=XVFB_SCREEN):
        self.log = tempfile.TemporaryFile()
        read_end, write_end = os.pipe()
        try:
            # -noreset: the server would otherwise reset each time its last
            # client leaves (a poll with xdotool, say) and drop or refuse the
            # game's connection while it does.
            self.server = start(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self.log)
        finally:
            os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + WAIT_S
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise Failure("Xvfb did not report its display number")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise Failure(f"Xvfb ended ({describe_status(self.server.wait())}) before "
                                  f"it was ready: {self.server_log()}")
                number += chunk
        except BaseException:
            self.close()
            raise
        finally:
            os.close(read_end)
        self.name = ":" + number.decode().strip()
        # An X11 session: no Wayland compositor of the caller's, which SDL3
        # would otherwise prefer to this X server.
        self.env = environment(drop=("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"), DISPLAY=self.name)
        self.x_env = self.env  # what X clients of the tests need

    def server_log(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace").strip()

    kind = "x11"

    def lost_line(self):
        """The game's line when this display goes away under it."""
        return f"tavro: lost the connection to the display (DISPLAY={self.name})"

    def kill_server(self, sig=signal.SIGKILL):
        """Takes the display away from under its clients."""
        self.server.send_signal(sig)

    def run(self, *command):
        """One X client call; None when it fails or stalls."""
        try:
            return subprocess.run(command, env=self.x_env, capture_output=True, timeout=TOOL_S)
        except subprocess.TimeoutExpired:
            return None

    def tool(self, *command):
        """One X client call that must succeed; returns its stdout."""
        done = self.run(*command)
        if done is None:
            raise Failure(f"{' '.join(command)} took over {TOOL_S:.0f} s")
        if done.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {done.stderr.decode().strip()}")
        return done.stdout

    def cpu_ns(self):
        return cpu_ns(self.server.pid)

    def close(self):
        stop(self.server, signal_first=signal.SIGTERM)
        self.log.close()


# ---- a Wayland session ------------------------------------------------------------

WESTON_MARGIN = (200, 120)   # weston's desktop is this much larger than the window
WESTON_OUTSIDE = 64          # room on the X screen beyond weston's window, for the pointer
WESTON_BACKGROUND = (0x12, 0x34, 0x56)  # the bare desktop, a colour none of the art fills a row with
# No panel, no lock screen, no animations, no on-screen keyboard: only the
# game's window shows on the desktop.
WESTON_INI = """[shell]
background-color=0xff{:02x}{:02x}{:02x}
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none

[input-method]
path=
""".format(*WESTON_BACKGROUND)
# The names an SDL program, weston and its own clients ask a cursor theme for.
CURSOR_NAMES = ("left_ptr", "default", "arrow", "top_left_arrow", "left_arrow", "xterm", "text",
                "ibeam", "hand1", "hand2", "pointer", "grab", "grabbing", "dnd-move", "watch",
                "wait", "progress", "left_ptr_watch", "crosshair", "cross", "move", "all-scroll",
                "fleur", "not-allowed", "forbidden", "help", "context-menu", "cell", "copy",
                "alias", "no-drop", "col-resize", "row-resize", "sb_h_double_arrow",
                "sb_v_double_arrow", "e-resize", "n-resize", "ne-resize", "nw-resize", "s-resize",
                "se-resize", "sw-resize", "w-resize", "ew-resize", "ns-resize", "nesw-resize",
                "nwse-resize", "top_side", "bottom_side", "left_side", "right_side",
                "top_left_corner", "top_right_corner", "bottom_left_corner", "bottom_right_corner")


def write_blank_cursor_theme(folder, theme="tavro-blank"):
    """An Xcursor theme in `folder` whose every cursor is one transparent
    pixel; returns (XCURSOR_PATH, XCURSOR_THEME). weston draws the pointer
    into the picture it shows, where screenshots of it see it over the game
    (an X server's screenshots never show its pointer): with this theme for
    weston and the game there is nothing to see."""
    cursors = os.path.join(folder, theme, "cursors")
    os.makedirs(cursors)
    image_type, nominal = 0xFFFD0002, 24
    chunk = struct.pack("<9I", 36, image_type, nominal, 1, 1, 1, 0, 0, 0) + struct.pack("<I", 0)
    header = b"Xcur" + struct.pack("<3I", 16, 0x10000, 1)
    toc = struct.pack("<3I", image_type, nominal, len(header) + 12)
    for name in CURSOR_NAMES:
        with open(os.path.join(cursors, name), "wb") as f:
            f.write(header + toc + chunk)
    return folder, theme


class WaylandDisplay:
    """A Wayland session of our own: weston with its X11 backend, drawing its
    desktop into a window of an Xvfb of our own, `margin` larger than a game
    window of `size` so that weston places the game somewhere of its own
    choosing. Clients get WAYLAND_DISPLAY and XDG_RUNTIME_DIR and no DISPLAY.
    Keys and pointer presses reach weston, and through it the game, from the
    Xvfb (see WaylandGame); screenshots of weston's X window show its desktop."""

    kind = "wayland"

    def __init__(self, size, margin=WESTON_MARGIN):
        self.output_size = (size[0] + margin[0], size[1] + margin[1])
        ow, oh = self.output_size
        self.folder = tempfile.mkdtemp(prefix="tavro-weston-")
        self.runtime_dir = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime_dir, 0o700)
        self.name = "tavro-wayland"  # the socket, in a runtime folder of its own
        self.log = tempfile.TemporaryFile()
        self.server = None
        self.x = Display(screen=f"{ow + WESTON_OUTSIDE}x{oh + WESTON_OUTSIDE}x24")
        try:
            cursor_path, cursor_theme = write_blank_cursor_theme(os.path.join(self.folder, "icons"))
            no_plugins = os.path.join(self.folder, "no-decorations")
            os.mkdir(no_plugins)
            ini = os.path.join(self.folder, "weston.ini")
            with open(ini, "w") as f:
                f.write(WESTON_INI)
            cursors = {"XCURSOR_PATH": cursor_path, "XCURSOR_THEME": cursor_theme}
            try:
                self.server = start(
                    ["weston", "--backend=x11-backend.so", f"--socket={self.name}",
                     f"--width={ow}", f"--height={oh}", "--use-pixman", "--idle-time=0",
                     f"--config={ini}"],
                    env=environment(drop=("WAYLAND_DISPLAY", "WAYLAND_SOCKET"),
                                    DISPLAY=self.x.name, XDG_RUNTIME_DIR=self.runtime_dir,
                                    **cursors),
                    stdout=subprocess.DEVNULL, stderr=self.log)
            except FileNotFoundError:
                raise Failure("weston is not installed (scripts/deps.sh test installs it)")
            self.x_window = poll("weston's window on the X server", self._find_x_window,
                                 alive=self._check_running)
            self.x_place = self._x_window_place()
            poll("weston's bare desktop", self._desktop_drawn, alive=self._check_running)
            # The X keyboard focus on weston's window, for good. weston's X11
            # backend gives its keyboard back to the window it had focused only
            # when it reads the X server's two events of a focus in at once,
            # which on a busy machine it may not: then no key reaches the game.
            self.x.tool("xdotool", "windowfocus", "--sync", self.x_window)
        except BaseException:
            self.close()
            raise
        # Clients: a Wayland-only session. The test desktop draws no window
        # decorations, as an X server without a window manager draws none.
        self.env = environment(drop=("SDL_VIDEODRIVER", "DISPLAY"), WAYLAND_DISPLAY=self.name,
                               XDG_RUNTIME_DIR=self.runtime_dir, LIBDECOR_PLUGIN_DIR=no_plugins,
                               **cursors)
        self.x_env = self.x.env

    def _check_running(self):
        rc = self.server.poll()
        if rc is not None:
            raise Failure(f"weston ended ({describe_status(rc)}): {self.server_log()[-2000:]}")

    def _find_x_window(self):
        done = self.x.run("xdotool", "search", "--onlyvisible", "--class", "^Weston Compositor$")
        ids = done.stdout.split() if done is not None and done.returncode == 0 else []
        return ids[0].decode() if ids else None

    def _x_window_place(self):
        info = self.x.tool("xwininfo", "-id", self.x_window).decode()
        fields = {line.split(":")[0].strip(): line.split(":")[1].strip()
                  for line in info.splitlines() if ":" in line}
        size = (int(fields["Width"]), int(fields["Height"]))
        if size != self.output_size:
            raise Failure(f"weston's window is {size[0]} x {size[1]}, not "
                          f"{self.output_size[0]} x {self.output_size[1]}")
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]))

    def desktop(self):
        """What weston shows: packed RGB bytes of its whole desktop, or None."""
        done = self.x.run("import", "-window", self.x_window, "-depth", "8", "rgb:-")
        ow, oh = self.output_size
        if done is None or done.returncode != 0 or len(done.stdout) != ow * oh * 3:
            return None
        return done.stdout

    def _desktop_drawn(self):
        rgb = self.desktop()
        return True if rgb is not None and rgb == bytes(WESTON_BACKGROUND) * (len(rgb) // 3) \
            else None

    def server_log(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace").strip()

    def lost_line(self):
        """The game's line when this display goes away under it."""
        return f"tavro: lost the connection to the display (WAYLAND_DISPLAY={self.name})"

    def kill_server(self, sig=signal.SIGKILL):
        """Takes the compositor away from under its clients."""
        self.server.send_signal(sig)

    def run(self, *command):
        return self.x.run(*command)

    def tool(self, *command):
        return self.x.tool(*command)

    def cpu_ns(self):
        """weston's CPU time and the X server's it draws into."""
        return self.compositor_cpu_ns() + self.x.cpu_ns()

    def compositor_cpu_ns(self):
        return cpu_ns(self.server.pid)

    def close(self):
        if self.server is not None:
            stop(self.server, signal_first=signal.SIGTERM)
        self.x.close()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def find_window_on(desktop, desktop_size, size):
    """Where a window of `size` lies on a desktop (packed RGB bytes) that
    shows nothing else on the bare background: (x, y), or None."""
    dw, dh = desktop_size
    w, h = size
    stride = dw * 3
    bare = bytes(WESTON_BACKGROUND) * dw
    rows = [y for y in range(dh) if desktop[y * stride:(y + 1) * stride] != bare]
    if len(rows) != h or rows[-1] - rows[0] != h - 1:
        return None

    def first_difference(row, reverse=False):
        # Bisection on slices: each comparison runs at memcmp speed.
        low, high = 0, stride
        while low < high:
            mid = (low + high) // 2
            same = (row[stride - mid - 1:] == bare[stride - mid - 1:]) if reverse else \
                (row[:mid + 1] == bare[:mid + 1])
            if same:
                low = mid + 1
            else:
                high = mid
        return low // 3
    lines = [desktop[y * stride:(y + 1) * stride] for y in rows]
    left = min(first_difference(line) for line in lines)
    right = dw - min(first_difference(line, reverse=True) for line in lines)
    return (left, rows[0]) if right - left == w else None


class _ClientMessage(ctypes.Structure):
    """Xlib's XClientMessageEvent, padded to the size of an XEvent."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def send_close_request(display_name, window):
    """Asks a window to close, as a window manager does when its close button
    is clicked: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display_name.encode())
    if not connection:
        raise Failure(f"cannot open the display {display_name}")
    try:
        message = _ClientMessage(type=33, window=window, format=32,  # 33: ClientMessage
                                 message_type=x11.XInternAtom(connection, b"WM_PROTOCOLS", 0))
        message.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        if not x11.XSendEvent(connection, window, 0, 0, ctypes.byref(message)):
            raise Failure(f"cannot send the close request to window {window}")
        x11.XSync(connection, 0)
    finally:
        x11.XCloseDisplay(connection)


# ---- /proc ----------------------------------------------------------------------

def cpu_ns(pid):
    """CPU time of every thread of a process so far, in nanoseconds (the first
    field of each task's schedstat: not rounded to clock ticks)."""
    total = 0
    task_dir = f"/proc/{pid}/task"
    for tid in os.listdir(task_dir):
        try:
            with open(f"{task_dir}/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def status_field(pid, name, tid=None):
    """One number of /proc/PID/status (or of one thread's status), as an int."""
    path = f"/proc/{pid}/status" if tid is None else f"/proc/{pid}/task/{tid}/status"
    with open(path) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    raise Failure(f"no {name} in {path}")


# ---- screenshots ------------------------------------------------------------------

class Shot:
    """A screenshot of the drawing area: packed RGB bytes, rows top down."""

    def __init__(self, size, rgb):
        self.size = size
        self.width, self.height = size
        self.rgb = rgb

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def region(self, box):
        left, top, right, bottom = box
        w = self.width
        return b"".join(self.rgb[(y * w + left) * 3:(y * w + right) * 3]
                        for y in range(top, bottom))

    def zero_share(self):
        return self.rgb.count(0) / len(self.rgb)

    def drawn(self):
        """Something drawn: a new window is black."""
        return self.zero_share() < 0.5

    def __eq__(self, other):
        return isinstance(other, Shot) and self.size == other.size and self.rgb == other.rgb


# ---- the game ---------------------------------------------------------------------

class Game:
    """A program running in a working directory on a display."""

    def __init__(self, display, work, command, size, title=GAME_TITLE, wait_s=WAIT_S,
                 env=None):
        self.display = display
        self.work = work
        self.size = size  # the drawing area, (width, height)
        self.title = title
        self.wait_s = wait_s
        self.window = None
        self.held = []
        self.last_shot = None
        if work.before is None:
            work.snapshot()
        env = dict(display.env, **((env(work) if callable(env) else env) or {}))
        with open(work.stderr_path, "wb") as err:
            self.proc = start(command, cwd=work.cwd, env=env, stdout=subprocess.DEVNULL,
                              stderr=err)
        self.pid = self.proc.pid

    # ---- state ----------------------------------------------------------------------

    def stderr(self):
        return self.work.stderr()

    def check_running(self):
        rc = self.proc.poll()
        if rc is not None:
            raise Failure(f"the game ended ({describe_status(rc)}); "
                          f"stderr: {self.stderr().strip()!r}")

    def poll(self, what, test, limit=None):
        """Polls test() while the game runs; see poll()."""
        return poll(what, test, self.wait_s if limit is None else limit, self.check_running)

    def cpu_ns(self):
        return cpu_ns(self.pid)

    def peak_rss_kb(self):
        return status_field(self.pid, "VmHWM")

    def wait_passes(self, switches=40):
        """Waits until the game's main thread has blocked `switches` more times.
        It blocks at least once a pass (the frame clock, presenting the
        window), so this outlasts some passes where the screen shows none."""
        def count():
            return status_field(self.pid, "voluntary_ctxt_switches", tid=self.pid)
        target = count() + switches
        self.poll(f"{switches} more passes", lambda: True if count() >= target else None)

    # ---- the window ---------------------------------------------------------------

    def find_window(self):
        """The newest visible window with the title, or None. SDL may replace
        its first window by another one while it sets up drawing."""
        done = self.display.run("xdotool", "search", "--onlyvisible", "--name",
                                f"^{self.title}$")
        ids = done.stdout.split() if done is not None and done.returncode == 0 else []
        return ids[-1].decode() if ids else None

    def wait_window(self):
        self.window = self.poll(f'a window titled "{self.title}"', self.find_window)
        return self.window

    def shot(self):
        """A screenshot of the window, or None while none can be taken (not
        mapped yet, the wrong size); then the window is looked up again."""
        if self.window is None:
            self.window = self.find_window()
            if self.window is None:
                return None
        done = self.display.run("import", "-window", self.window, "-depth", "8", "rgb:-")
        w, h = self.size
        if done is None or done.returncode != 0 or len(done.stdout) != w * h * 3:
            self.window = self.find_window()
            return None
        self.last_shot = Shot(self.size, done.stdout)
        return self.last_shot

    def wait_shot(self, what, test, limit=None):
        """Polls screenshots until test(shot) returns something other than None."""
        def look():
            shot = self.shot()
            return None if shot is None else test(shot)
        return self.poll(what, look, limit)

    def wait_first_screen(self):
        """The first drawn pass: the window showing anything but the black of
        a new window. Returns that screenshot."""
        try:
            return self.wait_shot("a first drawn screen",
                                  lambda shot: shot if shot.drawn() else None)
        except Failure as e:
            last = ("none taken" if self.last_shot is None else
                    f"{self.last_shot.zero_share():.0%} zero bytes")
            raise Failure(f"{e} (last window seen: {self.window}, last screenshot: {last})")

    def wait_change(self, what, reference, box=None):
        """A screenshot whose box (left, top, right, bottom) differs from the
        same box of `reference`."""
        box = box or (0, 0, *self.size)
        old = reference.region(box)
        return self.wait_shot(what, lambda shot: shot if shot.region(box) != old else None)

    def wait_screen(self, what, expected):
        return self.wait_shot(what, lambda shot: shot if shot == expected else None)

    def window_name(self):
        return self.display.tool("xdotool", "getwindowname", self.need_window()).decode().strip()

    def window_size(self):
        """The drawing area's (width, height) as the X server has it."""
        info = self.display.tool("xwininfo", "-id", self.need_window()).decode()
        fields = {line.split(":")[0].strip(): line.split(":")[1].strip()
                  for line in info.splitlines() if ":" in line}
        return (int(fields["Width"]), int(fields["Height"]))

    def need_window(self):
        return self.window or self.wait_window()

    def raise_window(self):
        """Puts the window above every other one on the display."""
        self.display.tool("xdotool", "windowraise", self.need_window())

    def move_window(self, x, y):
        """Puts the window's top-left corner at (x, y) of the screen."""
        self.display.tool("xdotool", "windowmove", self.need_window(), str(x), str(y))

    def screen_place(self):
        """The window's top-left corner on the screen."""
        info = self.display.tool("xwininfo", "-id", self.need_window()).decode()
        fields = {line.split(":")[0].strip(): line.split(":")[1].strip()
                  for line in info.splitlines() if ":" in line}
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]))

    @contextlib.contextmanager
    def covered(self, box):
        """Another program's window (xmessage) over the box (left, top, right,
        bottom) of this window while the block runs; it goes away at the end."""
        x, y = self.screen_place()
        left, top, right, bottom = box
        title = "tavro cover"
        cover = start(["xmessage", "-title", title, "-geometry",
                       f"{right - left}x{bottom - top}+{x + left}+{y + top}", "-bg", "#ff00ff",
                       "a window over the game"],
                      env=self.display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def shown():
                done = self.display.run("xdotool", "search", "--onlyvisible", "--name",
                                        f"^{title}$")
                return True if done is not None and done.returncode == 0 else None
            self.poll("the window over the game", shown)
            yield
        finally:
            stop(cover)

    # ---- input ------------------------------------------------------------------
    # Through XTEST, as from a real mouse and keyboard. With no window manager
    # the keyboard follows the pointer.

    def move_to(self, point):
        self.display.tool("xdotool", "mousemove", "--window", self.need_window(),
                          str(point[0]), str(point[1]))

    def click(self, point, button=1):
        """Presses and releases mouse button 1, 2 or 3 at a window position;
        4 and 5 are one wheel step up and down (6 and 7 sideways)."""
        self.display.tool("xdotool", "mousemove", "--window", self.need_window(),
                          str(point[0]), str(point[1]), "click", str(button))

    def wheel(self, point, steps):
        """`steps` steps of the vertical wheel at a window position; up when
        positive."""
        button = "4" if steps > 0 else "5"
        self.display.tool("xdotool", "mousemove", "--window", self.need_window(),
                          str(point[0]), str(point[1]), "click", "--repeat",
                          str(abs(steps)), button)

    def focus(self, point):
        """Puts the pointer at a window position and the keyboard focus on the
        window."""
        self.move_to(point)
        self.display.tool("xdotool", "windowfocus", self.need_window())

    def key_down(self, *names):
        self.display.tool("xdotool", "keydown", *names)
        self.held += [n for n in names if n not in self.held]

    def key_up(self, *names):
        self.display.tool("xdotool", "keyup", *names)
        self.held = [n for n in self.held if n not in names]

    @contextlib.contextmanager
    def holding(self, *names):
        """Keys held down for the block, released however it ends."""
        self.key_down(*names)
        try:
            yield
        finally:
            if self.proc.poll() is None:
                self.key_up(*names)

    # ---- ending ----------------------------------------------------------------

    def terminate(self, limit=None):
        """Sends SIGTERM, which SDL turns into the close request; returns the
        exit status."""
        self.proc.send_signal(signal.SIGTERM)
        self.proc.send_signal(signal.SIGCONT)  # in case it was paused
        return self.wait_end(limit)

    def close_window(self, limit=None):
        """Sends the window's close request (WM_DELETE_WINDOW, what a close
        button does); returns the exit status."""
        send_close_request(self.display.name, int(self.need_window()))
        return self.wait_end(limit)

    def end_cleanly(self, who="the game", by_window=False):
        """Closes it with SIGTERM (with the window's close request when
        `by_window`), which must end it with status 0 and nothing on stderr;
        raises Failure otherwise."""
        status = self.close_window() if by_window else self.terminate()
        if status != 0:
            how = "the close request" if by_window else "SIGTERM"
            raise Failure(f"{how} ended {who} with {describe_status(status)}: "
                          f"{self.stderr().strip()!r}")
        if self.stderr().strip():
            raise Failure(f"{who} wrote on stderr: {self.stderr().strip()!r}")

    def pause(self):
        """Stops the program (SIGSTOP) and waits until the kernel has."""
        self.proc.send_signal(signal.SIGSTOP)
        self.poll("the program to stop", lambda: True if self.state() in "Tt" else None)

    def resume(self):
        self.proc.send_signal(signal.SIGCONT)

    def state(self):
        """The one-letter state of /proc/PID/stat (R, S, T, ...)."""
        with open(f"/proc/{self.pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]

    def wait_end(self, limit=None):
        """Waits for the game to end by itself; returns the exit status."""
        limit = self.wait_s if limit is None else limit
        try:
            return self.proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game still runs {limit:.0f} s later")

    def wait_end_measured(self, since=None, limit=None):
        """wait_end, returning the Ending (see wait_measured), timed from `since`."""
        return wait_measured(self.proc, self.wait_s if limit is None else limit, since)

    def close(self):
        if self.held and self.proc.poll() is None:
            self.display.run("xdotool", "keyup", *self.held)
        stop(self.proc)


class WaylandGame(Game):
    """A program running in a WaylandDisplay's session. Its window is found
    by its pixels: the one thing on weston's bare desktop. Keys and pointer
    presses go to weston's X window with xdotool, as to any X window; weston
    gives them to the window it has focused, the game's (the newest).

    weston's X11 backend moves its own pointer by how far the X pointer moved
    between two of its events, except when the X pointer enters its window:
    then it puts its pointer where the X pointer entered. So the first move
    comes into weston's window from outside it, and from then on the X
    pointer stays inside, where the two pointers move as one."""

    def __init__(self, display, work, command, size, **game_args):
        super().__init__(display, work, command, size, **game_args)
        self.place = None          # the window's top-left corner on weston's desktop
        self.pointer_inside = False

    def find_window(self):
        desktop = self.display.desktop()
        if desktop is None:
            return None
        return find_window_on(desktop, self.display.output_size, self.size)

    def shot(self):
        desktop = self.display.desktop()
        place = None if desktop is None else \
            find_window_on(desktop, self.display.output_size, self.size)
        if place is None:
            return None
        self.window = self.place = place
        x, y = place
        w, h = self.size
        stride = self.display.output_size[0] * 3
        rgb = b"".join(desktop[row * stride + x * 3:row * stride + (x + w) * 3]
                       for row in range(y, y + h))
        self.last_shot = Shot(self.size, rgb)
        return self.last_shot

    def window_size(self):
        """A window is only found at the game's size."""
        self.need_window()
        return self.size

    def _screen_point(self, point):
        """A window position as a position of the X screen."""
        x, y = self.need_window()
        wx, wy = self.display.x_place
        return (wx + x + point[0], wy + y + point[1])

    def _pointer_to(self, point):
        x, y = self._screen_point(point)
        if not self.pointer_inside:
            ow, oh = self.display.output_size
            wx, wy = self.display.x_place
            self.display.tool("xdotool", "mousemove", str(wx + ow + WESTON_OUTSIDE // 2),
                              str(wy + oh + WESTON_OUTSIDE // 2))
        self.display.tool("xdotool", "mousemove", str(x), str(y))
        self.pointer_inside = True

    def move_to(self, point):
        self._pointer_to(point)

    def click(self, point, button=1):
        self._pointer_to(point)
        self.display.tool("xdotool", "click", str(button))

    def wheel(self, point, steps):
        self._pointer_to(point)
        self.display.tool("xdotool", "click", "--repeat", str(abs(steps)),
                          "4" if steps > 0 else "5")

    def focus(self, point):
        """Keys go to weston's X window, which has the X keyboard focus from
        the start (WaylandDisplay), and weston gives them to the game."""
        self._pointer_to(point)

    def window_name(self):
        raise Failure("a Wayland window's title cannot be read from outside the compositor")

    def close_window(self, limit=None):
        raise Failure("weston has no close request to send for the tests")


def new_game(display, work, command, size, **game_args):
    """The Game (X11) or WaylandGame that fits the display."""
    kind = WaylandGame if display.kind == "wayland" else Game
    return kind(display, work, command, size, **game_args)


def new_display(kind, size):
    """A Display (kind "x11") or a WaylandDisplay (kind "wayland") for a
    window of `size`."""
    if kind == "wayland":
        return WaylandDisplay(size)
    if kind == "x11":
        return Display()
    raise ValueError(f"no session kind {kind!r}")


@contextlib.contextmanager
def session(command, size, graphics=None, prepare=None, work=None, kind="x11", **game_args):
    """A working directory (a fresh one with a copy of `graphics`, unless
    `work` is given), then prepare(work), a new display of `kind` ("x11": an
    Xvfb; "wayland": weston in an Xvfb) and the game on it; yields the Game
    and removes all of it afterwards. `command` may be a function of the
    working directory."""
    own_work = work is None
    work = work or Workdir(graphics)
    display = game = None
    try:
        if prepare is not None:
            prepare(work)
        work.snapshot()
        display = new_display(kind, size)
        game = new_game(display, work, command(work) if callable(command) else command, size,
                        **game_args)
        yield game
    finally:
        if game is not None:
            game.close()
        if display is not None:
            display.close()
        if own_work:
            work.close()
