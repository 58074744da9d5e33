#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "game_fixture.hpp"

using namespace fixture;

namespace {

// Each cat's fixture sheet is painted in a blue of its own: 11 for the
// first (creme), 22, 33, ...
constexpr Uint8 sheet_blue(std::size_t k) { return static_cast<Uint8>(11 * (k + 1)); }
constexpr Uint8 creme = sheet_blue(0);
constexpr Uint8 mauschen = sheet_blue(1);
constexpr Uint8 clown = sheet_blue(2);

// Which fixture cat the state holds, by the colour of its first sit frame.
Uint8 chosen_cat(const GameState& s) { return s.cat ? at(s.cat->sit.front(), 0, 0).b : 0; }

using Names = std::vector<std::string>;

class Screens : public ::testing::Test {
protected:
    TtfSession ttf;
    std::filesystem::path font_path = std::filesystem::absolute("graphics/Pixeltype.ttf");
    TempWorkDir dir;
    GameState state = screens_state(font_path);
    RandomSource random = seeded_random(1234);

    void SetUp() override
    {
        for (std::size_t k = 0; k < cats.size(); ++k) {
            save_png(*cat_sheet(128, 672, sheet_blue(k)), dir.graphics() / cats.at(k).sheet);
        }
    }

    std::optional<Scene> pass(GameState& s, const std::vector<SDL_Event>& events, Point mouse,
                              KeySnapshot keys = {})
    {
        return run_pass(s, input_of(events, mouse, keys), random);
    }

    std::optional<Scene> pass(const std::vector<SDL_Event>& events, Point mouse,
                              KeySnapshot keys = {})
    {
        return pass(state, events, mouse, keys);
    }

    // The names of what the pass shows.
    Names shown(GameState& s, const std::vector<SDL_Event>& events, Point mouse,
                KeySnapshot keys = {})
    {
        const std::optional<Scene> scene = pass(s, events, mouse, keys);
        return scene ? described(s, *scene) : Names{"closed"};
    }
};

// The forest, then every cat's picture where the game's table puts it:
// "tavro_pic.png at 500,450", "maus_pic.png at 300,520", "clown_pic.png at 700,500".
const Names selection_screen = [] {
    Names names{"forest at 0,0"};
    for (std::size_t k = 0; k < cats.size(); ++k) {
        const Point at = start_picture_rects.at(k).top_left();
        names.push_back(std::string(cats.at(k).picture) + " at " + std::to_string(at.x) + "," +
                        std::to_string(at.y));
    }
    return names;
}();

}  // namespace

TEST_F(Screens, CreateCatCutsFramesInSheetOrder)
{
    PictureBudget budget(picture_budget_bytes);
    const CatSprites cat = create_cat("creme.png", window_layout, budget);
    const CatFrames& frames = cat.frames;
    ASSERT_EQ(frames.sit.size(), 6U);
    ASSERT_EQ(frames.play.size(), 20U);
    ASSERT_EQ(frames.walk.size(), 8U);
    for (std::size_t k = 0; k < 6; ++k) {
        const int row = k < 4 ? 5 : 6;
        const int column = static_cast<int>(k < 4 ? k : k - 4);
        EXPECT_EQ(at(frames.sit[k], 80, 80), cell_colour(row, column, creme)) << "sit " << k;
    }
    for (std::size_t k = 0; k < 20; ++k) {
        EXPECT_EQ(at(frames.play[k], 80, 80),
                  cell_colour(17 + static_cast<int>(k) / 4, static_cast<int>(k) % 4, creme))
            << "play " << k;
    }
    for (std::size_t d = 0; d < 8; ++d) {
        ASSERT_EQ(frames.walk[d].size(), 4U);
        for (std::size_t k = 0; k < 4; ++k) {
            const Image& frame = frames.walk[d][k];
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
        save_png(*cat_sheet(c.sheet.w, c.sheet.h, clown), dir.graphics() / "clown.png");
        PictureBudget budget(picture_budget_bytes);
        const CatSprites cat = create_cat("clown.png", window_layout, budget);
        EXPECT_EQ(cat.frames.play.back().size(), c.frame);
        EXPECT_EQ(cat.cat_rect, c.rect);
        // The last row is whole: no magenta leftover and no black strip.
        EXPECT_EQ(at(cat.frames.play.back(), c.frame.w - 1, c.frame.h - 1),
                  cell_colour(21, 3, clown));
    }
}

// The pictures are tested in the order they are drawn, so that where two
// rectangles overlap the press goes to the picture drawn underneath.
TEST_F(Screens, APressChoosesByRectangleInDrawingOrder)
{
    struct Case {
        const char* what;
        std::vector<Rect> rects;  // tavro, maus, clown
        Point mouse;
        int under_mouse;  // how many of the rectangles hold the mouse
        Uint8 cat;        // 0: nothing chosen
    };
    const Rect t = start_picture_rects[0];  // (500, 450) to (699, 649)
    const Rect m = start_picture_rects[1];  // (300, 520) to (499, 719)
    const Rect c = start_picture_rects[2];  // (700, 500) to (899, 699)
    const Case cases[] = {
        {"tavro's top-left pixel", {t, m, c}, {500, 450}, 1, creme},
        {"maus's right column", {t, m, c}, {499, 600}, 1, mauschen},
        {"tavro's right column is clown's left", {t, m, c}, {700, 550}, 1, clown},
        {"clown's bottom row is outside", {t, m, c}, {800, 700}, 0, 0},
        {"tavro's bottom row is outside", {t, m, c}, {600, 650}, 0, 0},
        {"outside all three", {t, m, c}, {100, 100}, 0, 0},
        {"where tavro and maus overlap", {t, Rect{450, 520, 200, 200}, c}, {520, 600}, 2, creme},
        {"maus beside that overlap", {t, Rect{450, 520, 200, 200}, c}, {460, 700}, 1, mauschen},
        {"where maus and clown overlap", {t, Rect{300, 520, 450, 200}, c}, {720, 600}, 2, mauschen},
        {"where tavro and clown overlap", {t, m, Rect{650, 500, 200, 200}}, {680, 550}, 2, creme},
        {"where all three overlap",
         {t, Rect{450, 520, 250, 200}, Rect{640, 500, 200, 200}},
         {650, 600},
         3,
         creme},
    };
    for (const Case& k : cases) {
        int under_mouse = 0;
        for (const Rect& r : k.rects) {
            under_mouse += r.contains(k.mouse) ? 1 : 0;
        }
        ASSERT_EQ(under_mouse, k.under_mouse) << k.what << ": the case is not what it says";
        GameState s = screens_state(font_path, k.rects);
        selection_press(s, k.mouse);
        EXPECT_EQ(s.play.game_active, k.cat != 0) << k.what;
        EXPECT_EQ(chosen_cat(s), k.cat) << k.what;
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
        state.play.game_active = false;
        pass({c.event}, {600, 550});
        EXPECT_EQ(state.play.game_active, c.chooses) << c.what;
        // And the same on the play screen's back button.
        state.play.game_active = true;
        if (!state.cat) {
            state.cat = create_cat("creme.png", window_layout, *state.pictures.budget).frames;
        }
        pass({c.event}, {30, 30});
        EXPECT_EQ(state.play.game_active, !c.chooses) << c.what << " on the back button";
    }
}

TEST_F(Screens, BackButtonEdges)
{
    struct Case {
        Point mouse;
        bool back;
    };
    for (const Case c : {Case{{20, 20}, true}, Case{{67, 67}, true}, Case{{68, 30}, false},
                         Case{{30, 68}, false}, Case{{600, 550}, false}}) {
        state.play.game_active = true;
        play_press(state, c.mouse);
        EXPECT_EQ(state.play.game_active, !c.back) << c.mouse.x << "," << c.mouse.y;
    }
}

TEST_F(Screens, PressesOfOneBatchGoToTheScreenActiveAtTheirTurn)
{
    // A picture under the back button lets one position switch both ways.
    GameState s = screens_state(
        font_path, {Rect{0, 0, 200, 200}, start_picture_rects[1], start_picture_rects[2]});

    Names selection = selection_screen;
    selection[1] = "tavro_pic.png at 0,0";
    EXPECT_EQ(shown(s, {mouse_down(), mouse_down()}, {30, 30}), selection) << "chosen, then back";
    EXPECT_FALSE(s.play.game_active);

    const Names play = shown(s, {wheel(0, 3)}, {30, 30});
    EXPECT_TRUE(s.play.game_active) << "three wheel steps: chosen, back, chosen";
    ASSERT_EQ(play.size(), 5U);
    EXPECT_EQ(play.front(), "meadow at 0,0") << "the play screen shows";

    // A press on the play screen outside the button does nothing, even over a picture.
    shown(s, {mouse_down()}, {100, 150});
    EXPECT_TRUE(s.play.game_active);
}

TEST_F(Screens, CloseRequestEndsThePassAtOnce)
{
    EXPECT_EQ(pass({mouse_down(), of_type(SDL_QUIT), wheel(0, 1)}, {600, 550}), std::nullopt)
        << "nothing is shown";
    EXPECT_TRUE(state.play.game_active) << "the press before the close request is handled";
    EXPECT_EQ(state.play.animation_ticks, 0) << "no play step ran";
}

TEST_F(Screens, TheFirstPassesShowEachScreenInOrder)
{
    EXPECT_EQ(shown(state, {}, {0, 0}), selection_screen);
    EXPECT_EQ(shown(state, {mouse_down()}, {600, 550}),
              (Names{"meadow at 0,0", "score 0 at 700,30", "back button at 20,20",
                     "coin 0 at 184,384", "walk 0.0 at 320,220"}));
    EXPECT_EQ(score_text(0), "score: 0");
    EXPECT_EQ(score_text(1203), "score: 1203");
}

// Drawn, the scenes cover one another in their order.
TEST_F(Screens, TheRenderedScreensShowTheirPicturesInOrder)
{
    const SurfacePtr screen = fixture::screen({1, 2, 3, 255});
    render(pass({}, {0, 0}).value(), *screen);
    EXPECT_EQ(at(*screen, 0, 0), forest_colour);
    EXPECT_EQ(at(*screen, 500, 450), picture_colour(0));
    EXPECT_EQ(at(*screen, 499, 600), picture_colour(1)) << "maus over the forest";
    EXPECT_EQ(at(*screen, 700, 550), picture_colour(2));

    render(pass({mouse_down()}, {600, 550}).value(), *screen);
    ASSERT_TRUE(state.play.game_active);
    EXPECT_EQ(at(*screen, 1275, 739), meadow_colour);
    EXPECT_EQ(at(*screen, 20, 20), button_colour) << "back button";
    EXPECT_EQ(at(*screen, 184, 384), coin_colour(0));
    EXPECT_EQ(at(*screen, 320, 220), cell_colour(7, 0, creme)) << "first down-left walk frame";
    bool black_text = false;
    for (int y = 30; y < 110 && !black_text; ++y) {
        for (int x = 700; x < 1100 && !black_text; ++x) {
            black_text = at(*screen, x, y) == Rgba{0, 0, 0, 255};
        }
    }
    EXPECT_TRUE(black_text) << "the score text stands at (700, 30)";
}

// Movement first, then the score text, the coin step and the cat: the coin
// step collects a coin that the cat reached in this very pass, the text
// still shows the old count, the coin already stands at its new place and
// the cat, moved, covers everything.
TEST_F(Screens, ThePlayStepKeepsItsOrderOfEffects)
{
    pass({mouse_down()}, {600, 550});  // the cat at (320, 220) to (479, 379)
    state.play.coin_rect = Rect::from_top_left({32, 32}, {482, 300});  // 3 pixels right of it
    const std::optional<Scene> scene = pass({}, {0, 0}, KeySnapshot::with({6}));
    ASSERT_TRUE(scene);
    EXPECT_EQ(state.play.score, 1) << "the coin step saw the moved cat";
    const Names names = described(state, *scene);
    ASSERT_EQ(names.size(), 5U);
    EXPECT_EQ(names[1], "score 0 at 700,30") << "the text is made before the pickup";
    EXPECT_EQ((*scene)[3].at(), state.play.coin_rect.top_left()) << "the coin at its new place";
    EXPECT_NE((*scene)[3].at(), (Point{482, 300}));
    EXPECT_EQ(names[4], "walk 3.0 at 324,220") << "the cat last, where it moved to";
}

TEST_F(Screens, ChoosingAgainReplacesOnlyTheCat)
{
    pass({mouse_down()}, {600, 550});
    for (int n = 0; n < 25; ++n) {
        pass({}, {0, 0}, KeySnapshot::with({6}));
    }
    state.play.score = 7;
    state.play.coin_rect.set_center({900, 600});
    pass({mouse_down()}, {30, 30});
    ASSERT_FALSE(state.play.game_active);
    const PlayState& s = state.play;
    const auto snapshot = std::tuple{s.score,   s.animation_ticks, s.coin_ticks, s.direction,
                                     s.walking, s.playing,         s.played,     s.coin_rect};
    for (int n = 0; n < 5; ++n) {
        pass({}, {0, 0}, KeySnapshot::with({6}));
    }
    EXPECT_EQ((std::tuple{s.score, s.animation_ticks, s.coin_ticks, s.direction, s.walking,
                          s.playing, s.played, s.coin_rect}),
              snapshot)
        << "frozen while the selection screen shows";

    pass({mouse_down()}, {800, 600});
    EXPECT_EQ(chosen_cat(state), clown);
    EXPECT_EQ(s.direction, Direction::right);
    EXPECT_EQ(s.score, 7);
    EXPECT_EQ(s.coin_rect.center(), (Point{900, 600}));
    EXPECT_EQ(s.animation_ticks, std::get<1>(snapshot) + 1) << "the animation goes on";
    EXPECT_EQ(s.cat_rect, (Rect{320, 220, 160, 160})) << "the new cat starts at its start place";
}

// Nothing of a sheet is kept between choices: the file is read at every click.
TEST_F(Screens, EveryChoiceReadsTheSheetAgain)
{
    pass({mouse_down()}, {600, 550});
    EXPECT_EQ(chosen_cat(state), creme);
    pass({mouse_down()}, {30, 30});

    save_png(*cat_sheet(128, 672, 99), dir.graphics() / "creme.png");
    pass({mouse_down()}, {600, 550});
    EXPECT_EQ(chosen_cat(state), 99) << "the sheet changed between the clicks";
    pass({mouse_down()}, {30, 30});

    std::filesystem::resize_file(dir.graphics() / "creme.png", 100);
    EXPECT_THROW(pass({mouse_down()}, {600, 550}), Failure) << "the sheet broke after a click";
    EXPECT_FALSE(state.play.game_active);
}

// Back and a new choice within one batch show the new cat in the very next
// frame, in the same place and pose as the old one: its picture must not
// compare equal to the last frame's, for its pixels are new. Several choices
// in one batch too, whose frames may take the addresses of the last frame's.
TEST_F(Screens, ANewCatIsNeverTheSamePictureAsTheOld)
{
    GameState s = screens_state(
        font_path, {Rect{0, 0, 200, 200}, start_picture_rects[1], start_picture_rects[2]});
    Scene last = pass(s, {mouse_down()}, {30, 30}).value();
    for (const int presses : {2, 4, 6, 2}) {
        save_png(*cat_sheet(128, 672, static_cast<Uint8>(presses + 90)),
                 dir.graphics() / "creme.png");
        const Scene next = pass(s, {wheel(0, presses)}, {30, 30}).value();
        ASSERT_EQ(chosen_cat(s), presses + 90);
        ASSERT_EQ(described(s, next).back(), "walk 0.0 at 320,220") << presses << " presses";
        EXPECT_NE(last.back(), next.back()) << presses << " presses";
        last = next;
    }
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
    EXPECT_FALSE(state.play.game_active);
    EXPECT_FALSE(state.cat);
}

TEST_F(Screens, TheScoreTextShowsAPickupFromTheNextPass)
{
    pass({mouse_down()}, {600, 550});
    state.play.coin_rect = Rect::from_center({32, 32}, {400, 300});  // under the cat

    // The score's place in the scene, and its pixels.
    const auto expect_text = [&](const Scene& scene, int n, const char* when) {
        const Placed& score = scene.at(1);
        EXPECT_EQ(described(state, score), "score " + std::to_string(n) + " at 700,30") << when;
        const SurfacePtr rendered = state.pictures.score_font.render_solid(score_text(n), black);
        const SurfacePtr drawn = fixture::screen({120, 200, 90, 255}, rendered->w, rendered->h);
        const SurfacePtr expected = fixture::screen({120, 200, 90, 255}, rendered->w, rendered->h);
        draw(score.picture(), *drawn, {0, 0});
        SDL_BlitSurface(rendered.get(), nullptr, expected.get(), nullptr);
        for (int y = 0; y < rendered->h; ++y) {
            for (int x = 0; x < rendered->w; ++x) {
                ASSERT_EQ(at(*drawn, x, y), at(*expected, x, y)) << when << " at " << x << "," << y;
            }
        }
    };
    const Scene pickup = pass({}, {0, 0}).value();
    EXPECT_EQ(state.play.score, 1);
    expect_text(pickup, 0, "in the pass of the pickup");
    const Scene next = pass({}, {0, 0}).value();
    ASSERT_EQ(state.play.score, 1);
    expect_text(next, 1, "in the next pass");
}
