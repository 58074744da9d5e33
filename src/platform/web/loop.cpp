// The main loop in the browser, where the page owns the loop: the browser
// calls the game once per animation frame, at the display's rate, and the
// pacer runs the passes that keep the game at its rate of passes a second
// of its clock (pass_pacer.hpp): none, one, or on a slow display several,
// one after the other, each with the events and keys as they stand then;
// the frame shows the last. The clock reads the frame's own
// time, which is steady; the time the callback happens to run at varies by
// a few milliseconds from frame to frame.
#include <emscripten.h>

#include <cstddef>
#include <memory>

#include "pass_pacer.hpp"
#include "per_platform.hpp"

namespace {

// clang-format off
EM_JS(double, animation_frame_time, (), {
    const t = document.timeline ? document.timeline.currentTime : null;
    return typeof t === "number" ? t : performance.now();
});

// The game's clock of the pass about to run, in Module.passClock: the page
// gives the game the input it held one pass at a time by it (web/index.html),
// and the web tests count the game's passes by it (tests/web/browser.py).
EM_JS(void, note_pass_clock, (double ms), {
    Module["passClock"] = ms;
});
// clang-format on

// Lives from run_game until the loop ends; the page outlives both.
struct WebLoop {
    const char* name;
    Pass pass;
    PassPacer pacer;
};

// Ends the loop and what the game made, in reverse order.
void stop(WebLoop* loop)
{
    emscripten_cancel_main_loop();
    const std::unique_ptr<WebLoop> ended(loop);
}

void web_pass(void* arg)
{
    auto* loop = static_cast<WebLoop*>(arg);
    try {
        const PassPacer::Passes passes = loop->pacer.due(animation_frame_time());
        std::size_t left = passes.size();
        for (const double clock : passes) {
            note_pass_clock(clock);
            if (!loop->pass(--left == 0)) {
                stop(loop);
                return;
            }
        }
    } catch (const std::exception& failure) {
        report_failure(loop->name, failure);
        stop(loop);
    }
}

}  // namespace

int run_game(const char* name, const std::function<Pass()>& start, int rate)
{
    try {
        auto loop = std::make_unique<WebLoop>(WebLoop{name, start(), PassPacer{rate}});
        // fps 0: the browser's animation frames; run_game returns and the
        // page keeps running the loop, which owns what start() made.
        emscripten_set_main_loop_arg(web_pass, loop.release(), 0, false);
        return 0;
    } catch (const std::exception& failure) {
        report_failure(name, failure);
        return 1;
    }
}
