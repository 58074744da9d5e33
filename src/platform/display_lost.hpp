// What the game says when the display goes away under it.
#pragma once

// Under X11, from now on a lost connection to the X server ends the game with
// one line of its own on stderr and exit status 1, instead of Xlib's lines.
// Does nothing under other video drivers. Call once the window is open.
void report_a_lost_display();
