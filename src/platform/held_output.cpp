#include "held_output.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// More than any library says at start-up; the rest is left out of the line.
constexpr std::size_t most_shown = 2000;

}  // namespace

HeldOutput::HeldOutput()
{
#ifdef __linux__
    std::fflush(stderr);
    held_ = memfd_create("tavro-start", MFD_CLOEXEC);
    saved_ = held_ >= 0 ? dup(STDERR_FILENO) : -1;
    if (saved_ < 0 || dup2(held_, STDERR_FILENO) < 0) {
        restore();  // nothing is held, and stderr stays as it is
    }
#endif
}

HeldOutput::~HeldOutput() { restore(); }

std::string HeldOutput::said() const
{
    std::string text;
#ifdef __linux__
    std::fflush(stderr);
    std::array<char, 512> buffer{};
    for (off_t at = 0; held_ >= 0 && text.size() < most_shown;) {
        const ssize_t got = pread(held_, buffer.data(), buffer.size(), at);
        if (got <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
        at += got;
    }
#endif
    return text;
}

std::string HeldOutput::as_reason() const
{
    std::string text = said().substr(0, most_shown);
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text.empty() ? "" : " (the libraries said: " + text + ")";
}

void HeldOutput::drop()
{
    restore();
    SDL_LogSetOutputFunction([](void* /*unused*/, int /*category*/, SDL_LogPriority /*priority*/,
                                const char* /*message*/) {},
                             nullptr);
}

void HeldOutput::restore()
{
#ifdef __linux__
    if (saved_ >= 0) {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    if (held_ >= 0) {
        close(held_);
        held_ = -1;
    }
#endif
}
