#include "process.hpp"

#include <SDL.h>

#include <csignal>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// What the signal handler sets and everything else only reads: the one
// thing a handler may safely touch is a variable of this type, so it lives
// for the whole process like SDL's own.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int signal) { stop_signal = signal; }

// A closed standard stream opened again on the null device (a file the game
// opened next would otherwise take its number). Windows' C library has no
// such numbers for a program without a console.
void keep_open(int fd, int flags)
{
#ifndef _WIN32
    if (fcntl(fd, F_GETFD) == -1) {
        const int opened = open("/dev/null", flags);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
#else
    (void)fd;
    (void)flags;
#endif
}

}  // namespace

void prepare_process()
{
#ifndef _WIN32
    keep_open(STDIN_FILENO, O_RDONLY);
    keep_open(STDOUT_FILENO, O_WRONLY);
    keep_open(STDERR_FILENO, O_WRONLY);
#endif
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGINT, on_stop_signal);
}

bool stop_requested() { return stop_signal != 0; }
