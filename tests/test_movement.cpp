#include <gtest/gtest.h>

#include "play_fixture.hpp"

using namespace fixture;

TEST(Movement, FirstHeldKeyInOrderActs)
{
    struct Case {
        std::initializer_list<int> keys;
        Direction direction;
        int dx;
        int dy;
    };
    const Case cases[] = {
        {{9}, Direction::up_right, 4, -4},
        {{8}, Direction::up, 0, -4},
        {{7}, Direction::up_left, -4, -4},
        {{6}, Direction::right, 4, 0},
        {{4}, Direction::left, -4, 0},
        {{3}, Direction::down_right, 4, 4},
        {{2}, Direction::down, 0, 4},
        {{1}, Direction::down_left, -4, 4},
        {{8, 6}, Direction::up, 0, -4},
        {{9, 1, 2, 3, 4, 6, 7, 8}, Direction::up_right, 4, -4},
        {{4, 3}, Direction::left, -4, 0},
        {{5, 2}, Direction::down, 0, 4},
        {{1, 5}, Direction::down_left, -4, 4},
    };
    for (const Case& c : cases) {
        Stepper s;
        s.state.walking = false;
        s.state.animation_ticks = 33;
        const Rect before = s.state.cat_rect;
        move_cat(s.state, KeySnapshot::with(c.keys));
        EXPECT_EQ(s.state.direction, c.direction);
        EXPECT_EQ(s.state.cat_rect, (Rect{before.x + c.dx, before.y + c.dy, before.w, before.h}));
        EXPECT_TRUE(s.state.walking);
        EXPECT_FALSE(s.state.playing);
        EXPECT_EQ(s.state.animation_ticks, 33) << "keypad 5 is ignored beside a direction key";
    }
}

TEST(Movement, KeypadFiveAsksForPlayOnlyWithoutAWalk)
{
    struct Case {
        const char* what;
        bool walking;
        bool playing_after;
    };
    for (const Case c :
         {Case{"during a walk cycle", true, false}, Case{"while sitting", false, true}}) {
        Stepper s;
        s.state.walking = c.walking;
        s.state.animation_ticks = 27;
        s.state.direction = Direction::up_left;
        const Rect before = s.state.cat_rect;
        move_cat(s.state, KeySnapshot::with({5}));
        EXPECT_EQ(s.state.animation_ticks, 0) << c.what;
        EXPECT_EQ(s.state.playing, c.playing_after) << c.what;
        EXPECT_EQ(s.state.walking, c.walking) << c.what;
        EXPECT_EQ(s.state.cat_rect, before) << c.what;
        EXPECT_EQ(s.state.direction, Direction::up_left) << c.what;
    }
}

TEST(Movement, NoKeyKeepsPlaceAndDirectionAndAWalkClearsPlay)
{
    Stepper s;
    s.state.direction = Direction::down_right;
    s.state.playing = true;
    const Rect before = s.state.cat_rect;
    move_cat(s.state, {});
    EXPECT_EQ(s.state.cat_rect, before);
    EXPECT_EQ(s.state.direction, Direction::down_right);
    EXPECT_FALSE(s.state.playing);

    s.state.walking = false;
    s.state.playing = true;
    move_cat(s.state, {});
    EXPECT_TRUE(s.state.playing) << "no walk: the play goes on";
}

TEST(Movement, AHeldKeyMovesFourPixelsAPass)
{
    Stepper s;
    const Rect before = s.state.cat_rect;
    for (int n = 0; n < 25; ++n) {
        move_cat(s.state, KeySnapshot::with({3}));
    }
    EXPECT_EQ(s.state.cat_rect.x, before.x + 100);
    EXPECT_EQ(s.state.cat_rect.y, before.y + 100);
}

TEST(Movement, WrapsOnlyWhenWhollyOutside)
{
    struct Case {
        const char* what;
        Rect start;
        Rect first;   // after one pass without keys
        Rect second;  // after another
    };
    // A 50 x 60 cat.
    const Case cases[] = {
        {"bottom at 0 stays", {100, -60, 50, 60}, {100, -60, 50, 60}, {100, -60, 50, 60}},
        {"bottom at -1 goes below", {100, -61, 50, 60}, {100, 740, 50, 60}, {100, 740, 50, 60}},
        {"top at 740 stays", {100, 740, 50, 60}, {100, 740, 50, 60}, {100, 740, 50, 60}},
        {"top at 741 goes above", {100, 741, 50, 60}, {100, -60, 50, 60}, {100, -60, 50, 60}},
        {"left at 1276 stays", {1276, 100, 50, 60}, {1276, 100, 50, 60}, {1276, 100, 50, 60}},
        {"left at 1277 goes left", {1277, 100, 50, 60}, {-50, 100, 50, 60}, {-50, 100, 50, 60}},
        {"right at 0 stays", {-50, 100, 50, 60}, {-50, 100, 50, 60}, {-50, 100, 50, 60}},
        {"right at -1 goes right", {-51, 100, 50, 60}, {1276, 100, 50, 60}, {1276, 100, 50, 60}},
        {"above and left: two passes", {-51, -61, 50, 60}, {-51, 740, 50, 60}, {1276, 740, 50, 60}},
        {"below and right: two passes",
         {1300, 800, 50, 60},
         {1300, -60, 50, 60},
         {-50, -60, 50, 60}},
    };
    for (const Case& c : cases) {
        PlayState s;
        s.cat_rect = c.start;
        move_cat(s, {});
        EXPECT_EQ(s.cat_rect, c.first) << c.what;
        move_cat(s, {});
        EXPECT_EQ(s.cat_rect, c.second) << c.what;
    }
}

TEST(Movement, WrapSequencesOverPasses)
{
    PlayState down;
    down.cat_rect = {100, 740, 50, 60};  // just put below the window
    move_cat(down, KeySnapshot::with({2}));
    EXPECT_EQ(down.cat_rect.top(), 744);
    move_cat(down, {});
    EXPECT_EQ(down.cat_rect.bottom(), 0) << "stepping further out wraps again";

    PlayState corner;
    corner.cat_rect = {-51, -61, 50, 60};  // beyond the top and the left edge
    move_cat(corner, KeySnapshot::with({7}));
    EXPECT_EQ(corner.cat_rect, (Rect{-55, 736, 50, 60})) << "first pass: below the window";
    move_cat(corner, KeySnapshot::with({7}));
    EXPECT_EQ(corner.cat_rect, (Rect{1272, 732, 50, 60}))
        << "second pass: back at the bottom right";
}
