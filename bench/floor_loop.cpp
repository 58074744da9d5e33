// The floor for the play measurement (scripts/measure-play.sh): the least a
// program can do to show the game's window at the game's frame rate. Same
// window (size, SDL hints, SDL subsystems), same event batch, same frame
// clock as src/main.cpp; each pass copies one frame prepared at start-up into
// the window surface and presents it. The game's cost over this loop is what
// its own work adds. Ends with status 0 on the close request (SIGTERM).
//
//   tavro_floor        (needs a display; the window is titled "tavro floor")
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "frame_clock.hpp"  // the game's own clock
#include "game.hpp"         // frame_rate, screen_width, screen_height

namespace {

// The game's frame clock: passes at least 1000 / rate ms apart, the wait
// being the period less the pass's own time; a slow pass is never made up for.
// A full frame in the window's layout: a colour ramp, so that nothing of it
// is black and a screenshot tells it from a new window.
SDL_Surface* prepared_frame(Uint32 format)
{
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, format);
    if (frame == nullptr) {
        return nullptr;
    }
    for (int y = 0; y < frame->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(frame->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * frame->pitch);
        for (int x = 0; x < frame->w; ++x) {
            row[x] = SDL_MapRGB(frame->format, static_cast<Uint8>(64 + x * 191 / frame->w),
                                static_cast<Uint8>(64 + y * 191 / frame->h), 160);
        }
    }
    return frame;
}

// The game's fast path for an opaque full-screen picture: one memcpy when
// both pitches are the row size, else one per row.
void copy_frame(const SDL_Surface& from, SDL_Surface& to)
{
    const std::size_t row = static_cast<std::size_t>(from.w) * 4;
    const auto* src = static_cast<const Uint8*>(from.pixels);
    auto* dst = static_cast<Uint8*>(to.pixels);
    if (static_cast<std::size_t>(from.pitch) == row && static_cast<std::size_t>(to.pitch) == row) {
        std::memcpy(dst, src, row * static_cast<std::size_t>(from.h));
        return;
    }
    for (int y = 0; y < from.h; ++y) {
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * to.pitch,
                    src + static_cast<std::ptrdiff_t>(y) * from.pitch, row);
    }
}

int fail(const char* what)
{
    std::fprintf(stderr, "tavro_floor: %s: %s\n", what, SDL_GetError());
    return 1;
}

// One batch: pump once, then take everything that is queued. True on the
// close request.
bool close_requested()
{
    SDL_PumpEvents();
    SDL_Event event;
    bool quit = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        quit = quit || event.type == SDL_QUIT;
    }
    return quit;
}

int run()
{
    SDL_Window* window = SDL_CreateWindow("tavro floor", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, screen_width, screen_height, 0);
    if (window == nullptr) {
        return fail("cannot open the window");
    }
    SDL_StopTextInput();  // as the game does: held keys only, no text
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    SDL_Surface* frame = screen != nullptr ? prepared_frame(screen->format->format) : nullptr;
    if (frame == nullptr || screen->w != frame->w || screen->h != frame->h ||
        screen->format->BytesPerPixel != 4) {
        SDL_DestroyWindow(window);
        return fail("cannot prepare the frame");
    }
    FrameClock clock;
    int status = 0;
    while (!close_requested()) {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        (void)SDL_GetKeyboardState(nullptr);
        screen = SDL_GetWindowSurface(window);
        if (screen == nullptr) {
            status = fail("cannot draw into the window");
            break;
        }
        copy_frame(*frame, *screen);
        if (SDL_UpdateWindowSurface(window) != 0) {
            status = fail("cannot show the window");
            break;
        }
        clock.wait(frame_rate);
    }
    SDL_FreeSurface(frame);
    SDL_DestroyWindow(window);
    return status;
}

}  // namespace

int main(int /*argc*/, char* /*argv*/[])
{
    // As the game does (src/main.cpp): the plain X11 framebuffer, not OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        return fail("cannot start SDL");
    }
    const int status = run();
    SDL_Quit();
    return status;
}
