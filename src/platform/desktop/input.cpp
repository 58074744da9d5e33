// Input on the desktop: SDL's own.
#include "per_platform.hpp"

void set_input_hints() {}

int wheel_steps(const SDL_MouseWheelEvent& wheel) { return wheel.y; }

Point pointer_position(Point sdl_mouse) { return sdl_mouse; }

void show_back_button(const Rect& /*button*/) {}
