// What the game says when the display goes away under it.
#pragma once

#include <SDL.h>

#include <string>

// "NAME=value", or "NAME unset": how the game's lines name a display.
std::string environment_entry(const char* name);

// Under X11, from now on a lost connection to the X server ends the game with
// one line of its own on stderr and exit status 1, instead of Xlib's lines.
// Does nothing under other video drivers. Call once the window is open.
void report_a_lost_display();

// Throws Failure when the window's Wayland connection has failed: the
// compositor went away. Call it before each pass takes its events and on
// every close request. SDL's Wayland driver asks the game to close when it
// finds the connection gone, as a player's close request does; and a failure
// that showing the last frame met (Mesa's present reads and writes the
// connection too) must end the game before SDL's event pump meets it, where
// libdecor then waits forever for events that can no longer be dispatched.
// Does nothing under other video drivers (X11's loss never gets this far).
void check_display(SDL_Window& window);
