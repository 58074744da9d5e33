#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "coin.hpp"
#include "play_fixture.hpp"

using namespace fixture;

namespace {

// A random source whose every answer the test chooses, and that keeps the
// ranges it was asked for.
struct Draws {
    std::function<int(int low, int high)> answer;
    std::vector<std::pair<int, int>> asked;

    RandomSource source()
    {
        return [this](int low, int high) {
            asked.emplace_back(low, high);
            return answer(low, high);
        };
    }
};

// A coin of 32 x 32 centred at (200, 400), the cat far away.
struct CoinField {
    PlayState state;
    Draws draws{[](int low, int high) { return (low + high) / 2; }, {}};

    CoinField()
    {
        state.coin_rect = Rect::from_center({32, 32}, {200, 400});  // (184, 384) to (215, 415)
        state.cat_rect = {900, 100, 160, 160};
    }

    std::string step() { return "coin " + std::to_string(update_coin(state, draws.source())); }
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
    EXPECT_EQ(f.state.coin_ticks, 3);
    EXPECT_EQ(f.state.score, 0);
    EXPECT_TRUE(f.draws.asked.empty()) << "no pickup, no draw";

    f.state.coin_ticks = 89;
    EXPECT_EQ(f.step(), "coin 0");
    EXPECT_EQ(f.state.coin_ticks, 1);
}

TEST(Coin, PickupNeedsASharedPixel)
{
    struct Case {
        const char* what;
        Rect cat;
        int score;
    };
    const Case cases[] = {
        {"cat's right edge on the coin's left edge", {24, 300, 160, 160}, 0},
        {"one shared column", {25, 300, 160, 160}, 1},
        {"cat's top on the coin's bottom", {150, 416, 160, 160}, 0},
        {"one shared row", {150, 415, 160, 160}, 1},
        {"corners touch", {216, 416, 160, 160}, 0},
    };
    for (const Case& c : cases) {
        CoinField f;
        f.state.coin_ticks = 44;
        f.state.cat_rect = c.cat;
        EXPECT_EQ(f.step(), "coin 4") << c.what;
        EXPECT_EQ(f.state.score, c.score) << c.what;
        EXPECT_EQ(f.state.coin_ticks, 45) << c.what << ": a pickup leaves the spin alone";
        EXPECT_EQ(f.state.coin_rect.center() != Point(200, 400), c.score == 1) << c.what;
    }
}

// A pickup puts the coin's centre where the two draws say, x first, each
// from its own range; the coin keeps its size.
TEST(Coin, APickupMovesTheCoinToTheDrawnCentre)
{
    CoinField f;
    f.state.cat_rect = {150, 350, 100, 100};
    std::vector<int> answers{777, 333};
    f.draws.answer = [&](int, int) {
        const int next = answers.front();
        answers.erase(answers.begin());
        return next;
    };
    f.step();
    EXPECT_EQ(f.state.score, 1);
    EXPECT_EQ(f.state.coin_rect, Rect::from_center({32, 32}, {777, 333}));
    EXPECT_EQ(f.draws.asked, (std::vector<std::pair<int, int>>{{50, 1100}, {50, 700}}));
}

// Whatever the random source gives within the ranges it is asked for, every
// pass over the coin collects it once and puts it where the draws say, the
// four limits included, and the spin goes on untouched.
TEST(Coin, TheCoinLandsInsideItsRangeWhateverTheSourceGives)
{
    std::mt19937 test_random{99};  // the test's own choice of answers
    struct Case {
        const char* what;
        std::function<int(int, int)> answer;
    };
    int turn = 0;
    const Case cases[] = {
        {"the lowest", [](int low, int) { return low; }},
        {"the highest", [](int, int high) { return high; }},
        {"lowest and highest in turn", [&](int low, int high) { return ++turn % 2 ? low : high; }},
        {"lowest x, highest y", [](int low, int high) { return high == 700 ? high : low; }},
        {"highest x, lowest y", [](int low, int high) { return high == 700 ? low : high; }},
        {"anything in between",
         [&](int low, int high) {
             return std::uniform_int_distribution<int>(low, high)(test_random);
         }},
    };
    for (const Case& c : cases) {
        CoinField f;
        std::vector<int> given;
        f.draws.answer = [&](int low, int high) {
            given.push_back(c.answer(low, high));
            return given.back();
        };
        f.state.cat_rect = {-100, -100, 1500, 1000};  // the whole window and more
        for (int pass = 1; pass <= 200; ++pass) {
            f.draws.asked.clear();
            given.clear();
            f.step();
            ASSERT_EQ(f.state.score, pass) << c.what;
            ASSERT_EQ(f.draws.asked, (std::vector<std::pair<int, int>>{{50, 1100}, {50, 700}}))
                << c.what;
            const Point centre = f.state.coin_rect.center();
            ASSERT_EQ(centre, (Point{given.at(0), given.at(1)})) << c.what;
            ASSERT_TRUE(centre.x >= 50 && centre.x <= 1100 && centre.y >= 50 && centre.y <= 700)
                << c.what << ": " << centre.x << "," << centre.y;
            ASSERT_EQ(f.state.coin_rect.size(), (Size{32, 32})) << c.what;
            ASSERT_EQ(f.state.coin_ticks, pass % 89 == 0 ? 89 : pass % 89) << c.what;
        }
    }
}

TEST(Coin, ACoinThatLandsOnTheCatIsCollectedUntilItLandsClear)
{
    CoinField f;
    f.state.cat_rect = {300, 300, 200, 200};
    f.state.coin_rect.set_center({400, 400});
    f.draws.answer = [](int, int) { return 400; };  // (400, 400): on the cat again
    for (int n = 1; n <= 5; ++n) {
        f.step();
        EXPECT_EQ(f.state.score, n) << "one point a pass while it lands on the cat";
    }
    f.draws.answer = [](int low, int) { return low; };  // (50, 50): clear of the cat
    f.step();
    EXPECT_EQ(f.state.score, 6);
    f.step();
    EXPECT_EQ(f.state.score, 6) << "clear of the cat: no more points";
}
