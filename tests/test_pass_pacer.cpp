// The browser loop's pace, fed the frame times of displays of every rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game.hpp"
#include "pass_pacer.hpp"

namespace {

struct Passes {
    std::vector<double> frames;  // frame times of the passes that ran
    std::vector<double> clock;   // the pacer's clock at each of them
};

// Frames of a `hz` display from `from_ms` for `seconds`, each moved by
// `jitter(k)` ms.
template <typename Jitter>
void feed(PassPacer& pacer, Passes& run, double hz, double from_ms, double seconds, Jitter jitter)
{
    const auto count = static_cast<int>(std::lround(seconds * hz));
    for (int k = 0; k < count; ++k) {
        const double t = from_ms + k * 1000.0 / hz + jitter(k);
        if (pacer.due(t)) {
            run.frames.push_back(t);
            run.clock.push_back(pacer.clock_ms());
        }
    }
}

double rate(const std::vector<double>& times)
{
    return (static_cast<double>(times.size()) - 1) * 1000.0 / (times.back() - times.front());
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
    for (const double hz : {60.0, 75.0, 90.0, 100.0, 120.0, 144.0, 165.0, 240.0}) {
        PassPacer pacer(frame_rate);
        Passes run;
        feed(pacer, run, hz, 1234.5, 10.0, none);
        EXPECT_NEAR(rate(run.frames), 60.0, 0.2) << hz << " Hz";
        EXPECT_GE(smallest_gap(run.clock), 1000.0 / frame_rate - 1e-9) << hz << " Hz";
    }
}

TEST(PassPacer, FrameTimesThatJitterLoseNoPass)
{
    // A 60 Hz display whose frame times wander by up to 2 ms either way:
    // still one pass in every frame.
    PassPacer pacer(frame_rate);
    Passes run;
    feed(pacer, run, 60.0, 0.0, 10.0, [](int k) { return 2.0 * std::sin(k * 0.7); });
    EXPECT_EQ(run.frames.size(), 600U);
}

TEST(PassPacer, SlowDisplaysRunOnePassAFrameAtMost)
{
    for (const double hz : {30.0, 50.0}) {
        PassPacer pacer(frame_rate);
        Passes run;
        feed(pacer, run, hz, 0.0, 10.0, none);
        EXPECT_EQ(run.frames.size(), static_cast<std::size_t>(hz * 10)) << hz << " Hz";
        EXPECT_GE(smallest_gap(run.clock), 1000.0 / frame_rate - 1e-9) << hz << " Hz";
    }
}

TEST(PassPacer, NoCatchUpAfterAPause)
{
    // 144 Hz frames, then none for 3 s (a hidden tab), then frames again.
    PassPacer pacer(frame_rate);
    Passes before;
    feed(pacer, before, 144.0, 0.0, 2.0, none);
    Passes after;
    const double back = 5000.0;
    feed(pacer, after, 144.0, back, 1.0, none);
    ASSERT_FALSE(after.frames.empty());
    EXPECT_EQ(after.frames.front(), back) << "the first frame back runs a pass";
    // Then the usual pace from there: no pass sooner than a period later.
    EXPECT_GE(after.clock[1] - after.clock[0], 1000.0 / frame_rate - 1e-9);
    EXPECT_GE(after.frames[1] - back, 1000.0 / frame_rate * 0.75);
    EXPECT_NEAR(static_cast<double>(after.frames.size()), 60.0, 1.0);
}
