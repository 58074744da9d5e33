// The floor for the play measurement (scripts/measure-play.sh): the least a
// program can do to show the game's window at the game's frame rate. The
// game's own set-up of SDL and the window (src/platform/window.hpp) and its
// way of showing it (Screen, src/platform/present.hpp: the window's
// framebuffer, or SDL's renderer where the driver has none), the same event
// batch, the same frame clock; each pass copies one frame prepared at
// start-up into the surface and presents all of it. The game's cost over
// this loop is what its own work adds. Ends with status 0 on the close
// request (SIGTERM).
//
//   tavro_floor        (needs a display; the window is titled "tavro floor")
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "failure.hpp"
#include "frame_clock.hpp"  // the game's own clock
#include "game.hpp"         // frame_rate, screen_width, screen_height
#include "held_output.hpp"
#include "present.hpp"
#include "sdl_handles.hpp"
#include "window.hpp"

namespace {

// A full frame in the window's layout: a colour ramp, so that nothing of it
// is black and a screenshot tells it from a new window.
SurfacePtr prepared_frame(Uint32 format)
{
    SurfacePtr frame =
        made(SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, format),
             "cannot prepare the frame");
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

// SDL_Quit on every way out of run().
struct Sdl {
    explicit Sdl(const HeldOutput& held) { start_sdl(held); }
    ~Sdl() { SDL_Quit(); }
    Sdl(const Sdl&) = delete;
    Sdl& operator=(const Sdl&) = delete;
};

void run()
{
    HeldOutput held;  // until the window can be drawn into, as in the game
    const Sdl sdl{held};
    const WindowPtr window = open_window("tavro floor", screen_width, screen_height, held);
    Screen screen{*window, held};
    const SDL_Surface& surface = screen.surface();
    const SurfacePtr frame = prepared_frame(surface.format->format);
    if (surface.w != frame->w || surface.h != frame->h || surface.format->BytesPerPixel != 4) {
        throw Failure("cannot prepare the frame: the window's surface is not 32-bit RGB");
    }
    const SDL_Rect whole{0, 0, frame->w, frame->h};
    FrameClock clock;
    while (!close_requested()) {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        (void)SDL_GetKeyboardState(nullptr);
        copy_frame(*frame, screen.surface());
        screen.present({&whole, 1});
        clock.wait(frame_rate);
    }
}

}  // namespace

int main(int /*argc*/, char* /*argv*/[])
{
    try {
        run();
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tavro_floor: %s\n", failure.what());
        return 1;
    }
}
