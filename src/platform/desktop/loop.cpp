// The main loop on the desktop: a pass, then the frame clock, until the game is over.
#include "frame_clock.hpp"
#include "per_platform.hpp"
#include "process.hpp"

int run_game(const char* name, const std::function<Pass()>& start, int rate)
{
    prepare_process();
    try {
        const Pass pass = start();
        FrameClock clock;
        while (pass(true)) {
            clock.wait(rate);
        }
        return 0;  // what start() made closes with the pass, in reverse order
    } catch (const Stopped&) {
        return 0;  // SIGTERM or SIGINT in start-up or a cat choice: as a close request
    } catch (const std::exception& failure) {
        report_failure(name, failure);
        return 1;
    }
}
