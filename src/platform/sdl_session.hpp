// SDL as the game runs it: its video, events and timer, and SDL_ttf.
#pragma once

#include "held_output.hpp"
#include "sdl_handles.hpp"

// Starts SDL (start_sdl, after the platform's input hints) and SDL_ttf, and
// ends them in reverse order on every way out. Throws Failure, with what the
// libraries printed into `held`.
class SdlSession {
public:
    explicit SdlSession(const HeldOutput& held);
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    ~SdlSession() = default;

private:
    struct Sdl {
        explicit Sdl(const HeldOutput& held);
        ~Sdl();
        Sdl(const Sdl&) = delete;
        Sdl& operator=(const Sdl&) = delete;
    };
    Sdl sdl_;
    TtfSession ttf_;
};
