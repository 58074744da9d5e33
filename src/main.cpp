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
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "display_lost.hpp"
#include "failure.hpp"
#include "frame_clock.hpp"
#include "game.hpp"
#include "held_output.hpp"
#include "picture_decoder.hpp"
#include "sdl_handles.hpp"
#include "window_icon.hpp"

#ifdef _WIN32
// For the error box only; after the game's own headers, so that its macros
// reach none of them.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// ---- platform ---------------------------------------------------------------
// Shuts SDL and its helpers down on every way out of main().
struct Platform {
    explicit Platform(const HeldOutput& held)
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
            throw Failure("cannot start SDL: " + sdl_reason() + held.as_reason());
        }
        SDL_ClearError();
        if (TTF_Init() != 0) {
            const std::string reason = sdl_reason();
            SDL_Quit();
            throw Failure("cannot start font rendering: " + reason + held.as_reason());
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

// "NAME=value", or "NAME unset".
std::string environment_entry(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(name) + "=" + value : std::string(name) + " unset";
}

// SDL falls back to drawing off screen when it reaches no display (DISPLAY
// unset or its X server gone), which would leave the game running with no
// window at all. Only a driver asked for by name may show nothing.
void require_a_display(const HeldOutput& held)
{
    const std::string driver =
        SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool invisible = driver == "offscreen" || driver == "dummy";
    if (invisible && (asked == nullptr || driver != asked)) {
        // X11 needs DISPLAY; Wayland its socket in XDG_RUNTIME_DIR.
        std::string where = environment_entry("DISPLAY");
        if (std::getenv("WAYLAND_DISPLAY") != nullptr) {
            where += ", " + environment_entry("WAYLAND_DISPLAY");
        }
        where += ", " + environment_entry("XDG_RUNTIME_DIR");
        throw Failure("cannot open the window: no display to show it on (" + where + ")" +
                      held.as_reason());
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

WindowPtr open_window(HeldOutput& held)
{
    require_a_display(held);
    SDL_ClearError();
    WindowPtr window(SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED,
                                      SDL_WINDOWPOS_UNDEFINED, screen_width, screen_height, 0));
    if (!window) {
        throw Failure("cannot open the window: " + sdl_reason() + held.as_reason());
    }
    held.pass_on();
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
    HeldOutput held;  // until the window is open
    Platform platform{held};
    WindowPtr window = open_window(held);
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

#ifdef _WIN32
std::wstring utf16(const char* text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(size, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

// A program started from Explorer has no stderr at all: nobody would read
// the line there.
bool stderr_is_read()
{
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    return err != nullptr && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN;
}
#endif

void report(const std::exception& failure)
{
    std::fprintf(stderr, "tavro: %s\n", failure.what());
#ifdef _WIN32
    if (!stderr_is_read()) {
        MessageBoxW(nullptr, utf16(failure.what()).c_str(), utf16(window_title).c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
#endif
}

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
// In the browser the page owns the loop: one pass per animation frame, which
// the browser paces by the display, with the frame clock still keeping
// passes at least 1000 / frame_rate ms apart. The clock reads the frame's own
// time, which is steady; the time the callback happens to run at varies by a
// few milliseconds from frame to frame.
// clang-format off
EM_JS(double, animation_frame_time, (), {
    const t = document.timeline ? document.timeline.currentTime : null;
    return typeof t === "number" ? t : performance.now();
});
// clang-format on

// Lives from main() until the loop ends; the page outlives both.
std::unique_ptr<Session> web_session;

void stop_web_loop()
{
    emscripten_cancel_main_loop();
    web_session.reset();  // state, window and platform close in that order
}

void web_pass(void* /*unused*/)
{
    try {
        if (web_session->clock.due(animation_frame_time(), frame_rate) &&
            !run_one_pass(*web_session)) {
            stop_web_loop();
        }
    } catch (const std::exception& failure) {
        report(failure);
        stop_web_loop();
    }
}

int run()
{
    web_session = std::make_unique<Session>();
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
