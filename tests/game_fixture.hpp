// A game state made of single-colour pictures of the real sizes, and the
// names of what a scene shows, so that a test can read a frame as a list.
#pragma once

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "event_batch.hpp"
#include "fixtures.hpp"
#include "game.hpp"

namespace fixture {

// The start-up rectangles of the cats' pictures, 200 x 200 each.
inline const std::array<Rect, cats.size()> start_picture_rects = [] {
    std::array<Rect, cats.size()> rects;
    for (std::size_t k = 0; k < cats.size(); ++k) {
        rects.at(k) = Rect::from_center({200, 200}, cats.at(k).picture_center);
    }
    return rects;
}();

inline constexpr Rgba meadow_colour{120, 200, 90, 255};
inline constexpr Rgba forest_colour{20, 90, 40, 255};
// The colour of the picture of cat k (the first three, then any others).
inline Rgba picture_colour(std::size_t k)
{
    constexpr std::array<Rgba, 3> first{
        {{230, 200, 150, 255}, {130, 130, 140, 255}, {250, 250, 250, 255}}};
    return k < first.size() ? first.at(k) : Rgba{90, 30, static_cast<Uint8>(20 * k), 255};
}
inline constexpr Rgba button_colour{200, 40, 200, 255};

inline Rgba coin_colour(int k) { return {240, static_cast<Uint8>(10 + 6 * k), 40, 255}; }

// Everything start-up makes, as plain coloured pictures; the first cats'
// pictures stand at `picture_rects` (and are that large), the others at
// start_picture_rects.
inline GameState screens_state(const std::filesystem::path& font_path,
                               const std::vector<Rect>& picture_rects = {})
{
    std::array<CatPicture, cats.size()> cat_pictures;
    for (std::size_t k = 0; k < cats.size(); ++k) {
        const Rect rect =
            k < picture_rects.size() ? picture_rects.at(k) : start_picture_rects.at(k);
        cat_pictures.at(k) = {frame_of(picture_colour(k), rect.size()), rect};
    }
    std::vector<Image> coins;
    for (int k = 0; k < coin_frames; ++k) {
        coins.push_back(frame_of(coin_colour(k), {32, 32}));
    }
    PlayState play;
    play.coin_rect = Rect::from_center({32, 32}, coin_start);
    auto budget = std::make_unique<PictureBudget>(picture_budget_bytes);
    Font font = Font::open(font_path.string(), font_size, score_characters,
                           {screen_width, screen_height}, *budget);
    return GameState{
        play,
        {.budget = std::move(budget),
         .screen_format = window_layout,
         .score_font = std::move(font),
         .meadow = picture(in_alpha_layout(*solid(screen_width, screen_height, meadow_colour))),
         .forest = picture(in_alpha_layout(*solid(screen_width, screen_height, forest_colour))),
         .cat_pictures = std::move(cat_pictures),
         .back_button = frame_of(button_colour, {48, 48}),
         .back_button_rect = Rect::from_top_left({48, 48}, button_top_left),
         .coin_frames = std::move(coins)},
        std::nullopt,
        {},
    };
}

// What a placed picture is, by the picture it points to, and where:
// "forest at 0,0", "tavro_pic.png at 500,450", "score 3 at 700,30",
// "coin 4 at 184,384", "walk 0.1 at 320,220", "sit 5 ...", "play 19 ...".
// A picture is found by its identity, so that one of an earlier cat or an
// earlier score is "?".
inline std::string described(const GameState& s, const Placed& placed)
{
    const StartupPictures& p = s.pictures;
    const PictureId picture = placed.id();
    std::string what = "?";
    if (picture == p.forest.id()) {
        what = "forest";
    } else if (picture == p.meadow.id()) {
        what = "meadow";
    } else if (picture == p.back_button.id()) {
        what = "back button";
    } else if (picture == s.score_picture.picture.id()) {
        what = "score " + std::to_string(s.score_picture.shows);
    }
    for (std::size_t k = 0; k < p.cat_pictures.size(); ++k) {
        if (picture == p.cat_pictures.at(k).picture.id()) {
            what = cats.at(k).picture;
        }
    }
    for (std::size_t k = 0; k < p.coin_frames.size(); ++k) {
        if (picture == p.coin_frames.at(k).id()) {
            what = "coin " + std::to_string(k);
        }
    }
    if (s.cat) {
        for (std::size_t d = 0; d < s.cat->walk.size(); ++d) {
            for (std::size_t k = 0; k < s.cat->walk[d].size(); ++k) {
                if (picture == s.cat->walk[d][k].id()) {
                    what = "walk " + std::to_string(d) + "." + std::to_string(k);
                }
            }
        }
        for (std::size_t k = 0; k < s.cat->sit.size(); ++k) {
            if (picture == s.cat->sit[k].id()) {
                what = "sit " + std::to_string(k);
            }
        }
        for (std::size_t k = 0; k < s.cat->play.size(); ++k) {
            if (picture == s.cat->play[k].id()) {
                what = "play " + std::to_string(k);
            }
        }
    }
    return what + " at " + std::to_string(placed.at().x) + "," + std::to_string(placed.at().y);
}

inline std::vector<std::string> described(const GameState& s, const Scene& scene)
{
    std::vector<std::string> all;
    for (const Placed& placed : scene) {
        all.push_back(described(s, placed));
    }
    return all;
}

// A cat sheet of 4 x 21 cells, each cell one colour that names its row and
// column; the leftover strips are magenta.
inline Rgba cell_colour(int row, int column, Uint8 cat)
{
    return {static_cast<Uint8>(10 * row), static_cast<Uint8>(20 + 50 * column), cat, 255};
}

inline SurfacePtr cat_sheet(int w, int h, Uint8 cat)
{
    const int cw = w / 4;
    const int ch = h / 21;
    return painted(w, h, [=](int x, int y) {
        if (x >= 4 * cw || y >= 21 * ch) {
            return Rgba{255, 0, 255, 255};
        }
        return cell_colour(y / ch + 1, x / cw, cat);
    });
}

inline SDL_Event mouse_down(Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    return e;
}

inline SDL_Event wheel(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    return e;
}

inline SDL_Event of_type(Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}

// Uniform numbers from a generator of the test's own seed.
inline RandomSource seeded_random(unsigned seed)
{
    return [engine = std::mt19937{seed}](int low, int high) mutable {
        return std::uniform_int_distribution<int>(low, high)(engine);
    };
}

}  // namespace fixture
