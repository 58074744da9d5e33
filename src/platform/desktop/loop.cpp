// The main loop on the desktop: a pass, then the frame clock, until the game is over.
#include "frame_clock.hpp"
#include "per_platform.hpp"

int run_game(const char* name, const std::function<Pass()>& start, int rate)
{
    try {
        const Pass pass = start();
        FrameClock clock;
        while (pass()) {
            clock.wait(rate);
        }
        return 0;  // what start() made closes with the pass, in reverse order
    } catch (const std::exception& failure) {
        report_failure(name, failure);
        return 1;
    }
}
