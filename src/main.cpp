// tavro: pick a cat in the forest, then walk it around the meadow.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "pass_pacer.hpp"
#endif

#include "display_lost.hpp"
#include "failure.hpp"
#include "frame_clock.hpp"
#include "game.hpp"
#include "picture_decoder.hpp"
#include "sdl_handles.hpp"
#include "window_icon.hpp"

namespace {

// ---- platform ---------------------------------------------------------------
// Shuts SDL and its helpers down on every way out of main().
struct Platform {
    Platform()
    {
        // The game draws into the window's surface itself. Without this SDL
        // backs that surface with an OpenGL texture, which on software GL
        // (llvmpipe, common in VMs and remote desktops) costs a core and
        // ~100 MB just to show each frame; the plain X11 framebuffer does not.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#ifdef __EMSCRIPTEN__
        // Keys reach the game only while its canvas has the keyboard focus,
        // not wherever on the page they are typed.
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
#endif
        SDL_ClearError();
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
            throw Failure("cannot start SDL: " + sdl_reason());
        }
        SDL_ClearError();
        if (TTF_Init() != 0) {
            const std::string reason = sdl_reason();
            SDL_Quit();
            throw Failure("cannot start font rendering: " + reason);
        }
    }
    ~Platform()
    {
        TTF_Quit();
        SDL_Quit();
    }
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
};

// SDL falls back to drawing off screen when it reaches no display (DISPLAY
// unset or its X server gone), which would leave the game running with no
// window at all. Only a driver asked for by name may show nothing.
void require_a_display()
{
    const std::string driver =
        SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool invisible = driver == "offscreen" || driver == "dummy";
    if (invisible && (asked == nullptr || driver != asked)) {
        const char* display = std::getenv("DISPLAY");
        throw Failure("cannot open the window: no display to show it on (DISPLAY=" +
                      std::string(display != nullptr ? display : "unset") + ")");
    }
}

// The cat of the launcher icon, built into the game.
void set_window_icon(SDL_Window* window)
{
    const DecodedPicture icon =
        decode_picture(window_icon_png, "the built-in window icon",
                       {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888});
    SDL_SetWindowIcon(window, icon.surface.get());
}

WindowPtr open_window()
{
    require_a_display();
    SDL_ClearError();
    WindowPtr window(SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED,
                                      SDL_WINDOWPOS_UNDEFINED, screen_width, screen_height, 0));
    if (!window) {
        throw Failure("cannot open the window: " + sdl_reason());
    }
    report_a_lost_display();
    SDL_SetWindowTitle(window.get(), window_title);
    set_window_icon(window.get());
    // The game reads held keys, never text: without this SDL runs every key
    // press through the input method (XIM under X11) to make text of it.
    SDL_StopTextInput();
    return window;
}

SDL_Surface& window_surface(SDL_Window* window)
{
    SDL_ClearError();
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (screen == nullptr) {
        throw Failure("cannot draw into the window: " + sdl_reason());
    }
    return *screen;
}

#ifdef __EMSCRIPTEN__
// Browsers report the wheel in pixels (about 100 to 120 a step, depending on
// the browser), which SDL divides by 100 and carries over between events, so
// that one step sometimes counts twice and sometimes not at all. Each wheel
// event with vertical movement is one step at least, more only for a spin
// that the browser gathered into one event.
int wheel_steps(float precise_y)
{
    if (precise_y == 0.0F) {
        return 0;
    }
    const int steps = std::max(1, static_cast<int>(std::lround(std::fabs(precise_y))));
    return precise_y > 0.0F ? steps : -steps;
}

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
// clang-format on
#endif

// One batch: pump once, then take everything that is queued.
std::vector<SDL_Event> take_events()
{
    std::vector<SDL_Event> batch;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
#ifdef __EMSCRIPTEN__
        if (event.type == SDL_MOUSEWHEEL) {
            event.wheel.y = wheel_steps(event.wheel.preciseY);
        }
#endif
        batch.push_back(event);
    }
    return batch;
}

// Everything the main loop works on, opened in this order and closed in
// reverse: state, window, platform.
struct Session {
    Platform platform;
    WindowPtr window = open_window();
    FrameClock clock;
    GameState state = start_up(window_surface(window.get()).format->format);
    std::mt19937 random{std::random_device{}()};
};

// One pass of the main loop without the clock: the event batch, the active
// screen, and showing the frame. False once the player asked to close.
bool run_one_pass(Session& session)
{
    const std::vector<SDL_Event> events = take_events();
    Point mouse;
    SDL_GetMouseState(&mouse.x, &mouse.y);
#ifdef __EMSCRIPTEN__
    page_pointer(&mouse.x, &mouse.y);
#endif
    const KeySnapshot pressed = KeySnapshot::from_keyboard_state(SDL_GetKeyboardState(nullptr));

    // ---- update and draw --------------------------------------------------------
    if (run_pass(session.state, events, mouse, pressed, session.random,
                 window_surface(session.window.get())) == PassEnd::close_requested) {
        return false;
    }
    SDL_ClearError();
    if (SDL_UpdateWindowSurface(session.window.get()) != 0) {
        throw Failure("cannot show the window: " + sdl_reason());
    }
    return true;
}

void report(const std::exception& failure) { std::fprintf(stderr, "tavro: %s\n", failure.what()); }

#ifndef __EMSCRIPTEN__
int run()
{
    // ---- initialisation -------------------------------------------------------
    Session session;

    // ---- main loop ------------------------------------------------------------
    while (run_one_pass(session)) {
        session.clock.wait(frame_rate);
    }
    return 0;  // shutdown: state, window and platform close in that order
}
#else
// In the browser the page owns the loop: the browser calls web_pass once per
// animation frame, at the display's rate, and the pacer runs a pass in the
// frames that keep the game at frame_rate passes a second of its clock
// (pass_pacer.hpp). The clock reads the frame's own time, which is steady;
// the time the callback happens to run at varies by a few milliseconds from
// frame to frame.
// clang-format off
EM_JS(double, animation_frame_time, (), {
    const t = document.timeline ? document.timeline.currentTime : null;
    return typeof t === "number" ? t : performance.now();
});
// The game's clock of the pass being shown, for the page and whoever
// measures it.
EM_JS(void, show_pass_clock, (double ms), {
    Module["passClock"] = ms;
});
// clang-format on

struct WebLoop {
    Session session;
    PassPacer pacer{frame_rate};
};

// Lives from main() until the loop ends; the page outlives both.
std::unique_ptr<WebLoop> web_loop;

void stop_web_loop()
{
    emscripten_cancel_main_loop();
    web_loop.reset();  // state, window and platform close in that order
}

void web_pass(void* /*unused*/)
{
    try {
        if (!web_loop->pacer.due(animation_frame_time())) {
            return;
        }
        show_pass_clock(web_loop->pacer.clock_ms());
        if (!run_one_pass(web_loop->session)) {
            stop_web_loop();
        }
    } catch (const std::exception& failure) {
        report(failure);
        stop_web_loop();
    }
}

int run()
{
    web_loop = std::make_unique<WebLoop>();
    // fps 0: the browser's animation frames; main() returns and the page
    // keeps running the loop.
    emscripten_set_main_loop_arg(web_pass, nullptr, 0, false);
    return 0;
}
#endif

}  // namespace

int main(int /*argc*/, char* /*argv*/[])
{
    try {
        return run();
    } catch (const std::exception& failure) {
        report(failure);
        return 1;
    }
}
