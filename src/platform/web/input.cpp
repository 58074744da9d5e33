// Input in the browser, where the page hands SDL the keyboard, the wheel and
// the pointer.
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "bounds.hpp"
#include "per_platform.hpp"

void set_input_hints()
{
    // Keys reach the game only while its canvas has the keyboard focus,
    // not wherever on the page they are typed.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
}

// Browsers report the wheel in pixels (about 100 to 120 a step, depending on
// the browser), which SDL divides by 100 and carries over between events, so
// that one step sometimes counts twice and sometimes not at all. Each wheel
// event with vertical movement is one step at least, more only for a spin
// that the browser gathered into one event, and never more than the game
// counts for one event (bounds.hpp), whatever the browser reports.
int wheel_steps(const SDL_MouseWheelEvent& wheel)
{
    const float precise_y = wheel.preciseY;
    if (precise_y == 0.0F || std::isnan(precise_y)) {
        return 0;
    }
    const float most = static_cast<float>(max_presses_per_wheel_event);
    const int steps =
        std::max(1, static_cast<int>(std::lround(std::min(std::fabs(precise_y), most))));
    return precise_y > 0.0F ? steps : -steps;
}

namespace {

// The browser hands SDL pointer positions in whole CSS pixels, which at a
// scale below 1 (a phone) are several game pixels wide, and SDL rounds them
// down once more. The page works out the game pixel under the pointer from
// the exact position of the same events and leaves it in Module.pointer;
// where it has one, that is the mouse position.
// clang-format off
EM_JS(void, page_pointer, (int* x, int* y), {
    const at = Module["pointer"];
    if (at) {
        HEAP32[x >> 2] = at[0];
        HEAP32[y >> 2] = at[1];
    }
});
// The back button's place and size, for the page (Module.backButton).
EM_JS(void, page_back_button, (int x, int y, int w, int h), {
    Module["backButton"] = [x, y, w, h];
});
// clang-format on

}  // namespace

void show_back_button(const Rect& button)
{
    page_back_button(button.x, button.y, button.w, button.h);
}

Point pointer_position(Point sdl_mouse)
{
    Point at = sdl_mouse;
    page_pointer(&at.x, &at.y);
    return at;
}
