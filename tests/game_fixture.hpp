// A game state made of labelled, single-colour pictures, so that a pixel on
// the screen tells which frame or picture was drawn there.
#pragma once

#include <filesystem>
#include <string>

#include "fixtures.hpp"
#include "game.hpp"

namespace fixture {

enum class Kind : Uint8 { walk = 60, sit = 120, play = 180, coin = 240 };

inline Rgba label(Kind kind, int index, Uint8 cat = 40)
{
    return {static_cast<Uint8>(kind), static_cast<Uint8>(10 + 6 * index), cat, 255};
}

// "walk 3.2", "sit 5", "play 19", "coin 4", or "-" for anything else.
inline std::string shown(const Image& screen, Point p)
{
    const Rgba c = at(screen, p.x, p.y);
    const int index = (c.g - 10) / 6;
    switch (static_cast<Kind>(c.r)) {
    case Kind::walk:
        return "walk " + std::to_string(index / 4) + "." + std::to_string(index % 4);
    case Kind::sit:
        return "sit " + std::to_string(index);
    case Kind::play:
        return "play " + std::to_string(index);
    case Kind::coin:
        return "coin " + std::to_string(index);
    }
    return "-";
}

inline Image frame_of(Rgba c, Size size)
{
    Image frame = solid(size.w, size.h, c).converted(window_layout);
    frame.set_color_key(black);
    return frame;
}

// Gives the state a cat whose frames are labelled; the rectangle is left alone.
inline void give_labelled_cat(GameState& s, Size size = {16, 16}, Uint8 cat = 40)
{
    s.cat_walk.clear();
    s.cat_play.clear();
    s.cat_sit.clear();
    for (int d = 0; d < 8; ++d) {
        std::vector<Image> cycle;
        for (int k = 0; k < 4; ++k) {
            cycle.push_back(frame_of(label(Kind::walk, 4 * d + k, cat), size));
        }
        s.cat_walk.push_back(std::move(cycle));
    }
    for (int k = 0; k < 20; ++k) {
        s.cat_play.push_back(frame_of(label(Kind::play, k, cat), size));
    }
    for (int k = 0; k < 6; ++k) {
        s.cat_sit.push_back(frame_of(label(Kind::sit, k, cat), size));
    }
}

inline void give_labelled_coins(GameState& s, Size size = {32, 32})
{
    s.coins.clear();
    for (int k = 0; k < 9; ++k) {
        s.coins.push_back(frame_of(label(Kind::coin, k), size));
    }
    s.coin_rec = Rect::from_center(size, {200, 400});
}

// A cat sheet of 4 x 21 cells, each cell one colour that names its row and
// column; the leftover strips are magenta.
inline Rgba cell_colour(int row, int column, Uint8 cat)
{
    return {static_cast<Uint8>(10 * row), static_cast<Uint8>(20 + 50 * column), cat, 255};
}

inline Image cat_sheet(int w, int h, Uint8 cat)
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

// Everything start-up makes, as plain coloured pictures of the real sizes.
inline GameState screens_state(const std::filesystem::path& font_path)
{
    GameState s;
    s.screen_format = window_layout;
    s.font = Font::open(font_path.string(), 90, score_characters, {screen_width, screen_height});
    s.bg = solid(1276, 740, {120, 200, 90, 255}).converted(window_layout);
    s.bg2 = solid(1276, 740, {20, 90, 40, 255}).converted(window_layout);
    s.tavro_pic = frame_of({230, 200, 150, 255}, {200, 200});
    s.maus_pic = frame_of({130, 130, 140, 255}, {200, 200});
    s.clown_pic = frame_of({250, 250, 250, 255}, {200, 200});
    s.tavro_pic_rec = Rect::from_center({200, 200}, {600, 550});
    s.maus_pic_rec = Rect::from_center({200, 200}, {400, 620});
    s.clown_pic_rec = Rect::from_center({200, 200}, {800, 600});
    s.button = frame_of({200, 40, 200, 255}, {48, 48});
    s.button_rec = Rect::from_top_left({48, 48}, {20, 20});
    give_labelled_coins(s);
    return s;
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

}  // namespace fixture
