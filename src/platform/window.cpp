#include "window.hpp"

#include <cstdlib>
#include <string>

#include "display_lost.hpp"
#include "failure.hpp"

namespace {

// The failure of a game that reaches no display; `reason` is SDL's, if any.
Failure no_display(const HeldOutput& held, const std::string& reason = "")
{
    // X11 needs DISPLAY; Wayland its socket in XDG_RUNTIME_DIR.
    std::string where = environment_entry("DISPLAY");
    if (std::getenv("WAYLAND_DISPLAY") != nullptr) {
        where += ", " + environment_entry("WAYLAND_DISPLAY");
    }
    where += ", " + environment_entry("XDG_RUNTIME_DIR");
    return Failure("cannot open the window: no display to show it on (" + where + ")" +
                   (reason.empty() ? "" : ": " + reason) + held.as_reason());
}

// SDL 2 falls back to drawing off screen when it reaches no display (DISPLAY
// unset or its X server gone), which would leave the game running with no
// window at all. Only a driver asked for by name may show nothing.
void require_a_display(const HeldOutput& held)
{
    const std::string driver = video_driver_name();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool invisible = driver == "offscreen" || driver == "dummy";
    if (invisible && (asked == nullptr || driver != asked)) {
        throw no_display(held);
    }
}

}  // namespace

void start_sdl(const HeldOutput& held)
{
    // The game draws into the window's surface itself. Without this SDL
    // backs that surface with an OpenGL texture, which on software GL
    // (llvmpipe, common in VMs and remote desktops) costs a core and
    // ~100 MB just to show each frame; the plain X11 framebuffer does not.
    // A driver without a framebuffer of its own then gives no window surface
    // at all, and Screen shows the game through SDL's renderer instead.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_ClearError();
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        throw Failure("cannot start SDL: " + sdl_reason() + held.as_reason());
    }
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // SDL 3 (and so sdl2-compat) has no fallback: no driver of its own
        // choice starting is no display reached.
        const std::string reason = sdl_reason();
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        const Failure failure =
            asked == nullptr ? no_display(held, reason)
                             : Failure("cannot start SDL's video on the " + std::string(asked) +
                                       " video driver: " + reason + held.as_reason());
        SDL_Quit();
        throw failure;
    }
}

WindowPtr open_window(const char* title, int width, int height, const HeldOutput& held)
{
    require_a_display(held);
    SDL_ClearError();
    WindowPtr window(SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      width, height, 0));
    if (!window) {
        throw Failure("cannot open the window on the " + video_driver_name() +
                      " video driver: " + sdl_reason() + held.as_reason());
    }
    report_a_lost_display();
    // The game reads held keys, never text: without this SDL runs every key
    // press through the input method (XIM under X11) to make text of it.
    SDL_StopTextInput();
    return window;
}
