// Drawing only what changed: which areas a new frame changes, when the whole
// frame is drawn instead, and that what reaches the window is, pass after
// pass, exactly the frame drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "damage.hpp"
#include "game_fixture.hpp"
#include "renderer.hpp"

using namespace fixture;

namespace {

std::vector<Rect> sorted(std::vector<Rect> areas)
{
    std::sort(areas.begin(), areas.end(), [](const Rect& a, const Rect& b) {
        return std::tie(a.y, a.x, a.h, a.w) < std::tie(b.y, b.x, b.h, b.w);
    });
    return areas;
}

std::string listed(const std::vector<Rect>& areas)
{
    std::ostringstream all;
    for (const Rect& r : sorted(areas)) {
        all << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ") ";
    }
    return areas.empty() ? "none" : all.str();
}

// The first pixel where two surfaces of one size and layout differ, as text;
// empty when they show the same.
std::string first_difference(const SDL_Surface& a, const SDL_Surface& b)
{
    for (int y = 0; y < a.h; ++y) {
        const auto* ra = reinterpret_cast<const Uint32*>(row_of(a, y));
        const auto* rb = reinterpret_cast<const Uint32*>(row_of(b, y));
        if (std::memcmp(ra, rb, static_cast<std::size_t>(a.w) * 4) == 0) {
            continue;
        }
        for (int x = 0; x < a.w; ++x) {
            if (ra[x] != rb[x]) {
                std::ostringstream where;
                where << "at " << x << "," << y << ": " << at(a, x, y) << " against "
                      << at(b, x, y);
                return where.str();
            }
        }
    }
    return "";
}

void copy_area(const SDL_Surface& from, SDL_Surface& to, const Rect& area)
{
    SDL_Rect r{area.x, area.y, area.w, area.h};
    ASSERT_EQ(SDL_BlitSurface(sdl_source(from), &r, &to, &r), 0) << SDL_GetError();
}

// ---- a small window and a few plain pictures -----------------------------------

constexpr Size small_window{40, 30};

struct Pictures {
    Image ground = picture(in_alpha_layout(*solid(40, 30, {30, 120, 60, 255})));
    Image a = frame_of({200, 50, 50, 255}, {6, 4});
    Image a_again = frame_of({200, 50, 50, 255}, {6, 4});  // the same pixels, another picture
    Image b = frame_of({50, 50, 200, 255}, {5, 5});
    Image big = frame_of({220, 220, 40, 255}, {36, 28});
    // Half transparent: what shows through it depends on what lies beneath.
    Image veil = picture(in_alpha_layout(*solid(10, 8, {255, 255, 255, 128})));
    Image small_ground = picture(in_alpha_layout(*solid(40, 20, {30, 120, 60, 255})));
    Image thin_ground = picture(in_alpha_layout(*solid(40, 30, {30, 120, 60, 200})));
};

// ---- damage ----------------------------------------------------------------------

struct DamageCase {
    const char* what;
    Scene last;
    Scene next;
    std::vector<Rect> expected;
};

TEST(Damage, AreasWherePicturesMovedAppearedWentAwayOrChanged)
{
    const Pictures p;
    const Placed ground{p.ground, {0, 0}};
    const std::vector<DamageCase> cases{
        {"nothing changed", {ground, {p.a, {2, 2}}}, {ground, {p.a, {2, 2}}}, {}},
        {"moved far: where it was and where it is",
         {ground, {p.a, {2, 2}}},
         {ground, {p.a, {20, 20}}},
         {{2, 2, 6, 4}, {20, 20, 6, 4}}},
        {"moved a little: one area",
         {ground, {p.a, {2, 2}}},
         {ground, {p.a, {4, 3}}},
         {{2, 2, 8, 5}}},
        {"moved next to where it was: one area",
         {ground, {p.a, {0, 0}}},
         {ground, {p.a, {6, 0}}},
         {{0, 0, 12, 4}}},
        {"appeared", {ground}, {ground, {p.a, {2, 2}}}, {{2, 2, 6, 4}}},
        {"went away", {ground, {p.a, {2, 2}}}, {ground}, {{2, 2, 6, 4}}},
        {"another picture of the same pixels in its place",
         {ground, {p.a, {2, 2}}},
         {ground, {p.a_again, {2, 2}}},
         {{2, 2, 6, 4}}},
        {"another picture in its place",
         {ground, {p.a, {2, 2}}},
         {ground, {p.b, {2, 2}}},
         {{2, 2, 6, 5}}},
        {"the same pictures stacked the other way round",
         {ground, {p.a, {2, 2}}, {p.b, {20, 20}}},
         {ground, {p.b, {20, 20}}, {p.a, {2, 2}}},
         {{2, 2, 6, 4}, {20, 20, 5, 5}}},
        {"partly outside the window: the part inside",
         {ground, {p.a, {-3, -2}}},
         {ground, {p.a, {37, 28}}},
         {{0, 0, 3, 2}, {37, 28, 3, 2}}},
        {"wholly outside the window", {ground, {p.a, {50, 50}}}, {ground, {p.a, {-9, 60}}}, {}},
        {"a change under an unchanged picture",
         {ground, {p.a, {2, 2}}, {p.veil, {0, 0}}},
         {ground, {p.a, {3, 2}}, {p.veil, {0, 0}}},
         {{2, 2, 7, 4}}},
    };
    for (const DamageCase& c : cases) {
        const std::vector<Rect> found = damage(drawn(c.last), drawn(c.next), small_window);
        EXPECT_EQ(sorted(found), sorted(c.expected))
            << c.what << ": found " << listed(found) << ", expected " << listed(c.expected);
    }
}

// A picture's old area comes from what was kept of it, not from the picture:
// the score text is made again in the same place, the frames of a cat chosen
// again may take the addresses of the last cat's.
TEST(Damage, TheOldAreaIsTheOneThePictureCoveredThen)
{
    const Pictures p;
    DrawnFrame last = drawn({{p.ground, {0, 0}}, {p.a, {2, 2}}});
    last[1].area = {2, 2, 12, 9};  // the text it was then, longer than the one there now
    const std::vector<Rect> found =
        damage(last, drawn({{p.ground, {0, 0}}, {p.a_again, {2, 2}}}), small_window);
    EXPECT_EQ(sorted(found), (std::vector<Rect>{{2, 2, 12, 9}})) << listed(found);
}

// The old picture gone and a new one of the same pixels made at its very
// address (the storage of one optional), placed where it stood: still
// another picture, which the window must be shown.
TEST(Damage, ANewPictureAtAnOldOnesAddressIsAChange)
{
    const Pictures p;
    std::optional<Image> text = frame_of({10, 10, 10, 255}, {6, 4});
    const Image* address = &*text;
    const DrawnFrame last = drawn({{p.ground, {0, 0}}, {*text, {2, 2}}});
    text.reset();
    text.emplace(frame_of({10, 10, 10, 255}, {6, 4}));
    ASSERT_EQ(&*text, address);
    const std::vector<Rect> found =
        damage(last, drawn({{p.ground, {0, 0}}, {*text, {2, 2}}}), small_window);
    EXPECT_EQ(sorted(found), (std::vector<Rect>{{2, 2, 6, 4}})) << listed(found);
}

// ---- the renderer ----------------------------------------------------------------

// One pass of a sequence: the scene, and what the renderer must say changed
// ("whole" for the whole window).
struct Pass {
    const char* what;
    Scene scene;
    std::optional<std::vector<Rect>> areas;  // none: the whole window
    bool another_surface = false;
    bool exposed = false;
};

// Draws the passes in turn on one surface (a new one where a pass says so)
// and checks the areas it reports. Beside it runs the loop that draws every
// frame whole on a surface of its own: after each pass the surface, and the
// window, which is only given the reported areas, must hold what that one holds.
void play_passes(const std::vector<Pass>& passes)
{
    const Rgba unknown{255, 0, 255, 255};  // what the surfaces hold before the first pass
    Renderer renderer;
    SurfacePtr target = screen(unknown, small_window.w, small_window.h);
    SurfacePtr every_pass_whole = screen(unknown, small_window.w, small_window.h);
    const SurfacePtr window = screen(unknown, small_window.w, small_window.h);
    const std::vector<Rect> whole{{0, 0, small_window.w, small_window.h}};
    for (const Pass& pass : passes) {
        if (pass.another_surface) {
            target = screen({0, 255, 255, 255}, small_window.w, small_window.h);
            every_pass_whole = screen({0, 255, 255, 255}, small_window.w, small_window.h);
        }
        if (pass.exposed) {
            renderer.redraw_whole();
        }
        const std::vector<Rect> found = renderer.draw(pass.scene, *target);
        render(pass.scene, *every_pass_whole);
        const std::vector<Rect>& expected = pass.areas ? *pass.areas : whole;
        EXPECT_EQ(sorted(found), sorted(expected))
            << pass.what << ": found " << listed(found) << ", expected " << listed(expected);
        EXPECT_EQ(first_difference(*target, *every_pass_whole), "") << pass.what << ": the surface";
        for (const Rect& area : found) {
            copy_area(*target, *window, area);
        }
        EXPECT_EQ(first_difference(*window, *every_pass_whole), "") << pass.what << ": the window";
    }
}

TEST(Renderer, DrawsOnlyTheChangedAreasWithEverythingStackedThere)
{
    const Pictures p;
    const Placed ground{p.ground, {0, 0}};
    const Placed veil{p.veil, {1, 1}};
    const std::vector<Rect> none{};
    play_passes({
        {"the first pass", {ground, {p.a, {2, 2}}, veil, {p.b, {30, 20}}}, std::nullopt},
        {"the same frame", {ground, {p.a, {2, 2}}, veil, {p.b, {30, 20}}}, none},
        {"the picture under the veil moved",
         {ground, {p.a, {4, 2}}, veil, {p.b, {30, 20}}},
         {{{2, 2, 8, 4}}}},
        {"the veil moved over it",
         {ground, {p.a, {4, 2}}, {p.veil, {3, 1}}, {p.b, {30, 20}}},
         {{{1, 1, 12, 8}}}},
        {"the top picture moved, the one beneath went away",
         {ground, {p.veil, {3, 1}}, {p.b, {25, 18}}},
         // Each picture after the one that went takes the place before it
         // in the order: where they were and where they are, merged.
         {{{3, 1, 10, 8}, {25, 18, 10, 7}}}},
    });
}

TEST(Renderer, DrawsTheWholeFrameWhenTheWindowCannotKeepWhatItShows)
{
    const Pictures p;
    const Placed ground{p.ground, {0, 0}};
    const std::vector<Rect> none{};
    play_passes({
        {"the first pass", {ground, {p.a, {2, 2}}}, std::nullopt},
        {"nothing changed", {ground, {p.a, {2, 2}}}, none},
        {"exposed", {ground, {p.a, {2, 2}}}, std::nullopt, false, true},
        {"nothing changed again", {ground, {p.a, {2, 2}}}, none},
        {"another surface", {ground, {p.a, {2, 2}}}, std::nullopt, true},
        {"a change of most of the frame", {ground, {p.big, {2, 1}}}, std::nullopt},
        {"nothing changed after it", {ground, {p.big, {2, 1}}}, none},
        // Where the ground leaves the window uncovered, or lets it show
        // through, the window keeps what earlier passes drew: only drawing
        // everything again gives what drawing the whole frame every pass gives.
        {"a ground smaller than the window",
         {{p.small_ground, {0, 0}}, {p.a, {2, 2}}},
         std::nullopt},
        {"the same again", {{p.small_ground, {0, 0}}, {p.a, {2, 2}}}, std::nullopt},
        {"a ground that is not opaque", {{p.thin_ground, {0, 0}}, {p.a, {2, 2}}}, std::nullopt},
        {"the same again", {{p.thin_ground, {0, 0}}, {p.a, {2, 2}}}, std::nullopt},
        {"a ground moved off the corner", {{p.ground, {1, 0}}, {p.a, {2, 2}}}, std::nullopt},
        {"the whole ground back", {ground, {p.a, {2, 2}}}, std::nullopt},
        {"and nothing changed", {ground, {p.a, {2, 2}}}, none},
    });
}

// ---- random play on the real pictures ---------------------------------------------

constexpr int identity_passes = 4000;

// What the random player did, to show that every kind of pass came up.
struct Seen {
    std::array<int, cats.size()> choices{};  // of each cat
    int backs = 0;
    int pickups = 0;
    int wraps_left = 0;  // left the window at its left edge, and so on
    int wraps_right = 0;
    int wraps_top = 0;
    int wraps_bottom = 0;
    int quiet = 0;    // passes that changed nothing
    int partial = 0;  // passes drawn only in part
};

// A player's keys: a direction, keypad 5, two keys at once or none, held
// for a while.
KeySnapshot random_keys(std::mt19937& rng)
{
    std::uniform_int_distribution<int> roll(0, 11);
    const int k = roll(rng);
    if (k >= 9) {
        return {};
    }
    KeySnapshot keys = KeySnapshot::with({k + 1});
    if (roll(rng) == 0) {
        keys.keypad.at(static_cast<std::size_t>(1 + roll(rng) % 9)) = true;
    }
    return keys;
}

// Puts the cat just inside one edge, and holds the key that walks it out there.
KeySnapshot towards_an_edge(PlayState& play, int edge)
{
    Rect& cat = play.cat_rect;
    switch (edge % 4) {
    case 0:
        cat.set_left(8);
        return KeySnapshot::with({4});
    case 1:
        cat.set_right(screen_width - 8);
        return KeySnapshot::with({6});
    case 2:
        cat.set_top(8);
        return KeySnapshot::with({8});
    default:
        cat.set_bottom(screen_height - 8);
        return KeySnapshot::with({2});
    }
}

TEST(Renderer, WhatReachesTheWindowIsTheWholeFrameAfterEveryPassOfRandomPlay)
{
    TtfSession ttf;
    GameState s = start_up(window_layout);
    const StartupPictures& p = s.pictures;
    std::mt19937 rng(190);  // the player's own chance
    const RandomSource random = seeded_random(19);
    std::uniform_int_distribution<int> percent(0, 99);

    Renderer renderer;
    const SurfacePtr target = screen({255, 0, 255, 255});
    const SurfacePtr window = screen({255, 0, 255, 255});
    const SurfacePtr every_pass_whole = screen({255, 0, 255, 255});
    Seen seen;
    KeySnapshot keys;
    int edge = 0;
    int steady = 0;  // passes left of a walk out of the window, undisturbed

    for (int pass = 0; pass < identity_passes; ++pass) {
        // Presses now and then: on each cat, the back button or anywhere.
        std::vector<SDL_Event> batch;
        Point mouse{percent(rng) * screen_width / 100, percent(rng) * screen_height / 100};
        const int press = steady > 0 ? 100 : percent(rng);
        if (press < 6) {
            const std::size_t k = static_cast<std::size_t>(press) % cats.size();
            mouse = p.cat_pictures.at(k).rect.center();
            batch.push_back(mouse_down());
        } else if (press < 8) {
            mouse = p.back_button_rect.center();
            batch.push_back(mouse_down());
        } else if (press < 9) {
            batch.push_back(mouse_down(SDL_BUTTON_RIGHT));
        }
        if (steady > 0) {
            --steady;
        } else if (percent(rng) < 4) {
            keys = random_keys(rng);
        }
        PlayState& play = s.play;
        if (play.game_active && percent(rng) < 2) {
            play.coin_rect.set_center(play.cat_rect.center());  // a pickup this pass
        }
        if (play.game_active && steady == 0 && percent(rng) < 1) {
            keys = towards_an_edge(play, edge++);
            steady = 60;
        }
        const bool was_active = play.game_active;
        const Rect cat_before = play.cat_rect;
        const int score_before = play.score;

        const std::optional<Scene> scene = run_pass(s, input_of(batch, mouse, keys), random);
        ASSERT_TRUE(scene);
        const std::vector<Rect> areas = renderer.draw(*scene, *target);
        render(*scene, *every_pass_whole);
        for (const Rect& area : areas) {
            copy_area(*target, *window, area);
        }
        ASSERT_EQ(first_difference(*target, *every_pass_whole), "") << "the surface, pass " << pass;
        ASSERT_EQ(first_difference(*window, *every_pass_whole), "") << "the window, pass " << pass;

        seen.quiet += areas.empty() ? 1 : 0;
        seen.partial +=
            !areas.empty() && areas.front().w * areas.front().h < screen_width * screen_height ? 1
                                                                                               : 0;
        seen.pickups += play.score - score_before;
        if (play.game_active && !was_active) {
            for (std::size_t k = 0; k < cats.size(); ++k) {
                seen.choices.at(k) += p.cat_pictures.at(k).rect.contains(mouse) ? 1 : 0;
            }
        } else if (!play.game_active && was_active) {
            ++seen.backs;
        } else if (play.game_active) {
            const Rect& cat = play.cat_rect;
            seen.wraps_left += cat.x - cat_before.x > screen_width / 2 ? 1 : 0;
            seen.wraps_right += cat_before.x - cat.x > screen_width / 2 ? 1 : 0;
            seen.wraps_top += cat.y - cat_before.y > screen_height / 2 ? 1 : 0;
            seen.wraps_bottom += cat_before.y - cat.y > screen_height / 2 ? 1 : 0;
        }
    }
    for (std::size_t k = 0; k < cats.size(); ++k) {
        EXPECT_GT(seen.choices.at(k), 0) << "cat " << cats.at(k).sheet << " never chosen";
    }
    EXPECT_GT(seen.backs, 0);
    EXPECT_GT(seen.pickups, 0);
    EXPECT_GT(seen.wraps_left, 0);
    EXPECT_GT(seen.wraps_right, 0);
    EXPECT_GT(seen.wraps_top, 0);
    EXPECT_GT(seen.wraps_bottom, 0);
    EXPECT_GT(seen.quiet, 0);
    EXPECT_GT(seen.partial, 0);
}

}  // namespace
