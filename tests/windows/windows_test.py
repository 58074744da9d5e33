#!/usr/bin/python3
"""tavro for Windows, played under Wine in Xvfb and held to the Linux game.

    windows_test.py --zip ZIP --second-zip ZIP2 --build-path DIR... --probe EXE
                    --game BIN --reference TOOL --graphics DIR --icon PNG [unittest arguments]

ZIP is build-windows/tavro-windows.zip as a player downloads it. The tests
unpack it and run its tavro.exe under Debian's Wine, each game in a working
directory that holds the program beside a copy of the zip's graphics/, as a
player's unpacked folder does (tests/harness/xgame.py drives it, with the
pictures and readers of tests/system/play_test.py), or started from other
folders. ZIP2 is the zip of the same sources built in another folder, which
must be the same bytes, and no DIR (the folders of the two builds and of the
library cache) may be named in the program. EXE is tavro_box_probe.exe
(tests/windows/box_probe.cpp), which starts the game as Explorer does and
reads its message box or its window. BIN is the Linux game of the same
sources and TOOL its tavro_reference: the Linux game gives the screen and the
error lines the Windows game must match, and tavro_reference tells where the
game puts things. PNG is the window icon as Windows shows it: Windows makes
every window icon 32 x 32 pixels from the picture a program gives it, so the
window carries packaging/icons/tavro-32.png, of which the game's 128-pixel
icon is a whole enlargement.

One Xvfb and one Wine prefix for the whole run, made afresh; the prefix's
wineserver stays up between the games, so that each starts in about a second.
Every wait polls for what it expects with a generous limit. The figures the
tests measure (the size of the zip, start-up, passes a second) are printed as
"figure:" lines.
"""

import argparse
import atexit
import contextlib
import glob
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
for part in ("harness", "system", "faults"):
    sys.path.insert(0, os.path.join(HERE, "..", part))
import xgame  # noqa: E402
import summary  # noqa: E402
import play_test  # noqa: E402
import faults  # noqa: E402

WINE = "/usr/lib/wine/wine64"
PROGRAM = "tavro.exe"
MIN_PASS_RATE = 58.0
# The slope of the steps is read against screenshot times, each known only
# to within the time a screenshot takes: it may come out this much above
# the most passes the frame clock allows.
PASS_RATE_SLACK = 1.01
BOOT_S = 300.0  # making the Wine prefix, on a slow machine
# How long the box probe waits for a window and then for the game to end.
PROBE_S = 600.0
# The coin turns one frame every 10 passes (src/rules/coin.hpp).
PASSES_PER_COIN_FRAME = 10
SHOT_EVERY_S = 0.12  # while measuring the pass rate
# DLLs that come with every Windows; the game must need no other.
WINDOWS_DLLS = {"advapi32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
                "ole32.dll", "oleaut32.dll", "setupapi.dll", "shell32.dll", "user32.dll",
                "version.dll", "winmm.dll"}
# Every side Windows shows a program's icon at, in lists, on the taskbar and
# in Explorer's views: each must be in the icon, none left to Windows to scale.
ICON_SIDES = {16, 24, 32, 48, 64, 128, 256}
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24
# The manifest's namespaces.
MANIFEST_NAMES = {
    "v1": "urn:schemas-microsoft-com:asm.v1",
    "v3": "urn:schemas-microsoft-com:asm.v3",
    "compatibility": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
    "ws2019": "http://schemas.microsoft.com/SMI/2019/WindowsSettings",
}
# The supportedOS ids of Windows 7, 8, 8.1, and 10 and 11 (one id for both).
WINDOWS_7_TO_11 = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                   "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                   "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                   "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
# The screen's DPI at 150 % scaling, and at 100 %.
DPI_150_PERCENT, DPI_100_PERCENT = 144, 96
# Folder names in Greek, Japanese and accented Latin letters.
PLAYERS_FOLDER = "Παιχνίδια ゲーム Café déjà vu"
OTHER_FOLDER = "Έγγραφα ドキュメント Señor"
# Start-up failures held to the Linux game's line: (what, asset, damage).
BROKEN = [("missing", "coin.png", faults.DAMAGES["missing"].apply),
          ("damaged", "forst_for_cats.png", faults.DAMAGES["pixeldata"].apply)]
# The keypad's keys by the names they have with NumLock off.
NUMLOCK_OFF_NAMES = {"KP_1": "KP_End", "KP_2": "KP_Down", "KP_3": "KP_Next", "KP_4": "KP_Left",
                     "KP_6": "KP_Right", "KP_7": "KP_Home", "KP_8": "KP_Up", "KP_9": "KP_Prior"}

ARGS = None
FIXTURE = None


def figure(text):
    print(f"figure: {text}", file=sys.stderr, flush=True)


def windows_path(path):
    """A file of this machine as a Windows program under Wine names it: on Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# ---- the program file ------------------------------------------------------------------

class Executable:
    """What a PE file (a Windows .exe) says of itself: its subsystem, its
    DLL characteristics, the DLLs it imports and its resources."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise xgame.Failure("not a Windows program")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            raise xgame.Failure("not a 64-bit program")
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
        self.directories = [struct.unpack_from("<II", data, optional + 112 + 8 * k)
                            for k in range(struct.unpack_from("<I", data, optional + 108)[0])]
        self.sections = [struct.unpack_from("<IIII", data, optional + optional_size + 40 * k + 8)
                         for k in range(sections)]  # virtual size, address, raw size, raw offset

    def offset(self, rva):
        for size, address, raw_size, raw in self.sections:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise xgame.Failure(f"address {rva:#x} lies in no section")

    def string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode()

    def imports(self):
        rva, _ = self.directories[1]
        names, at = [], self.offset(rva)
        while True:
            entry = struct.unpack_from("<IIIII", self.data, at)
            if not any(entry):
                return names
            names.append(self.string(entry[3]))
            at += 20

    def resources(self):
        """{(type, id): bytes} of every resource, the first language of each."""
        base = self.offset(self.directories[2][0])

        def entries(at):
            named, numbered = struct.unpack_from("<12xHH", self.data, base + at)
            for k in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * k)
                yield key, target

        found = {}
        for kind, types in entries(0):
            for key, names in entries(types & 0x7FFFFFFF):
                _, language = next(entries(names & 0x7FFFFFFF))
                rva, size = struct.unpack_from("<II", self.data, base + language)
                found[(kind, key)] = self.data[self.offset(rva):self.offset(rva) + size]
        return found


# ---- Wine ---------------------------------------------------------------------------

class Wine:
    """A fresh Wine prefix on our display, with its wineserver kept running
    until close(), which also runs when the harness is ended early."""

    def __init__(self, root, display):
        self.prefix = os.path.join(root, "wineprefix")
        os.mkdir(self.prefix)
        self.env = {"WINEPREFIX": self.prefix, "WINEARCH": "win64", "WINEDEBUG": "-all",
                    # No offers to install .NET or a browser engine.
                    "WINEDLLOVERRIDES": "mscoree,mshtml=",
                    # Unix file names and arguments read as UTF-8, whatever
                    # locale the test runs in.
                    "LC_ALL": "C.UTF-8"}
        self.server_env = dict(display.env, **self.env)
        self.server = xgame.start(["wineserver", "--foreground", "--persistent"],
                                  env=self.server_env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        atexit.register(self.close)
        try:
            self.boot(os.path.join(root, "wineboot.log"))
        except BaseException:
            self.close()
            raise

    def boot(self, log):
        started = time.monotonic()
        with open(log, "wb") as out:
            boot = xgame.start(["wineboot", "--init"], env=self.server_env, stdout=out,
                               stderr=out)
        try:
            status = boot.wait(timeout=BOOT_S)
        except subprocess.TimeoutExpired:
            raise xgame.Failure(f"wineboot took over {BOOT_S:.0f} s")
        finally:
            xgame.stop(boot)
        if status != 0:
            with open(log, errors="replace") as f:
                raise xgame.Failure(f"wineboot failed ({status}): {f.read()}")
        figure(f"Wine prefix made in {time.monotonic() - started:.1f} s")

    def set_dpi(self, dpi):
        """The screens' DPI, as the display settings' scaling sets it; a
        program started afterwards reads it."""
        done = subprocess.run([WINE, "reg", "add", r"HKCU\Control Panel\Desktop", "/v",
                               "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                              env=self.server_env, timeout=xgame.WAIT_S,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            raise xgame.Failure(f"cannot set Wine's DPI to {dpi}: {done.stdout!r}")

    def close(self):
        """Ends every process of the prefix (the services and the desktop that
        wineboot starts outlive the server otherwise), then the server."""
        if self.server.poll() is not None:
            return
        try:
            subprocess.run(["wineserver", "--kill"], env=self.server_env, timeout=xgame.END_S,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass
        finally:
            xgame.stop(self.server, signal_first=signal.SIGTERM)


# ---- the fixture -------------------------------------------------------------------------

class Fixture:
    def __init__(self, args):
        self.args = args
        self.layout = xgame.Layout(args.reference, args.graphics)
        self.root = tempfile.mkdtemp(prefix="tavro-windows-test-")
        self.display = self.wine = None
        try:
            with zipfile.ZipFile(args.zip) as z:
                z.extractall(os.path.join(self.root, "unpacked"))
            self.folder = os.path.join(self.root, "unpacked", "tavro")
            self.program = os.path.join(self.folder, PROGRAM)
            with open(self.program, "rb") as f:
                self.executable = Executable(f.read())
            self.assets = play_test.Assets(self.layout, args.graphics, args.reference,
                                           self.scratch("assets"))
            self.linux_forest, self.linux_lines = self.linux_references()
            self.display = xgame.Display()
            self.wine = Wine(self.root, self.display)
        except BaseException:
            self.close()
            raise

    def scratch(self, name):
        path = os.path.join(self.root, name)
        os.mkdir(path)
        return path

    def linux_references(self):
        """The Linux game's selection screen, and its error line for each of BROKEN."""
        with xgame.session([self.args.game], self.layout.size,
                           graphics=self.args.graphics) as game:
            forest = faults.steady_screen(game)
            game.end_cleanly("the Linux game")
        lines = {}
        for what, asset, damage in BROKEN:
            work = xgame.Workdir(self.args.graphics)
            try:
                damage(work.graphics(asset))
                env = xgame.environment(drop=("DISPLAY",), SDL_VIDEODRIVER="dummy")
                status = xgame.run_to_end([self.args.game], work, env)
                if status != 1:
                    raise xgame.Failure(f"the Linux game with {asset} {what} ended with {status}")
                lines[asset] = work.stderr().strip()
            finally:
                work.close()
        return forest, lines

    def workdir(self, prepare=None, name=None, art=True):
        """A player's folder: the program beside a copy of the zip's graphics/
        (or alone, without `art`), named `name` if given, changed by
        prepare(work) if given."""
        work = xgame.Workdir(os.path.join(self.folder, "graphics") if art else None,
                             prefix="tavro-windows-")
        if name is not None:
            renamed = os.path.join(work.root, name)
            os.rename(work.cwd, renamed)
            work.cwd = renamed
        shutil.copy(self.program, os.path.join(work.cwd, PROGRAM))
        if prepare is not None:
            prepare(work)
        return work

    def close(self):
        try:
            if self.wine is not None:
                self.wine.close()
        finally:
            if self.display is not None:
                self.display.close()
            shutil.rmtree(self.root, ignore_errors=True)


def setUpModule():
    global FIXTURE
    xgame.install_signal_handlers()
    FIXTURE = Fixture(ARGS)


def tearDownModule():
    if FIXTURE is not None:
        FIXTURE.close()


class WineTest(unittest.TestCase):
    """A game under Wine for each test that needs one."""

    def setUp(self):
        self.f = FIXTURE
        self.layout = FIXTURE.layout

    def env(self, display=True, **extra):
        """The environment of a program under Wine, on our display or on none."""
        base = self.f.display.env if display else xgame.environment(drop=("DISPLAY",))
        return dict(base, **self.f.wine.env, **extra)

    @contextlib.contextmanager
    def game(self, prepare=None, start=None, name=None):
        """A play_test.Player on the game in a fresh player's folder (named
        `name` if given); what it saw goes to --artifacts when the test fails.
        start(folder) gives the working folder (a Workdir) and the command
        that starts the game; by default `wine tavro.exe` in the player's
        folder."""
        folder = self.f.workdir(prepare, name)
        started_in = game = None
        try:
            folder.snapshot()
            started_in, command = start(folder) if start else (folder, [WINE, PROGRAM])
            game = xgame.Game(self.f.display, started_in, command, self.layout.size,
                              env=self.env())
            player = play_test.Player(game, self.layout, self.f.assets, self.f.args.icon)
            player.folder = folder
            try:
                yield player
            except BaseException:
                if self.f.args.artifacts:
                    player.save_artifacts(os.path.join(self.f.args.artifacts, self.id()))
                raise
        finally:
            if game is not None:
                game.close()
            if started_in is not None and started_in is not folder:
                started_in.close()
            folder.close()

    def by_probe(self, report, elsewhere=False):
        """A start(folder) for game(): the box probe starts the game as
        Explorer does and reports its window to `report`; in the player's
        folder, or `elsewhere`, in a folder of its own, as a shortcut whose
        "Start in" is another folder does."""
        def start(folder):
            started_in = xgame.Workdir(prefix="tavro-windows-start-") if elsewhere else folder
            program = windows_path(os.path.join(folder.cwd, PROGRAM)) if elsewhere else PROGRAM
            return started_in, ["sh", "-c", 'exec "$@" >"$0"', report, WINE, self.f.args.probe,
                                "--window", program, str(int(PROBE_S))]
        return start

    @staticmethod
    def by_full_path(named=None):
        """A start(folder) for game(): the game started by its full path from
        another, empty folder (named `named` if given), as from a command
        prompt there."""
        def start(folder):
            started_in = xgame.Workdir(prefix="tavro-windows-start-")
            if named is not None:
                renamed = os.path.join(started_in.root, named)
                os.rename(started_in.cwd, renamed)
                started_in.cwd = renamed
            return started_in, [WINE, windows_path(os.path.join(folder.cwd, PROGRAM))]
        return start

    def close_cleanly(self, player):
        """The window's close request ends the game with status 0, nothing on
        stderr and its folders as they were."""
        player.game.end_cleanly(by_window=True)
        player.game.work.check_unchanged()
        player.folder.check_unchanged()


# ---- the zip and the program in it ---------------------------------------------------

class Package(WineTest):
    def test_the_zip_holds_the_program_its_art_and_texts(self):
        figure(f"tavro-windows.zip {os.path.getsize(self.f.args.zip)} bytes, "
               f"tavro.exe {os.path.getsize(self.f.program)} bytes")
        with zipfile.ZipFile(self.f.args.zip) as z:
            names = set(z.namelist())
            art = sorted(os.listdir(self.f.args.graphics))
            self.assertEqual(names, {"tavro/tavro.exe", "tavro/LICENSE.txt",
                                     "tavro/how-to-play.txt"} | {f"tavro/graphics/{n}" for n in art})
            for name in art:
                with open(os.path.join(self.f.args.graphics, name), "rb") as f:
                    self.assertEqual(z.read(f"tavro/graphics/{name}"), f.read(), name)
            with open(os.path.join(self.f.args.graphics, "..", "LICENSE"), "rb") as f:
                self.assertEqual(z.read("tavro/LICENSE.txt"), f.read().replace(b"\n", b"\r\n"))
            for text in ("tavro/LICENSE.txt", "tavro/how-to-play.txt"):
                data = z.read(text)
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), f"{text}: line ends")

    def test_a_gui_program_needing_only_windows_own_dlls(self):
        exe = self.f.executable
        self.assertEqual(exe.subsystem, 2, "not a GUI program: a console window would open")
        imports = {name.lower() for name in exe.imports()}
        self.assertLessEqual(imports, WINDOWS_DLLS, "DLLs that Windows does not bring")
        # ASLR (with 64-bit addresses) and DEP.
        for bit, what in ((0x20, "high-entropy ASLR"), (0x40, "ASLR"), (0x100, "DEP")):
            self.assertTrue(exe.dll_characteristics & bit, f"no {what}")

    def test_the_programs_icon_is_the_launcher_icons_pictures(self):
        packaging = os.path.join(self.f.args.graphics, "..", "packaging")
        launcher = {}  # side -> the PNG's bytes
        for path in glob.glob(os.path.join(packaging, "tavro.png")) + \
                glob.glob(os.path.join(packaging, "icons", "*.png")):
            with open(path, "rb") as f:
                launcher[xgame.png_size(path)[0]] = f.read()
        resources = self.f.executable.resources()
        groups = [data for (kind, _), data in sorted(resources.items()) if kind == RT_GROUP_ICON]
        self.assertTrue(groups, "no icon")
        # The first icon group is the one Explorer shows; each of its
        # pictures is the launcher icon's picture of that size.
        sides = set()
        for k in range(struct.unpack_from("<H", groups[0], 4)[0]):
            width, ident = struct.unpack_from("<B11xH", groups[0], 6 + 14 * k)
            side = width or 256
            self.assertIn(side, launcher, f"a {side}-pixel picture that the launcher icon lacks")
            self.assertEqual(resources[(RT_ICON, ident)], launcher[side],
                             f"the {side}-pixel picture")
            sides.add(side)
        self.assertEqual(sides, ICON_SIDES)

    def test_the_manifest_asks_for_sharp_pixels_utf8_names_and_the_systems_look(self):
        manifest = self.f.executable.resources().get((RT_MANIFEST, 1))
        self.assertIsNotNone(manifest, "no manifest: Windows takes the program for one of "
                             "Vista's days, stretches its window and uses the ANSI code page")
        root = ElementTree.fromstring(manifest)

        def setting(space, name):
            found = root.find(f"v3:application/v3:windowsSettings/{space}:{name}",
                              MANIFEST_NAMES)
            return None if found is None else found.text.strip()
        # Per-monitor awareness, version 2 first, 1 where Windows has no 2
        # (1607 and older), and dpiAware for the versions before dpiAwareness.
        self.assertEqual([v.strip() for v in setting("ws2016", "dpiAwareness").split(",")],
                         ["PerMonitorV2", "PerMonitor"])
        self.assertEqual(setting("ws2005", "dpiAware"), "true/pm")
        self.assertEqual(setting("ws2019", "activeCodePage"), "UTF-8")
        oses = root.findall("compatibility:compatibility/compatibility:application/"
                            "compatibility:supportedOS", MANIFEST_NAMES)
        self.assertEqual({os_.get("Id").lower() for os_ in oses}, WINDOWS_7_TO_11)
        controls = [(a.get("version"), a.get("processorArchitecture"), a.get("publicKeyToken"))
                    for a in root.findall("v1:dependency/v1:dependentAssembly/"
                                          "v1:assemblyIdentity", MANIFEST_NAMES)
                    if a.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual(controls, [("6.0.0.0", "amd64", "6595b64144ccf1df")])
        level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/"
                          "v3:requestedExecutionLevel", MANIFEST_NAMES)
        self.assertEqual(level.get("level"), "asInvoker")

    def test_two_builds_in_other_folders_give_the_same_zip(self):
        with open(self.f.args.zip, "rb") as first, open(self.f.args.second_zip, "rb") as second:
            self.assertTrue(first.read() == second.read(),
                            f"{self.f.args.zip} and {self.f.args.second_zip} differ")

    def test_no_folder_of_the_build_machine_in_the_program(self):
        data = self.f.executable.data
        for folder in self.f.args.build_path:
            for form in (folder, folder.replace("/", "\\"), windows_path(folder)):
                for encoded in (form.encode(), form.encode("utf-16-le")):
                    self.assertFalse(encoded in data, f"{form!r} is named in {PROGRAM}")


# ---- screens and input ---------------------------------------------------------------

class Screens(WineTest):
    def test_the_window_and_the_selection_screen_are_the_linux_games(self):
        started = time.monotonic()
        with self.game() as g:
            first = g.game.wait_first_screen()
            figure(f"first picture {time.monotonic() - started:.2f} s after starting "
                   "the game under Wine")
            # Title, size, icon, and the first picture is the selection screen.
            play_test.scenario_window(g)
            g.game.wait_screen("the Linux game's selection screen, pixel for pixel",
                               self.f.linux_forest)
            self.assertEqual(first.size, self.f.linux_forest.size)
            self.close_cleanly(g)

    def test_at_150_percent_scaling_the_window_is_1276_x_740_pixels_still(self):
        # A laptop's screen at 150 %: Windows would stretch the window of a
        # program that does not say it scales itself to 1.5 times its size,
        # blurring every pixel.
        self.f.wine.set_dpi(DPI_150_PERCENT)
        try:
            with tempfile.TemporaryDirectory(prefix="tavro-windows-probe-") as scratch:
                report = os.path.join(scratch, "probe.txt")
                with self.game(start=self.by_probe(report)) as g:
                    def window():
                        with contextlib.suppress(FileNotFoundError), open(report) as f:
                            said = f.read().split()
                            return said[1:4] if said[:1] == ["window"] else None
                        return None
                    width, height, dpi = (int(v) for v in g.game.poll("the probe's report",
                                                                      window))
                    self.assertEqual(dpi, DPI_150_PERCENT, "Wine's DPI was not set: " + open(report).read())
                    self.assertEqual((width, height), self.layout.size,
                                     "the window's client area, as Windows sees it")
                    g.game.wait_window()
                    self.assertEqual(g.game.window_size(), self.layout.size,
                                     "the window on the screen")
                    g.game.wait_screen("the Linux game's selection screen, pixel for pixel",
                                       self.f.linux_forest)
                    self.close_cleanly(g)
        finally:
            self.f.wine.set_dpi(DPI_100_PERCENT)

    def test_each_cat_by_a_click_and_the_back_button(self):
        with self.game() as g:
            g.wait_selection()
            # A button each, the wheel among them; every pixel of the play
            # screen explained by the art as the Linux game draws it.
            for name, button in zip(self.layout.cats, (1, 3, 5)):
                with self.subTest(cat=name, button=button):
                    play_test.choose(g, name, button)
                    play_test.go_back(g)
            self.close_cleanly(g)

    def test_the_close_request_on_the_play_screen(self):
        with self.game() as g:
            g.wait_selection()
            play_test.choose(g, "clown")
            self.close_cleanly(g)


class Keypad(WineTest):
    def num_lock(self, on):
        """Turns NumLock on or off, as its key does, and waits until the X
        server says so."""
        def state():
            said = self.f.display.tool("xset", "q").decode()
            return "on" in said.split("Num Lock:", 1)[1].split()[0]
        if state() != on:
            self.f.display.tool("xdotool", "key", "Num_Lock")
        xgame.poll(f"NumLock {'on' if on else 'off'}", lambda: True if state() == on else None)

    def test_the_keypad_walks_with_numlock_on_and_off(self):
        # The keys by their NumLock-off names: with NumLock on the same keys
        # give the digits. NumLock is set before each game starts: Wine reads
        # it from the X server then, and a key pressed just after a change
        # while the game runs was once seen released under its other name,
        # which left the game holding it.
        for on in (True, False):
            with self.subTest(numlock=on):
                self.num_lock(on)
                with self.game() as g:
                    g.wait_selection()
                    play_test.choose(g, "creme")
                    g.focus()
                    scene = play_test.wait_sitting(g, "creme", self.layout.coin_start_rect[:2])
                    play_test.walk_each_way(g, scene, NUMLOCK_OFF_NAMES.get)
                    self.close_cleanly(g)

    def test_arrows_and_digits_do_nothing(self):
        with self.game() as g:
            self.num_lock(False)
            play_test.scenario_other_keys(g)
            self.close_cleanly(g)

    def test_four_pixels_a_pass_at_58_passes_a_second_up_to_the_clocks_limit(self):
        speed = self.layout.speed
        with self.game() as g:
            g.wait_selection()
            play_test.choose(g, "creme")
            g.focus()
            scene = play_test.wait_sitting(g, "creme", self.layout.coin_start_rect[:2])
            # To the left edge first, for a long walk right across the meadow.
            margin = 40
            with g.game.holding("KP_Left"):
                g.wait_play("the cat near the left edge", lambda s: s.cat_at[0] <= margin,
                            sheets=["creme"], coin_hint=scene.coin_at)
            scene = play_test.wait_sitting(g, "creme", scene.coin_at)
            width = self.layout.cat_size[0]
            walk = self.layout.width - width - margin - scene.cat_at[0]
            # Only screenshots while it walks, a few a second so as to take
            # little from the game on a small machine; read afterwards. The
            # walk ends before the cat can reach the edge at 75 passes a second.
            shots = []
            with g.game.holding("KP_Right"):
                until = time.monotonic() + walk / speed / 75.0
                while time.monotonic() < until:
                    before = time.monotonic()
                    shot = g.game.shot()
                    if shot is not None:
                        shots.append(((before + time.monotonic()) / 2, shot))
                    time.sleep(max(0.0, before + SHOT_EVERY_S - time.monotonic()))
            seen = []
            for when, shot in shots:
                found = play_test.read_play(self.f.assets, play_test.picture(shot), ["creme"],
                                            scene.coin_at)
                if found is not None and found.frame[:2] == ("walk", 3):
                    seen.append((when, found))
            self.assertGreaterEqual(len(seen), 12, f"{len(seen)} of {len(shots)} shots read")
            x0 = seen[0][1].cat_at[0]
            passes = []
            for when, found in seen:
                dx = found.cat_at[0] - x0
                self.assertEqual(dx % speed, 0, f"the cat moved {dx} pixels")
                self.assertEqual(found.cat_at[1], scene.cat_at[1], "the cat left its row")
                passes.append((when, dx // speed))
            # The coin, turning a frame every 10 passes, counts the passes
            # as well: the cat's steps must agree with it.
            turned = sum((b.coin_frame - a.coin_frame) % len(self.layout.coin_cells)
                         for (_, a), (_, b) in zip(seen, seen[1:]))
            steps = passes[-1][1]
            self.assertAlmostEqual(turned, steps / PASSES_PER_COIN_FRAME, delta=2.0,
                                   msg=f"{steps} steps of {speed} pixels while the coin "
                                   f"turned {turned} frames")
            # Passes a second: the slope of the steps against the time.
            n = len(passes)
            mean_t = sum(t for t, _ in passes) / n
            mean_p = sum(p for _, p in passes) / n
            rate = (sum((t - mean_t) * (p - mean_p) for t, p in passes) /
                    sum((t - mean_t) ** 2 for t, _ in passes))
            figure(f"{rate:.2f} passes a second while walking, {steps} passes over "
                   f"{passes[-1][0] - passes[0][0]:.2f} s in {n} screenshots; the coin turned "
                   f"{turned} frames")
            # A pass takes the frame clock's period at least: 1000 // frame_rate ms.
            most = 1000.0 / (1000 // self.layout.frame_rate)
            self.assertGreaterEqual(rate, MIN_PASS_RATE)
            self.assertLessEqual(rate, most * PASS_RATE_SLACK)
            self.close_cleanly(g)


# ---- where the art is found ------------------------------------------------------------------

class DriveC(xgame.Workdir):
    """C:\\ of the Wine prefix as a working folder. Wine itself writes below
    it, so only the names at its top count as a change."""

    def __init__(self, drive):
        super().__init__(prefix="tavro-windows-c-")
        os.rmdir(self.cwd)
        self.cwd = drive

    def listing(self):
        return sorted(os.listdir(self.cwd))


class Folders(WineTest):
    """The working folder's graphics\\ first; where it has none, the one beside
    the program."""

    def play_selection(self, **game_args):
        with self.game(**game_args) as g:
            g.game.wait_screen("the Linux game's selection screen, pixel for pixel",
                               self.f.linux_forest)
            self.close_cleanly(g)

    def test_started_from_c_by_its_full_path(self):
        def from_drive_c(folder):
            return (DriveC(os.path.join(self.f.wine.prefix, "drive_c")),
                    [WINE, windows_path(os.path.join(folder.cwd, PROGRAM))])
        self.play_selection(start=from_drive_c)

    def test_started_from_a_shortcut_that_starts_in_another_folder(self):
        with tempfile.TemporaryDirectory(prefix="tavro-windows-probe-") as scratch:
            self.play_selection(start=self.by_probe(os.path.join(scratch, "probe.txt"),
                                                    elsewhere=True))

    def test_a_folder_named_in_greek_japanese_and_accented_letters(self):
        for how, start in (("in the folder", None),
                           ("from another folder", self.by_full_path(OTHER_FOLDER))):
            with self.subTest(started=how):
                self.play_selection(start=start, name=PLAYERS_FOLDER)

    def test_the_line_when_neither_folder_has_the_art(self):
        folder = self.f.workdir(name=PLAYERS_FOLDER, art=False)
        started_in = None
        try:
            started_in, command = self.by_full_path(OTHER_FOLDER)(folder)
            folder.snapshot()
            ending = xgame.run_measured(command, started_in, self.env())
            self.assertEqual(ending.status, 1, started_in.stderr())
            self.assertEqual(started_in.stderr().splitlines(), [
                "tavro: cannot find the folder graphics with the game's art: neither the "
                f"working folder {windows_path(started_in.cwd)} nor the program's folder "
                f"{windows_path(folder.cwd)} holds it"])
            started_in.check_unchanged()
            folder.check_unchanged()
        finally:
            if started_in is not None:
                started_in.close()
            folder.close()


# ---- failures ----------------------------------------------------------------------------

class Failures(WineTest):
    def run_to_end(self, prepare, **env):
        """The game in a player's folder, stderr read; returns (work, Ending)."""
        work = self.f.workdir(prepare)
        try:
            return work, xgame.run_measured([WINE, PROGRAM], work, self.env(**env))
        except BaseException:
            work.close()
            raise

    def test_a_missing_and_a_damaged_asset_end_with_the_linux_games_line(self):
        for what, asset, damage in BROKEN:
            with self.subTest(asset=asset, damage=what):
                work, ending = self.run_to_end(lambda w: damage(w.graphics(asset)))
                try:
                    # It ended by itself: no box waited for a click.
                    self.assertEqual(ending.status, 1, work.stderr())
                    self.assertEqual(work.stderr().splitlines(), [self.f.linux_lines[asset]])
                    work.check_unchanged()
                finally:
                    work.close()

    def test_the_start_up_hostile_files_of_the_fault_suite(self):
        # Headless, as the fault suite runs them, with its limits of time and
        # memory and its lines.
        cases = [(kind, item, asset) for kind, items in faults.HOSTILE.items()
                 for item in items for asset in item.startup]
        slowest, peak = 0.0, 0
        for kind, item, asset in cases:
            with self.subTest(kind=kind, asset=asset, file=item.label):
                work = self.f.workdir(lambda w: item.write(w.graphics(asset), self.f.args.graphics))
                try:
                    env = self.env(display=False, SDL_VIDEODRIVER="dummy")
                    ending = xgame.run_measured([WINE, PROGRAM], work, env, limit=faults.ERROR_S)
                    if ending.status == 1 and not work.stderr():
                        # Seen once in many runs, never again when repeated:
                        # Wine ended the program with status 1 and nothing on
                        # stderr. One more try tells Wine's hiccup from a
                        # game that fails silently, which does it every time.
                        figure(f"{asset} as {item.label}: no line under Wine, tried again")
                        ending = xgame.run_measured([WINE, PROGRAM], work, env,
                                                    limit=faults.ERROR_S)
                    faults.check_refusal(work, ending, asset, item.reason)
                    slowest = max(slowest, ending.seconds)
                    peak = max(peak, ending.peak_kb)
                finally:
                    work.close()
        figure(f"{len(cases)} hostile start-up files refused, the slowest after {slowest:.2f} s, "
               f"the largest peak {peak * 1024 / 1e6:.0f} MB")

    def test_a_box_shows_the_line_when_nobody_reads_stderr(self):
        asset = "coin.png"
        wanted = self.f.linux_lines[asset].removeprefix("tavro: ")
        work = self.f.workdir(lambda w: os.remove(w.graphics(asset)))
        report = work.path("probe.txt")
        try:
            work.snapshot()
            with open(report, "wb") as out:
                probe = xgame.start([WINE, self.f.args.probe, PROGRAM, str(int(xgame.WAIT_S))],
                                    cwd=work.cwd, env=self.env(), stdout=out,
                                    stderr=subprocess.STDOUT)
            try:
                def said():
                    with open(report, encoding="utf-8", errors="replace") as f:
                        return [line.rstrip("\r\n") for line in f]

                def line_after(word):
                    return next((line[len(word) + 1:] for line in said()
                                 if line.startswith(word + " ")), None)

                def shown():
                    if probe.poll() is not None:
                        raise xgame.Failure(f"the probe ended: {said()}")
                    return True if "shown" in said() else None
                xgame.poll("the game's message box", shown)
                self.assertEqual(line_after("title"), "tavro")
                self.assertEqual(line_after("text"), wanted)
                x, y, label = line_after("button").split(" ", 2)
                self.assertEqual(label, "OK")
                # The box on the screen, as a window of the X server.
                left, top, right, bottom = (int(v) for v in line_after("box").split())
                windows = self.f.display.tool("xdotool", "search", "--onlyvisible", "--name",
                                              "^tavro$").split()
                self.assertEqual(len(windows), 1, "the game's window is still there")
                box = windows[0].decode()
                info = self.f.display.tool("xwininfo", "-id", box).decode()
                fields = {k.strip(): v.strip() for k, v in
                          (line.split(":", 1) for line in info.splitlines() if ":" in line)}
                bx, by = int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])
                bw, bh = int(fields["Width"]), int(fields["Height"])
                self.assertTrue(left <= bx and bx + bw <= right and top <= by and by + bh <= bottom,
                                f"the X window {bx},{by} {bw}x{bh} is not the box "
                                f"{left},{top}-{right},{bottom}")
                self.assertTrue(left <= int(x) < right and top <= int(y) < bottom)
                # A player clicks OK.
                self.f.display.tool("xdotool", "mousemove", x, y, "click", "1")
                xgame.poll("the game's exit status", lambda: line_after("exit"))
                self.assertEqual(line_after("exit"), "1")
                self.assertEqual(probe.wait(timeout=xgame.END_S), 0, said())
                work.check_unchanged()
            finally:
                xgame.stop(probe)
        finally:
            work.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zip", required=True)
    parser.add_argument("--second-zip", required=True)
    parser.add_argument("--build-path", action="append", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--graphics", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--artifacts")
    ARGS, rest = parser.parse_known_args()
    for name in ("zip", "second_zip", "probe", "game", "reference", "graphics", "icon"):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    ARGS.build_path = [os.path.abspath(path) for path in ARGS.build_path]
    sys.exit(summary.run("windows", rest))


if __name__ == "__main__":
    main()
