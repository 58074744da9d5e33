// A preloaded shim for the play measurement: records when each pass starts
// and each frame is presented. It wraps SDL_PumpEvents, which the game and
// the floor call once at the start of every pass, and the two ways they
// present: SDL_UpdateWindowSurface and SDL_UpdateWindowSurfaceRects where the
// window has a framebuffer, SDL_UpdateTexture and SDL_RenderPresent where it
// is shown through SDL's renderer. It notes after SDL's own call returns
// CLOCK_MONOTONIC in nanoseconds and what happened: -1 for a pass, else the
// number of pixels presented (through the renderer: those copied into
// textures since the last present). The notes go to the file named by
// TAVRO_PRESENT_LOG as pairs of 64-bit little-endian integers, a page at a
// time and at exit. Without that variable it only passes the calls on.
//
//   LD_PRELOAD=libtavro_present_log.so TAVRO_PRESENT_LOG=FILE program
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

namespace {

constexpr int buffered = 256;  // 4 KiB of notes between two writes
std::int64_t notes[buffered][2];
int noted = 0;
int log_fd = -2;  // -2: not opened yet, -1: no log
constexpr std::int64_t pass_started = -1;

void flush()
{
    const auto* at = reinterpret_cast<const char*>(notes);
    std::size_t left = sizeof(notes[0]) * static_cast<std::size_t>(noted);
    while (left > 0 && log_fd >= 0) {
        const ssize_t wrote = write(log_fd, at, left);
        if (wrote <= 0) {
            break;
        }
        at += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    noted = 0;
}

void note(std::int64_t what)
{
    if (log_fd == -2) {
        const char* path = getenv("TAVRO_PRESENT_LOG");
        log_fd = path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (log_fd < 0) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    notes[noted][0] = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    notes[noted][1] = what;
    if (++noted == buffered) {
        flush();
    }
}

__attribute__((destructor)) void at_exit()
{
    flush();
    if (log_fd >= 0) {
        close(log_fd);
    }
}

// SDL's own function of that name (no guarded static: the shim needs no libstdc++).
template <typename Function>
Function real(Function& found, const char* name)
{
    if (found == nullptr) {
        found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    }
    return found;
}

using Pump = void (*)();
using Present = int (*)(SDL_Window*);
using PresentRects = int (*)(SDL_Window*, const SDL_Rect*, int);
using UpdateTexture = int (*)(SDL_Texture*, const SDL_Rect*, const void*, int);
using RenderPresent = void (*)(SDL_Renderer*);
Pump pump = nullptr;
Present present = nullptr;
PresentRects present_rects = nullptr;
UpdateTexture update_texture = nullptr;
RenderPresent render_present = nullptr;
std::int64_t copied = 0;  // pixels copied into textures since the last present

}  // namespace

extern "C" void SDL_PumpEvents()
{
    if (real(pump, "SDL_PumpEvents") != nullptr) {
        note(pass_started);
        pump();
    }
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window)
{
    if (real(present, "SDL_UpdateWindowSurface") == nullptr) {
        return SDL_SetError("present log: no SDL_UpdateWindowSurface to wrap");
    }
    const int result = present(window);
    if (result == 0) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        note(std::int64_t{w} * h);
    }
    return result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count)
{
    if (real(present_rects, "SDL_UpdateWindowSurfaceRects") == nullptr) {
        return SDL_SetError("present log: no SDL_UpdateWindowSurfaceRects to wrap");
    }
    const int result = present_rects(window, rects, count);
    if (result == 0) {
        std::int64_t pixels = 0;
        for (int k = 0; k < count; ++k) {
            pixels += std::int64_t{rects[k].w} * rects[k].h;
        }
        note(pixels);
    }
    return result;
}

extern "C" int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels,
                                 int pitch)
{
    if (real(update_texture, "SDL_UpdateTexture") == nullptr) {
        return SDL_SetError("present log: no SDL_UpdateTexture to wrap");
    }
    const int result = update_texture(texture, rect, pixels, pitch);
    if (result == 0) {
        int w = 0;
        int h = 0;
        if (rect != nullptr) {
            w = rect->w;
            h = rect->h;
        } else {
            SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        }
        copied += std::int64_t{w} * h;
    }
    return result;
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer)
{
    if (real(render_present, "SDL_RenderPresent") != nullptr) {
        render_present(renderer);
        note(copied);
        copied = 0;
    }
}
