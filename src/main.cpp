// tavro: pick a cat in the forest, then walk it around the meadow.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "pass_pacer.hpp"
#endif

#include "display_lost.hpp"
#include "failure.hpp"
#include "frame_clock.hpp"
#include "game.hpp"
#include "held_output.hpp"
#include "picture_decoder.hpp"
#include "present.hpp"
#include "renderer.hpp"
#include "sdl_handles.hpp"
#include "window.hpp"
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
#ifdef __EMSCRIPTEN__
        // Keys reach the game only while its canvas has the keyboard focus,
        // not wherever on the page they are typed.
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
#endif
        start_sdl(held);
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

// The cat of the launcher icon, built into the game.
void set_window_icon(SDL_Window& window)
{
    PictureBudget budget(picture_budget_bytes);  // of its own: it is ours, and small
    const DecodedPicture icon =
        decode_picture(window_icon_png, "the built-in window icon",
                       {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888}, budget);
    SDL_SetWindowIcon(&window, icon.surface.get());
}

WindowPtr open_game_window(const HeldOutput& held)
{
    WindowPtr window = open_window(window_title, screen_width, screen_height, held);
    SDL_SetWindowTitle(window.get(), window_title);
    set_window_icon(*window);
    return window;
}

// Which keypad keys SDL's keyboard state holds. Scancodes name the physical
// keys, so NumLock makes no difference.
KeySnapshot held_keypad_keys(const Uint8* keyboard)
{
    static constexpr std::array<SDL_Scancode, 9> scancodes{
        SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3,
        SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6,
        SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9};
    KeySnapshot keys;
    for (std::size_t i = 0; i < scancodes.size(); ++i) {
        keys.keypad.at(i + 1) = keyboard[scancodes.at(i)] != 0;
    }
    return keys;
}

// Uniform whole numbers in a range, from a generator seeded afresh each run.
RandomSource fresh_random_source()
{
    return [engine = std::mt19937{std::random_device{}()}](int low, int high) mutable {
        return std::uniform_int_distribution<int>(low, high)(engine);
    };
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
    HeldOutput held;  // until the window can be drawn into
    Platform platform{held};
    WindowPtr window = open_game_window(held);
    Screen screen{*window, held};
    FrameClock clock;
    GameState state = start_up(screen.surface().format->format);
    RandomSource random = fresh_random_source();
    Renderer renderer;
};

// Draws the frame where it changed and shows those areas.
void show(Session& session, const Scene& scene)
{
    const std::vector<Rect> changed = session.renderer.draw(scene, session.screen.surface());
    std::vector<SDL_Rect> areas;
    areas.reserve(changed.size());
    for (const Rect& r : changed) {
        areas.push_back({r.x, r.y, r.w, r.h});
    }
    session.screen.present(areas);
}

// One pass of the main loop without the clock: the event batch, the active
// screen, and showing its frame. False once the player asked to close.
bool run_one_pass(Session& session)
{
    const std::vector<SDL_Event> events = take_events();
    if (std::any_of(events.begin(), events.end(),
                    [](const SDL_Event& event) { return event.type == SDL_QUIT; })) {
        check_display_on_close(*session.window);
    }
    if (std::any_of(events.begin(), events.end(), lost_what_it_showed)) {
        session.renderer.redraw_whole();
    }
    Point mouse;
    SDL_GetMouseState(&mouse.x, &mouse.y);
#ifdef __EMSCRIPTEN__
    page_pointer(&mouse.x, &mouse.y);
#endif
    const KeySnapshot pressed = held_keypad_keys(SDL_GetKeyboardState(nullptr));

    // ---- update and draw --------------------------------------------------------
    const std::optional<Scene> scene =
        run_pass(session.state, events, mouse, pressed, session.random);
    if (!scene) {
        return false;
    }
    show(session, *scene);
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
