#include <gtest/gtest.h>

#include <random>
#include <set>

#include "coin.hpp"
#include "play_fixture.hpp"

using namespace fixture;

namespace {

struct CoinField {
    GameState state;
    Image screen = fixture::screen({1, 2, 3, 255});
    std::mt19937 random{42};

    CoinField()
    {
        give_labelled_coins(state);         // 32 x 32 at (184, 384)
        state.rect = {900, 100, 160, 160};  // far away
    }

    std::string step()
    {
        update_coin(state, random, *screen.surface());
        return shown(screen, {state.coin_rec.x, state.coin_rec.y});
    }
};

}  // namespace

TEST(Coin, SpinsThroughNineFramesIn89Steps)
{
    CoinField f;
    std::vector<Stretch> t;
    for (int n = 0; n < 89 * 2 + 3; ++n) {
        add(t, f.step());
    }
    std::vector<Stretch> expected;
    for (int cycle = 0; cycle < 2; ++cycle) {
        expected.push_back({"coin 0", 9});
        for (int k = 1; k < 9; ++k) {
            expected.push_back({"coin " + std::to_string(k), 10});
        }
    }
    expected.push_back({"coin 0", 3});
    EXPECT_EQ(t, expected);
    EXPECT_EQ(f.state.j, 3);
    EXPECT_EQ(f.state.score, 0);

    f.state.j = 89;
    EXPECT_EQ(f.step(), "coin 0");
    EXPECT_EQ(f.state.j, 1);
}

TEST(Coin, PickupNeedsASharedPixel)
{
    struct Case {
        const char* what;
        Rect cat;
        int score;
    };
    // The coin covers (184, 384) to (215, 415).
    const Case cases[] = {
        {"cat's right edge on the coin's left edge", {24, 300, 160, 160}, 0},
        {"one shared column", {25, 300, 160, 160}, 1},
        {"cat's top on the coin's bottom", {150, 416, 160, 160}, 0},
        {"one shared row", {150, 415, 160, 160}, 1},
        {"corners touch", {216, 416, 160, 160}, 0},
    };
    for (const Case& c : cases) {
        CoinField f;
        f.state.j = 44;
        f.state.rect = c.cat;
        f.step();
        EXPECT_EQ(f.state.score, c.score) << c.what;
        EXPECT_EQ(f.state.j, 45) << c.what << ": a pickup leaves the spin alone";
        EXPECT_EQ(f.state.coin_rec.center() != Point(200, 400), c.score == 1) << c.what;
    }
}

TEST(Coin, APickupDrawsXThenYAndShowsTheCoinAtOnce)
{
    CoinField f;
    f.state.rect = {150, 350, 100, 100};
    std::mt19937 same{42};
    const int x = std::uniform_int_distribution<int>(50, 1100)(same);
    const int y = std::uniform_int_distribution<int>(50, 700)(same);
    EXPECT_EQ(f.step(), "coin 0") << "drawn at the new place in the same pass";
    EXPECT_EQ(f.state.coin_rec, Rect::from_center({32, 32}, {x, y}));
    EXPECT_EQ(f.state.score, 1);
}

TEST(Coin, ACoinThatLandsOnTheCatIsCollectedEveryStep)
{
    CoinField f;
    f.state.rect = {-100, -100, 1500, 1000};
    for (int n = 1; n <= 5; ++n) {
        f.step();
        EXPECT_EQ(f.state.score, n);
    }
}

TEST(Coin, EveryCentreInTheRangeCanBeDrawn)
{
    CoinField f;
    f.state.rect = {-100, -100, 1500, 1000};
    std::set<int> xs;
    std::set<int> ys;
    for (int n = 0; n < 60000; ++n) {
        f.step();
        const Point c = f.state.coin_rec.center();
        ASSERT_TRUE(c.x >= 50 && c.x <= 1100 && c.y >= 50 && c.y <= 700) << c.x << "," << c.y;
        xs.insert(c.x);
        ys.insert(c.y);
    }
    EXPECT_EQ(xs.size(), 1051U);
    EXPECT_EQ(ys.size(), 651U);
}
