// Long play: the real assets driven through the pass function for 100,000
// passes with random keys, presses and wheel steps. Run under the sanitizers
// too; the checks here catch what they cannot see (state out of range, the
// frames of earlier cats kept alive).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

#include "game_fixture.hpp"
#include "movement.hpp"
#include "renderer.hpp"

using namespace fixture;

namespace {

constexpr int passes = 100'000;

// Where a random press lands: often on something that reacts, sometimes anywhere.
Point random_mouse(const GameState& s, std::mt19937& rng)
{
    const StartupPictures& p = s.pictures;
    std::vector<Rect> targets;
    for (const CatPicture& cat : p.cat_pictures) {
        targets.push_back(cat.rect);
    }
    targets.push_back(p.back_button_rect);
    const int count = static_cast<int>(targets.size());
    std::uniform_int_distribution<int> pick(0, count + 1);
    const int k = pick(rng);
    if (k >= count) {
        return {std::uniform_int_distribution<int>(-20, screen_width + 20)(rng),
                std::uniform_int_distribution<int>(-20, screen_height + 20)(rng)};
    }
    const Rect& r = targets.at(static_cast<std::size_t>(k));
    // One pixel past each edge as well, where a press must miss.
    return {std::uniform_int_distribution<int>(r.left() - 1, r.right())(rng),
            std::uniform_int_distribution<int>(r.top() - 1, r.bottom())(rng)};
}

std::vector<SDL_Event> random_batch(std::mt19937& rng)
{
    std::vector<SDL_Event> batch;
    std::uniform_int_distribution<int> roll(0, 99);
    while (roll(rng) < 5) {
        SDL_Event ev{};
        switch (roll(rng) % 4) {
        case 0:
        case 1:
            ev.type = SDL_MOUSEBUTTONDOWN;
            ev.button.button = static_cast<Uint8>(1 + roll(rng) % 3);
            break;
        case 2:
            ev.type = SDL_MOUSEWHEEL;
            ev.wheel.y = roll(rng) % 7 - 3;
            ev.wheel.x = roll(rng) % 3 - 1;
            break;
        default:
            ev.type = SDL_KEYDOWN;  // handled through the snapshot, not the event
            ev.key.keysym.scancode = SDL_SCANCODE_KP_5;
            break;
        }
        batch.push_back(ev);
    }
    return batch;
}

// Held keys change now and then, as a player's would: none, one, or a few.
KeySnapshot random_keys(std::mt19937& rng)
{
    KeySnapshot keys;
    std::uniform_int_distribution<int> roll(0, 9);
    const int held = roll(rng) % 4;
    for (int n = 0; n < held; ++n) {
        keys.keypad.at(static_cast<std::size_t>(1 + roll(rng) % 9)) = true;
    }
    return keys;
}

}  // namespace

TEST(Soak, HundredThousandRandomPassesOnTheRealAssets)
{
    TtfSession ttf;
    GameState state = start_up(window_layout);
    // A small screen: drawing clips to it, so the passes stay cheap while
    // every rule and every press runs as it does in the window.
    const SurfacePtr screen = blank(160, 120, window_layout);
    std::mt19937 rng(20261224);  // the test's own inputs
    const RandomSource random = seeded_random(7);

    KeySnapshot keys;
    int choices = 0;
    int backs = 0;
    int pickups = 0;
    int allocations_after_first_choice = -1;
    int most_allocations_after_a_choice = 0;

    for (int pass = 0; pass < passes; ++pass) {
        if (std::uniform_int_distribution<int>(0, 29)(rng) == 0) {
            keys = random_keys(rng);
        }
        const std::vector<SDL_Event> batch = random_batch(rng);
        const Point mouse = random_mouse(state, rng);
        const PlayState& play = state.play;
        const bool was_active = play.game_active;
        const int score_before = play.score;

        const std::optional<Scene> scene = run_pass(state, input_of(batch, mouse, keys), random);
        ASSERT_TRUE(scene) << "pass " << pass;
        render(*scene, *screen);

        const int presses = [&] {
            int n = 0;
            for (const SDL_Event& ev : batch) {
                n += presses_in(ev);
            }
            return n;
        }();
        if (presses > 0 && play.game_active != was_active) {
            (play.game_active ? choices : backs) += 1;
        }
        if (play.game_active && !was_active) {
            const int now = SDL_GetNumAllocations();
            if (allocations_after_first_choice < 0) {
                allocations_after_first_choice = now;
            }
            most_allocations_after_a_choice = std::max(most_allocations_after_a_choice, now);
        }

        ASSERT_GE(play.score, score_before) << "pass " << pass;
        ASSERT_LE(play.score, score_before + 1) << "pass " << pass;
        pickups += play.score - score_before;
        ASSERT_GE(play.animation_ticks, 0) << "pass " << pass;
        ASSERT_GE(play.coin_ticks, 0) << "pass " << pass;
        ASSERT_LT(play.coin_ticks, 90) << "pass " << pass;
        const Point coin = play.coin_rect.center();
        ASSERT_TRUE(coin.x >= 50 && coin.x <= 1100 && coin.y >= 50 && coin.y <= 700)
            << "pass " << pass << ": coin at " << coin.x << "," << coin.y;
        if (play.game_active) {
            ASSERT_TRUE(state.cat) << "pass " << pass;
            ASSERT_EQ(state.cat->walk.size(), std::size_t{walk_directions});
            ASSERT_EQ(state.cat->play.size(), std::size_t{play_frames});
            ASSERT_EQ(state.cat->sit.size(), std::size_t{sit_frames});
            ASSERT_EQ(scene->size(), 5U) << "pass " << pass;
            // The wrap keeps the cat within a step of the window's edges.
            const Rect& r = play.cat_rect;
            ASSERT_TRUE(r.left() >= -r.w - 2 * cat_speed &&
                        r.left() <= screen_width + 2 * cat_speed &&
                        r.top() >= -r.h - 2 * cat_speed && r.top() <= screen_height + 2 * cat_speed)
                << "pass " << pass << ": cat at " << r.x << "," << r.y;
        } else {
            ASSERT_EQ(scene->size(), 1 + cats.size()) << "pass " << pass;  // the forest, the cats
        }
    }

    RecordProperty("choices", choices);
    RecordProperty("pickups", pickups);
    std::printf("soak: %d passes, %d choices, %d backs, %d pickups, SDL allocations %d after "
                "the first choice, at most %d after any\n",
                passes, choices, backs, pickups, allocations_after_first_choice,
                most_allocations_after_a_choice);
    EXPECT_GE(choices, 300);
    // Every choice replaces the 58 frames of the previous cat: if the old ones
    // stayed alive, each choice would add well over a hundred allocations.
    EXPECT_LE(most_allocations_after_a_choice, allocations_after_first_choice + 32);
}
