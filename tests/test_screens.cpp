#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game_fixture.hpp"

using namespace fixture;

namespace {

constexpr Uint8 creme = 11;
constexpr Uint8 mauschen = 22;
constexpr Uint8 clown = 33;

// Which fixture cat the state holds, by the colour of its first sit frame.
Uint8 chosen_cat(const GameState& s)
{
    return s.cat_sit.empty() ? 0 : at(s.cat_sit.front(), 0, 0).b;
}

class Screens : public ::testing::Test {
protected:
    TtfSession ttf;
    std::filesystem::path font_path = std::filesystem::absolute("graphics/Pixeltype.ttf");
    TempWorkDir dir;
    GameState state = screens_state(font_path);
    Image screen = fixture::screen({1, 2, 3, 255});
    std::mt19937 random{1234};

    void SetUp() override
    {
        save_png(cat_sheet(128, 672, creme), dir.graphics() / "creme.png");
        save_png(cat_sheet(128, 672, mauschen), dir.graphics() / "mauschen.png");
        save_png(cat_sheet(128, 672, clown), dir.graphics() / "clown.png");
    }

    PassEnd pass(const std::vector<SDL_Event>& events, Point mouse, KeySnapshot keys = {})
    {
        return run_pass(state, events, mouse, keys, random, *screen.surface());
    }
};

}  // namespace

TEST_F(Screens, CreateCatCutsFramesInSheetOrder)
{
    const CatSprites cat = create_cat("creme.png", window_layout);
    ASSERT_EQ(cat.cat_sit.size(), 6U);
    ASSERT_EQ(cat.cat_play.size(), 20U);
    ASSERT_EQ(cat.cat_walk.size(), 8U);
    for (std::size_t k = 0; k < 6; ++k) {
        const int row = k < 4 ? 5 : 6;
        const int column = static_cast<int>(k < 4 ? k : k - 4);
        EXPECT_EQ(at(cat.cat_sit[k], 80, 80), cell_colour(row, column, creme)) << "sit " << k;
    }
    for (std::size_t k = 0; k < 20; ++k) {
        EXPECT_EQ(at(cat.cat_play[k], 80, 80),
                  cell_colour(17 + static_cast<int>(k) / 4, static_cast<int>(k) % 4, creme))
            << "play " << k;
    }
    for (std::size_t d = 0; d < 8; ++d) {
        ASSERT_EQ(cat.cat_walk[d].size(), 4U);
        for (std::size_t k = 0; k < 4; ++k) {
            const Image& frame = cat.cat_walk[d][k];
            EXPECT_EQ(frame.size(), (Size{160, 160}));
            EXPECT_EQ(at(frame, 159, 159),
                      cell_colour(7 + static_cast<int>(d), static_cast<int>(k), creme));
        }
    }
    EXPECT_EQ(cat.cat_rect, (Rect{320, 220, 160, 160}));
}

TEST_F(Screens, CreateCatFollowsTheSheetSize)
{
    struct Case {
        Size sheet;
        Size frame;
        Rect rect;
    };
    for (const Case c : {Case{{132, 672}, {165, 160}, {318, 220, 165, 160}},
                         Case{{128, 680}, {160, 160}, {320, 220, 160, 160}}}) {
        save_png(cat_sheet(c.sheet.w, c.sheet.h, clown), dir.graphics() / "clown.png");
        const CatSprites cat = create_cat("clown.png", window_layout);
        EXPECT_EQ(cat.cat_play.back().size(), c.frame);
        EXPECT_EQ(cat.cat_rect, c.rect);
        // The last row is whole: no magenta leftover and no black strip.
        EXPECT_EQ(at(cat.cat_play.back(), c.frame.w - 1, c.frame.h - 1), cell_colour(21, 3, clown));
    }
}

TEST_F(Screens, APressChoosesByRectangleInDrawingOrder)
{
    struct Case {
        const char* what;
        Rect tavro;
        Rect maus;
        Rect clown;
        Point mouse;
        Uint8 cat;  // 0: nothing chosen
    };
    const Rect t = state.tavro_pic_rec;  // (500, 450) to (699, 649)
    const Rect m = state.maus_pic_rec;   // (300, 520) to (499, 719)
    const Rect c = state.clown_pic_rec;  // (700, 500) to (899, 699)
    const Case cases[] = {
        {"tavro's top-left pixel", t, m, c, {500, 450}, creme},
        {"maus's right column", t, m, c, {499, 600}, mauschen},
        {"tavro's right column is clown's left", t, m, c, {700, 550}, clown},
        {"clown's bottom row is outside", t, m, c, {800, 700}, 0},
        {"tavro's bottom row is outside", t, m, c, {600, 650}, 0},
        {"outside all three", t, m, c, {100, 100}, 0},
        {"tavro and maus overlap", {500, 450, 220, 220}, m, c, {505, 600}, creme},
        {"maus and clown overlap", t, {300, 520, 450, 200}, c, {720, 600}, mauschen},
    };
    for (const Case& k : cases) {
        state.tavro_pic_rec = k.tavro;
        state.maus_pic_rec = k.maus;
        state.clown_pic_rec = k.clown;
        state.game_active = false;
        state.cat_sit.clear();
        selection_press(state, k.mouse);
        EXPECT_EQ(state.game_active, k.cat != 0) << k.what;
        EXPECT_EQ(chosen_cat(state), k.cat) << k.what;
    }
}

TEST_F(Screens, EveryButtonAndWheelStepIsAPress)
{
    struct Case {
        const char* what;
        SDL_Event event;
        bool chooses;
    };
    const Case cases[] = {
        {"left", mouse_down(SDL_BUTTON_LEFT), true},
        {"middle", mouse_down(SDL_BUTTON_MIDDLE), true},
        {"right", mouse_down(SDL_BUTTON_RIGHT), true},
        {"wheel up", wheel(0, 1), true},
        {"wheel down", wheel(0, -1), true},
        {"horizontal wheel", wheel(1, 0), false},
        {"button release", of_type(SDL_MOUSEBUTTONUP), false},
        {"mouse motion", of_type(SDL_MOUSEMOTION), false},
        {"key press", of_type(SDL_KEYDOWN), false},
    };
    for (const Case& c : cases) {
        state.game_active = false;
        pass({c.event}, {600, 550});
        EXPECT_EQ(state.game_active, c.chooses) << c.what;
        // And the same on the play screen's back button.
        state.game_active = true;
        pass({c.event}, {30, 30});
        EXPECT_EQ(state.game_active, !c.chooses) << c.what << " on the back button";
    }
}

TEST_F(Screens, BackButtonEdges)
{
    give_labelled_cat(state);
    struct Case {
        Point mouse;
        bool back;
    };
    for (const Case c : {Case{{20, 20}, true}, Case{{67, 67}, true}, Case{{68, 30}, false},
                         Case{{30, 68}, false}, Case{{600, 550}, false}}) {
        state.game_active = true;
        play_press(state, c.mouse);
        EXPECT_EQ(state.game_active, !c.back) << c.mouse.x << "," << c.mouse.y;
    }
}

TEST_F(Screens, PressesOfOneBatchGoToTheScreenActiveAtTheirTurn)
{
    // A picture under the back button lets one position switch both ways.
    state.tavro_pic_rec = {0, 0, 200, 200};

    pass({mouse_down(), mouse_down()}, {30, 30});
    EXPECT_FALSE(state.game_active) << "chosen, then back";
    EXPECT_EQ(shown(screen, {300, 300}), "-") << "the selection screen was drawn";
    EXPECT_EQ(at(screen, 300, 300), (Rgba{20, 90, 40, 255}));

    pass({wheel(0, 3)}, {30, 30});
    EXPECT_TRUE(state.game_active) << "three wheel steps: chosen, back, chosen";
    EXPECT_EQ(shown(screen, {state.rect.x, state.rect.y}), "-");
    EXPECT_EQ(at(screen, 1000, 700), (Rgba{120, 200, 90, 255})) << "the play screen was drawn";

    // A press on the play screen outside the button does nothing, even over a picture.
    state.tavro_pic_rec = Rect::from_center({200, 200}, {600, 550});
    pass({mouse_down()}, {600, 550});
    EXPECT_TRUE(state.game_active);
}

TEST_F(Screens, CloseRequestEndsThePassAtOnce)
{
    const Rgba before = at(screen, 5, 5);
    EXPECT_EQ(pass({mouse_down(), of_type(SDL_QUIT), wheel(0, 1)}, {600, 550}),
              PassEnd::close_requested);
    EXPECT_TRUE(state.game_active) << "the press before the close request is handled";
    EXPECT_EQ(state.e, 0) << "no play step ran";
    EXPECT_EQ(at(screen, 5, 5), before) << "nothing was drawn";
}

TEST_F(Screens, TheFirstPassesDrawEachScreenInOrder)
{
    pass({}, {0, 0});
    EXPECT_EQ(at(screen, 0, 0), (Rgba{20, 90, 40, 255}));
    EXPECT_EQ(at(screen, 500, 450), (Rgba{230, 200, 150, 255}));
    EXPECT_EQ(at(screen, 499, 600), (Rgba{130, 130, 140, 255})) << "maus over the forest";
    EXPECT_EQ(at(screen, 700, 550), (Rgba{250, 250, 250, 255}));

    pass({mouse_down()}, {600, 550});
    ASSERT_TRUE(state.game_active);
    EXPECT_EQ(at(screen, 1275, 739), (Rgba{120, 200, 90, 255})) << "meadow";
    EXPECT_EQ(at(screen, 20, 20), (Rgba{200, 40, 200, 255})) << "back button";
    EXPECT_EQ(shown(screen, {184, 384}), "coin 0");
    EXPECT_EQ(at(screen, 320, 220), cell_colour(7, 0, creme)) << "first down-left walk frame";
    bool black_text = false;
    for (int y = 30; y < 110 && !black_text; ++y) {
        for (int x = 700; x < 1100 && !black_text; ++x) {
            black_text = at(screen, x, y) == Rgba{0, 0, 0, 255};
        }
    }
    EXPECT_TRUE(black_text) << "the score text stands at (700, 30)";
    EXPECT_EQ(score_text(0), "score: 0");
    EXPECT_EQ(score_text(1203), "score: 1203");
}

TEST_F(Screens, ChoosingAgainReplacesOnlyTheCat)
{
    pass({mouse_down()}, {600, 550});
    for (int n = 0; n < 25; ++n) {
        pass({}, {0, 0}, KeySnapshot::with({6}));
    }
    state.score = 7;
    state.coin_rec.set_center({900, 600});
    pass({mouse_down()}, {30, 30});
    ASSERT_FALSE(state.game_active);
    const GameState& s = state;
    const auto snapshot =
        std::tuple{s.score, s.e, s.j, s.direction, s.walk, s.play, s.played, s.coin_rec};
    for (int n = 0; n < 5; ++n) {
        pass({}, {0, 0}, KeySnapshot::with({6}));
    }
    EXPECT_EQ((std::tuple{s.score, s.e, s.j, s.direction, s.walk, s.play, s.played, s.coin_rec}),
              snapshot)
        << "frozen while the selection screen shows";

    pass({mouse_down()}, {800, 600});
    EXPECT_EQ(chosen_cat(state), clown);
    EXPECT_EQ(state.direction, Direction::right);
    EXPECT_EQ(state.score, 7);
    EXPECT_EQ(state.coin_rec.center(), (Point{900, 600}));
    EXPECT_EQ(state.e, std::get<1>(snapshot) + 1) << "the animation goes on";
    EXPECT_EQ(state.rect, (Rect{320, 220, 160, 160})) << "the new cat starts at its start place";
}

// Nothing of a sheet is kept between choices: the file is read at every click.
TEST_F(Screens, EveryChoiceReadsTheSheetAgain)
{
    pass({mouse_down()}, {600, 550});
    EXPECT_EQ(chosen_cat(state), creme);
    pass({mouse_down()}, {30, 30});

    save_png(cat_sheet(128, 672, 99), dir.graphics() / "creme.png");
    pass({mouse_down()}, {600, 550});
    EXPECT_EQ(chosen_cat(state), 99) << "the sheet changed between the clicks";
    pass({mouse_down()}, {30, 30});

    std::filesystem::resize_file(dir.graphics() / "creme.png", 100);
    EXPECT_THROW(pass({mouse_down()}, {600, 550}), Failure) << "the sheet broke after a click";
    EXPECT_FALSE(state.game_active);
}

TEST_F(Screens, AMissingSheetFailsBeforeAnythingChanges)
{
    std::filesystem::remove(dir.graphics() / "clown.png");
    try {
        pass({mouse_down()}, {800, 600});
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("graphics/clown.png"), std::string::npos)
            << failure.what();
    }
    EXPECT_FALSE(state.game_active);
    EXPECT_TRUE(state.cat_walk.empty());
}

TEST_F(Screens, TheScoreTextShowsAPickupFromTheNextPass)
{
    pass({mouse_down()}, {600, 550});
    state.coin_rec = Rect::from_center({32, 32}, {400, 300});  // under the cat

    // What the text region holds when the meadow shows "score: n".
    const auto expect_text = [&](int n, const char* when) {
        const Image text = state.font.render_solid(score_text(n), black);
        const Rect region = Rect::from_top_left(text.size(), {700, 30});
        ASSERT_FALSE(region.overlaps(state.coin_rec)) << "the coin hides the text";
        Image expected = fixture::screen({120, 200, 90, 255});
        text.draw(*expected.surface(), {700, 30});
        for (int y = region.top(); y < region.bottom(); ++y) {
            for (int x = region.left(); x < region.right(); ++x) {
                ASSERT_EQ(at(screen, x, y), at(expected, x, y)) << when << " at " << x << "," << y;
            }
        }
    };
    pass({}, {0, 0});
    EXPECT_EQ(state.score, 1);
    expect_text(0, "in the pass of the pickup");
    pass({}, {0, 0});
    ASSERT_EQ(state.score, 1);
    expect_text(1, "in the next pass");
}
