#include "display_lost.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "failure.hpp"
#include "sdl_handles.hpp"

#ifdef TAVRO_HAVE_X11
// Xlib names a type Font, as the game does: Xlib is kept to this file.
#include <X11/Xlib.h>
#endif
#ifdef TAVRO_HAVE_WAYLAND
#include <SDL_syswm.h>
#include <wayland-client-core.h>
#endif

namespace {

bool driver_is(const char* name) { return video_driver_name() == name; }

#ifdef TAVRO_HAVE_X11
// Xlib ends the process when this returns, so it ends it itself; no SDL or
// X call is safe any more.
int on_display_lost(Display* /*display*/)
{
    std::fprintf(stderr, "tavro: lost the connection to the display (%s)\n",
                 environment_entry("DISPLAY").c_str());
    std::fflush(stderr);
    std::_Exit(1);
}
#endif

}  // namespace

std::string environment_entry(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(name) + "=" + value : std::string(name) + " unset";
}

void report_a_lost_display()
{
#ifdef TAVRO_HAVE_X11
    if (driver_is("x11")) {
        XSetIOErrorHandler(on_display_lost);
    }
#endif
}

void check_display([[maybe_unused]] SDL_Window& window)
{
#ifdef TAVRO_HAVE_WAYLAND
    if (!driver_is("wayland")) {
        return;
    }
    // Asked of SDL each time: SDL 3 may connect again to a compositor that
    // came back, and its old connection is gone with it.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(&window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND &&
        info.info.wl.display != nullptr && wl_display_get_error(info.info.wl.display) != 0) {
        throw Failure("lost the connection to the display (" +
                      environment_entry("WAYLAND_DISPLAY") + ")");
    }
#endif
}
