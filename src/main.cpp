// tavro: pick a cat in the forest, then walk it around the meadow.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <vector>

#include "game.hpp"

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
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
            throw Failure(std::string("cannot start SDL: ") + SDL_GetError());
        }
        if (TTF_Init() != 0) {
            SDL_Quit();
            throw Failure(std::string("cannot start font rendering: ") + TTF_GetError());
        }
    }
    ~Platform()
    {
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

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

WindowPtr open_window()
{
    require_a_display();
    WindowPtr window(SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED,
                                      SDL_WINDOWPOS_UNDEFINED, screen_width, screen_height, 0));
    if (!window) {
        throw Failure(std::string("cannot open the window: ") + SDL_GetError());
    }
    SDL_SetWindowTitle(window.get(), window_title);
    return window;
}

SDL_Surface& window_surface(SDL_Window* window)
{
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (screen == nullptr) {
        throw Failure(std::string("cannot draw into the window: ") + SDL_GetError());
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
        if (SDL_UpdateWindowSurface(window.get()) != 0) {
            throw Failure(std::string("cannot show the window: ") + SDL_GetError());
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
