// The frame clock: passes of the main loop at least 1000 / rate ms apart.
#pragma once

#include <SDL.h>

// Passes at least 1000 / rate ms apart; a slow pass is never made up for.
class FrameClock {
public:
    FrameClock() : last_(SDL_GetTicks64()) {}
    void wait(int rate)
    {
        const Uint64 period = static_cast<Uint64>(1000 / rate);
        const Uint64 elapsed = SDL_GetTicks64() - last_;
        if (elapsed < period) {
            SDL_Delay(static_cast<Uint32>(period - elapsed));
        }
        last_ = SDL_GetTicks64();
    }

private:
    Uint64 last_;
};
