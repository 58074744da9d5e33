#include "display_lost.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef TAVRO_HAVE_X11
// Xlib names a type Font, as the game does: Xlib is kept to this file.
#include <X11/Xlib.h>

namespace {

// Xlib ends the process when this returns, so it ends it itself; no SDL or
// X call is safe any more.
int on_display_lost(Display* /*display*/)
{
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "tavro: lost the connection to the display (DISPLAY=%s)\n",
                 name != nullptr ? name : "unset");
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace
#endif

void report_a_lost_display()
{
#ifdef TAVRO_HAVE_X11
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "x11") {
        XSetIOErrorHandler(on_display_lost);
    }
#endif
}
