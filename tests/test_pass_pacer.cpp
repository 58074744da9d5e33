// The browser loop's pace, fed the frame times of displays of every rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game.hpp"
#include "pass_pacer.hpp"

namespace {

constexpr double period_ms = 1000.0 / frame_rate;

struct Passes {
    std::vector<double> frames;       // frame time of each pass that ran
    std::vector<double> clock;        // the game's clock at each of them
    std::vector<std::size_t> counts;  // passes in each frame
};

void frame(PassPacer& pacer, Passes& run, double t)
{
    const PassPacer::Passes due = pacer.due(t);
    run.counts.push_back(due.size());
    for (const double clock : due) {
        run.frames.push_back(t);
        run.clock.push_back(clock);
    }
}

// Frames of a `hz` display from `from_ms` for `seconds`, each moved by
// `jitter(k)` ms.
template <typename Jitter>
void feed(PassPacer& pacer, Passes& run, double hz, double from_ms, double seconds, Jitter jitter)
{
    const auto count = static_cast<int>(std::lround(seconds * hz));
    for (int k = 0; k < count; ++k) {
        frame(pacer, run, from_ms + k * 1000.0 / hz + jitter(k));
    }
}

// Passes a second of the game's clock.
double rate(const std::vector<double>& clock)
{
    return (static_cast<double>(clock.size()) - 1) * 1000.0 / (clock.back() - clock.front());
}

double smallest_gap(const std::vector<double>& times)
{
    double gap = 1e9;
    for (std::size_t k = 1; k < times.size(); ++k) {
        gap = std::min(gap, times[k] - times[k - 1]);
    }
    return gap;
}

auto none = [](int) { return 0.0; };

}  // namespace

TEST(PassPacer, SixtyPassesASecondOnEveryDisplay)
{
    // Below 60 Hz a frame runs the passes that are due: two at 30 Hz, one or
    // two at 48 and 50 Hz.
    struct Display {
        double hz;
        std::size_t most;  // passes in one frame
    };
    for (const Display d : {Display{30, 2},
                            {48, 2},
                            {50, 2},
                            {60, 1},
                            {75, 1},
                            {90, 1},
                            {100, 1},
                            {120, 1},
                            {144, 1},
                            {165, 1},
                            {240, 1}}) {
        PassPacer pacer(frame_rate);
        Passes run;
        feed(pacer, run, d.hz, 1234.5, 10.0, none);
        EXPECT_NEAR(rate(run.clock), 60.0, 0.2) << d.hz << " Hz";
        EXPECT_NEAR(static_cast<double>(run.clock.size()), 600.0, 2.0) << d.hz << " Hz";
        EXPECT_GE(smallest_gap(run.clock), period_ms - 1e-9) << d.hz << " Hz";
        EXPECT_EQ(*std::max_element(run.counts.begin(), run.counts.end()), d.most) << d.hz << " Hz";
        // A pass never runs before its slot is (nearly) reached: the frame
        // that shows it is no more than a quarter period early.
        for (std::size_t k = 0; k < run.clock.size(); ++k) {
            ASSERT_LE(run.clock[k], run.frames[k] + period_ms / 4 + 1e-9) << d.hz << " Hz";
        }
    }
}

TEST(PassPacer, FrameTimesThatJitterLoseNoPass)
{
    // Displays whose frame times wander by up to 2 ms either way: as many
    // passes as the steady ones, and at 60 Hz still one in every frame.
    for (const double hz : {30.0, 60.0}) {
        PassPacer steady_pacer(frame_rate);
        Passes steady;
        feed(steady_pacer, steady, hz, 0.0, 10.0, none);
        PassPacer pacer(frame_rate);
        Passes run;
        feed(pacer, run, hz, 0.0, 10.0, [](int k) { return 2.0 * std::sin(k * 0.7); });
        EXPECT_EQ(run.clock.size(), steady.clock.size()) << hz << " Hz";
        EXPECT_GE(smallest_gap(run.clock), period_ms - 1e-9) << hz << " Hz";
        if (hz == 60.0) {
            EXPECT_EQ(std::count(run.counts.begin(), run.counts.end(), 1U), 600) << hz << " Hz";
        }
    }
}

TEST(PassPacer, ADroppedFrameIsMadeUpUpToTheBound)
{
    // A 30 Hz display that skips one frame: the next runs the four passes
    // of both, and the second ends with as many passes as ever.
    PassPacer pacer(frame_rate);
    Passes run;
    for (int k = 0; k < 30; ++k) {
        if (k != 10) {
            frame(pacer, run, k * 1000.0 / 30);
        }
    }
    EXPECT_EQ(run.counts.at(10), 4U);
    EXPECT_EQ(run.clock.size(), 59U);  // the slots from 0 to 58 periods
    EXPECT_GE(smallest_gap(run.clock), period_ms - 1e-9);
}

TEST(PassPacer, NoCatchUpAfterAStall)
{
    // Frames that come after more passes are due than one frame runs (a
    // hidden tab, a stopped machine): one pass, then the usual pace from
    // there. The bound's own case, just past it, is one of them.
    struct Stall {
        double hz;
        double gap_ms;
    };
    for (const Stall s :
         {Stall{144, 3000}, {30, 500}, {60, (PassPacer::most_per_frame + 1) * period_ms}}) {
        PassPacer pacer(frame_rate);
        Passes before;
        feed(pacer, before, s.hz, 0.0, 2.0, none);
        const double back = before.frames.back() + s.gap_ms;
        Passes after;
        feed(pacer, after, s.hz, back, 1.0, none);
        ASSERT_FALSE(after.frames.empty());
        EXPECT_EQ(after.counts.front(), 1U) << s.hz << " Hz, " << s.gap_ms << " ms";
        EXPECT_EQ(after.clock.front(), back) << "the first frame back runs a pass at its time";
        EXPECT_GE(smallest_gap(after.clock), period_ms - 1e-9);
        EXPECT_NEAR(static_cast<double>(after.clock.size()), 60.0, 1.0) << s.hz << " Hz";
    }
}
