"""Starts the installed game as its desktop entry says, waits for its window
to show a picture, closes the window as a window manager's close button
does (WM_DELETE_WINDOW) and requires the game to exit with status 0 and
nothing on its standard error. Needs DISPLAY (debian/tests/window runs it
under xvfb-run)."""

import os
import shlex
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, error
from Xlib.protocol import event

ENTRY = "/usr/share/applications/tavro.desktop"
TITLE = "tavro"
START_LIMIT_S = 60.0   # until the window shows the forest; generous for a loaded machine
CLOSE_LIMIT_S = 30.0   # from the close request to the exit


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def game_command():
    """The entry's Exec line, which names the launcher by its absolute path."""
    with open(ENTRY, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    execs = [line[len("Exec="):] for line in lines if line.startswith("Exec=")]
    if len(execs) != 1:
        fail("%s has %d Exec lines" % (ENTRY, len(execs)))
    return shlex.split(execs[0])


def windows(parent, depth=3):
    """Every window below parent, a few levels down (no window manager runs)."""
    try:
        children = parent.query_tree().children
    except error.BadWindow:
        return
    for w in children:
        yield w
        if depth > 1:
            yield from windows(w, depth - 1)


def game_window(d):
    for w in windows(d.screen().root):
        try:
            if w.get_wm_name() == TITLE and w.get_attributes().map_state == X.IsViewable:
                return w
        except error.XError:
            continue   # gone while we looked
    return None


def colours_shown(w):
    """How many different pixel values the window shows (1 while it is blank)."""
    g = w.get_geometry()
    img = w.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    data = img.data
    return len({data[i:i + 4] for i in range(0, len(data), 4 * 97)})


def main():
    d = display.Display()
    command = game_command()
    work = tempfile.mkdtemp(dir=os.environ.get("AUTOPKGTEST_TMP"))
    err_path = os.path.join(work, "stderr")
    with open(err_path, "wb") as err:
        game = subprocess.Popen(command, cwd=work, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=err)
    try:
        deadline = time.monotonic() + START_LIMIT_S
        shown = 0
        while True:
            if game.poll() is not None:
                fail("the game exited with status %d before its window showed; stderr: %s"
                     % (game.returncode, open(err_path, "rb").read().decode(errors="replace")))
            w = game_window(d)
            if w is not None:
                try:
                    shown = colours_shown(w)
                except error.XError:
                    shown = 0
                if shown >= 16:
                    break
            if time.monotonic() > deadline:
                fail("no window titled %r showing a picture within %d s (%s)"
                     % (TITLE, START_LIMIT_S,
                        "a window shows %d colours" % shown if w else "no window"))
            time.sleep(0.1)
        g = w.get_geometry()
        print("ok: %s shows its window, %d x %d, %d colours in a sample"
              % (" ".join(command), g.width, g.height, shown), flush=True)

        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        if delete not in (w.get_wm_protocols() or []):
            fail("the window does not take WM_DELETE_WINDOW")
        w.send_event(event.ClientMessage(window=w, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                     event_mask=X.NoEventMask)
        d.flush()
        try:
            status = game.wait(timeout=CLOSE_LIMIT_S)
        except subprocess.TimeoutExpired:
            fail("still running %d s after its window was closed" % CLOSE_LIMIT_S)
        stderr = open(err_path, "rb").read().decode(errors="replace")
        if status != 0:
            fail("exit status %d after closing the window; stderr: %s" % (status, stderr))
        if stderr:
            fail("exit status 0, but it wrote to stderr: %s" % stderr)
        if game_window(d) is not None:
            fail("the game exited but its window is still there")
        print("ok: closing the window ends the game with exit status 0", flush=True)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()


if __name__ == "__main__":
    main()
