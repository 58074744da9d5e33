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

#ifdef __EMSCRIPTEN__
    // For a loop woken by the display: whether a pass may run at `now_ms`,
    // at least 1000 / rate ms after the last one that ran.
    bool due(double now_ms, int rate)
    {
        const double period = static_cast<double>(1000 / rate);
        if (passed_ && now_ms - last_ms_ < period) {
            return false;
        }
        passed_ = true;
        last_ms_ = now_ms;
        return true;
    }
#endif

private:
    Uint64 last_;
#ifdef __EMSCRIPTEN__
    bool passed_ = false;
    double last_ms_ = 0.0;
#endif
};
