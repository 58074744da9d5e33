// tavro: pick a cat in the forest, then walk it around the meadow.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <vector>

#include "display_lost.hpp"
#include "failure.hpp"
#include "game.hpp"
#include "picture_decoder.hpp"
#include "sdl_handles.hpp"
#include "window_icon.hpp"

namespace {

// ---- constants --------------------------------------------------------------
constexpr const char* window_title = "tavro";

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

// Passes at least 1000 / rate ms apart; a slow pass is never made up for.
class FrameClock {
public:
    FrameClock() : last_(SDL_GetTicks64()) {}
    void wait(int rate)
    {
        const Uint64 period = static_cast<Uint64>(1000 / rate);
        const Uint64 elapsed = SDL_GetTicks64() - last_;
        if (elapsed < period) {
            SDL_Delay(static_cast<Uint32>(period - elapsed));
        }
        last_ = SDL_GetTicks64();
    }

private:
    Uint64 last_;
};

// One batch: pump once, then take everything that is queued.
std::vector<SDL_Event> take_events()
{
    std::vector<SDL_Event> batch;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        batch.push_back(event);
    }
    return batch;
}

int run()
{
    // ---- initialisation -------------------------------------------------------
    const Platform platform;
    const WindowPtr window = open_window();
    FrameClock clock;
    GameState state = start_up(window_surface(window.get()).format->format);
    std::mt19937 random{std::random_device{}()};

    // ---- main loop ------------------------------------------------------------
    for (;;) {
        const std::vector<SDL_Event> events = take_events();
        Point mouse;
        SDL_GetMouseState(&mouse.x, &mouse.y);
        const KeySnapshot pressed = KeySnapshot::from_keyboard_state(SDL_GetKeyboardState(nullptr));

        // ---- update and draw --------------------------------------------------
        if (run_pass(state, events, mouse, pressed, random, window_surface(window.get())) ==
            PassEnd::close_requested) {
            return 0;  // shutdown: state, window and platform close in that order
        }
        SDL_ClearError();
        if (SDL_UpdateWindowSurface(window.get()) != 0) {
            throw Failure("cannot show the window: " + sdl_reason());
        }
        clock.wait(frame_rate);
    }
}

}  // namespace

int main(int /*argc*/, char* /*argv*/[])
{
    try {
        return run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tavro: %s\n", failure.what());
        return 1;
    }
}
