#include "window.hpp"

#include <cstdlib>
#include <string>

#include "display_lost.hpp"
#include "failure.hpp"

namespace {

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

}  // namespace

void start_sdl()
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
}

WindowPtr open_window(const char* title, int width, int height)
{
    require_a_display();
    SDL_ClearError();
    WindowPtr window(SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      width, height, 0));
    if (!window) {
        throw Failure("cannot open the window: " + sdl_reason());
    }
    report_a_lost_display();
    // The game reads held keys, never text: without this SDL runs every key
    // press through the input method (XIM under X11) to make text of it.
    SDL_StopTextInput();
    return window;
}

SDL_Surface& window_surface(SDL_Window& window)
{
    SDL_ClearError();
    SDL_Surface* screen = SDL_GetWindowSurface(&window);
    if (screen == nullptr) {
        throw Failure("cannot draw into the window: " + sdl_reason());
    }
    return *screen;
}
