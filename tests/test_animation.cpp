#include <gtest/gtest.h>

#include "play_fixture.hpp"

using namespace fixture;

namespace {

using Timeline = std::vector<Stretch>;

const Timeline sit_down_from_zero{{"sit 0", 9},  {"sit 1", 10}, {"sit 2", 10},
                                  {"sit 3", 10}, {"sit 4", 10}, {"sit 5", 11}};

Timeline joined(std::initializer_list<Timeline> parts)
{
    Timeline all;
    for (const Timeline& part : parts) {
        for (const Stretch& r : part) {
            for (int n = 0; n < r.passes; ++n) {
                add(all, r.shown);
            }
        }
    }
    return all;
}

// A cat that has sat down completely (its count at 55).
Stepper seated()
{
    Stepper s;
    s.timeline(100);
    return s;
}

}  // namespace

TEST(Animation, FirstScreenWalksOnceOnTheSpotThenSits)
{
    Stepper s;
    const Rect start = s.state.cat_rect;
    EXPECT_EQ(s.timeline(100), joined({{{"walk 0.0", 9},
                                        {"walk 0.1", 10},
                                        {"walk 0.2", 10},
                                        {"walk 0.3", 10},
                                        {"walk 0.0", 1}},
                                       sit_down_from_zero}));
    EXPECT_EQ(s.state.cat_rect, start);
    EXPECT_EQ(s.state.animation_ticks, 55);
    EXPECT_EQ(s.timeline(30), (Timeline{{"sit 5", 30}})) << "the seated pose stays";
}

TEST(Animation, AHeldKeyWalksASteadyFortyPassLoop)
{
    Stepper s;
    EXPECT_EQ(s.timeline(120, KeySnapshot::with({6})), (Timeline{{"walk 3.0", 9},
                                                                 {"walk 3.1", 10},
                                                                 {"walk 3.2", 10},
                                                                 {"walk 3.3", 10},
                                                                 {"walk 3.0", 10},
                                                                 {"walk 3.1", 10},
                                                                 {"walk 3.2", 10},
                                                                 {"walk 3.3", 10},
                                                                 {"walk 3.0", 10},
                                                                 {"walk 3.1", 10},
                                                                 {"walk 3.2", 10},
                                                                 {"walk 3.3", 10},
                                                                 {"walk 3.0", 1}}));
}

TEST(Animation, OnePassKeyAfterTheCycleCountShowsOneWalkFrame)
{
    // The count at 55 (seated), at 59 (seated after a play), at 120 and 199 (in a play).
    struct Case {
        const char* what;
        int ticks;
        bool playing;
    };
    for (const Case c : {Case{"seated", 55, false}, Case{"seated after a play", 59, false},
                         Case{"playing", 120, true}, Case{"a play at its last pass", 199, true}}) {
        Stepper s = seated();
        s.state.animation_ticks = c.ticks;
        s.state.playing = c.playing;
        const Rect before = s.state.cat_rect;
        Timeline t = s.timeline(1, KeySnapshot::with({2}));
        s.step(t, 60);
        EXPECT_EQ(t, joined({{{"walk 1.0", 1}}, sit_down_from_zero})) << c.what;
        EXPECT_EQ(s.state.cat_rect.y, before.y + 4) << c.what;
        EXPECT_FALSE(s.state.played) << c.what;
    }
}

TEST(Animation, OnePassKeyEarlierPlaysTheRestOfACycle)
{
    struct Case {
        int ticks;  // the count before the key
        Timeline walk;
    };
    const Case cases[] = {
        {0,
         {{"walk 5.0", 9}, {"walk 5.1", 10}, {"walk 5.2", 10}, {"walk 5.3", 10}, {"walk 5.0", 1}}},
        {20, {{"walk 5.2", 9}, {"walk 5.3", 10}, {"walk 5.0", 1}}},
        {38, {{"walk 5.3", 1}, {"walk 5.0", 1}}},
    };
    for (const Case& c : cases) {
        Stepper s = seated();
        s.state.animation_ticks = c.ticks;
        Timeline t = s.timeline(1, KeySnapshot::with({8}));
        s.step(t, 40 - c.ticks - 1 + 60);
        EXPECT_EQ(t, joined({c.walk, sit_down_from_zero})) << "count " << c.ticks;
    }
}

TEST(Animation, KeypadFiveDuringAWalkHoldsFrameZeroAndNeverPlays)
{
    Stepper s;  // walking from the start
    Timeline t = s.timeline(10, KeySnapshot::with({5}));
    s.step(t, 39 + 60);
    EXPECT_EQ(t, joined({{{"walk 0.0", 18},
                          {"walk 0.1", 10},
                          {"walk 0.2", 10},
                          {"walk 0.3", 10},
                          {"walk 0.0", 1}},
                         sit_down_from_zero}));
}

TEST(Animation, KeypadFiveWhileSeatedPlaysThenSitsAtOnce)
{
    for (const int held : {1, 5}) {
        Stepper s = seated();
        Timeline t = s.timeline(held, KeySnapshot::with({5}));
        s.step(t, 199 + 20);  // a play lasts held + 199 passes
        Timeline expected{{"play 0", held + 8}};
        for (int k = 1; k < 19; ++k) {
            expected.push_back({"play " + std::to_string(k), 10});
        }
        expected.push_back({"play 19", 11});
        expected.push_back({"sit 5", 20});
        EXPECT_EQ(t, expected) << held << " passes of keypad 5";
        EXPECT_EQ(s.state.animation_ticks, 59);
        EXPECT_FALSE(s.state.played);
    }
}

TEST(Animation, KeypadFiveDuringAPlayStartsItOver)
{
    Stepper s = seated();
    Timeline t = s.timeline(1, KeySnapshot::with({5}));
    s.step(t, 50);
    s.step(t, 1, KeySnapshot::with({5}));
    s.step(t, 9);
    EXPECT_EQ(t, (Timeline{{"play 0", 9},
                           {"play 1", 10},
                           {"play 2", 10},
                           {"play 3", 10},
                           {"play 4", 10},
                           {"play 5", 2},
                           {"play 0", 9},
                           {"play 1", 1}}));
}

TEST(Animation, ADirectionKeyDuringAnEarlyPlayGoesOnFromItsCount)
{
    Stepper s = seated();
    Timeline t = s.timeline(1, KeySnapshot::with({5}));
    s.step(t, 14);  // the count at 15
    s.step(t, 1, KeySnapshot::with({4}));
    s.step(t, 24 + 9);
    EXPECT_EQ(t, (Timeline{{"play 0", 9},
                           {"play 1", 6},
                           {"walk 7.1", 4},
                           {"walk 7.2", 10},
                           {"walk 7.3", 10},
                           {"walk 7.0", 1},
                           {"sit 0", 9}}));
}

TEST(Animation, AFinishedPlayMakesTheNextSitSkipToTheSeatedPose)
{
    Stepper s = seated();
    s.timeline(1, KeySnapshot::with({5}));
    s.timeline(199);
    ASSERT_TRUE(s.state.played);
    Timeline t = s.timeline(50, KeySnapshot::with({9}));
    EXPECT_TRUE(s.state.played) << "walking leaves it set";
    s.step(t, 45);
    // The walk cycle runs out (31 passes), then the sit starts seated.
    EXPECT_EQ(t.back(), (Stretch{"sit 5", 14}));
    EXPECT_EQ(s.state.animation_ticks, 59);
    EXPECT_FALSE(s.state.played);
}

TEST(Animation, TurningKeepsTheCountAndSitFramesIgnoreDirection)
{
    Stepper s;
    Timeline t = s.timeline(15, KeySnapshot::with({6}));
    s.step(t, 10, KeySnapshot::with({1}));
    EXPECT_EQ(t, (Timeline{{"walk 3.0", 9}, {"walk 3.1", 6}, {"walk 0.1", 4}, {"walk 0.2", 6}}));
    s.step(t, 15 + 60);
    EXPECT_EQ(t.back(), (Stretch{"sit 5", 11}));
}
