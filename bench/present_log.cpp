// A preloaded shim for the play measurement: records when each frame is
// presented. It wraps SDL_UpdateWindowSurface and, after SDL's own call
// returns, notes CLOCK_MONOTONIC in nanoseconds; the notes go to the file
// named by TAVRO_PRESENT_LOG as 64-bit little-endian integers, a page at a
// time and at exit. Without that variable it only passes the call on.
//
//   LD_PRELOAD=libtavro_present_log.so TAVRO_PRESENT_LOG=FILE program
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

namespace {

using Present = int (*)(SDL_Window*);

constexpr int buffered = 512;  // 4 KiB of notes between two writes
std::int64_t notes[buffered];
int noted = 0;
int log_fd = -2;  // -2: not opened yet, -1: no log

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

void note_present()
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
    notes[noted++] = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    if (noted == buffered) {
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

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window)
{
    // Looked up on the first call (no guarded static: the shim needs no libstdc++).
    static Present real = nullptr;
    if (real == nullptr) {
        real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
    }
    if (real == nullptr) {
        return SDL_SetError("present log: no SDL_UpdateWindowSurface to wrap");
    }
    const int result = real(window);
    if (result == 0) {
        note_present();
    }
    return result;
}
