// Everything the game keeps from one pass of the main loop to the next.
#pragma once

#include <SDL.h>

#include <array>
#include <vector>

#include "font.hpp"
#include "image.hpp"
#include "rect.hpp"

inline constexpr int screen_width = 1276;
inline constexpr int screen_height = 740;

// Which keypad keys 1 to 9 are held, taken once per play step.
struct KeySnapshot {
    std::array<bool, 10> keypad{};  // index = key digit; index 0 unused

    [[nodiscard]] bool held(int digit) const { return keypad.at(static_cast<std::size_t>(digit)); }
    static KeySnapshot from_keyboard_state(const Uint8* state);
    static KeySnapshot with(std::initializer_list<int> digits);
};

// The eight walk directions, counter-clockwise on screen from down-left; the
// value is also the index of the direction's walk cycle.
enum class Direction : int {
    down_left = 0,
    down = 1,
    down_right = 2,
    right = 3,
    up_right = 4,
    up = 5,
    up_left = 6,
    left = 7,
};

using WalkCycles = std::vector<std::vector<Image>>;

// One chosen cat's frames and its start rectangle.
struct CatSprites {
    WalkCycles cat_walk;          // 8 directions x 4 frames
    std::vector<Image> cat_play;  // 20 frames
    std::vector<Image> cat_sit;   // 6 frames
    Rect cat_rect;
};

struct GameState {
    // Screen and play values.
    bool game_active = false;
    int score = 0;
    int e = 0;  // cat animation ticks
    int j = 0;  // coin spin ticks
    Direction direction = Direction::down_left;
    int speed = 4;
    bool walk = true;
    bool play = false;
    bool played = false;

    // The chosen cat; empty until the first choice.
    WalkCycles cat_walk;
    std::vector<Image> cat_play;
    std::vector<Image> cat_sit;
    Rect rect;

    // The coin.
    std::vector<Image> coins;
    Rect coin_rec;

    // Fixed at start-up.
    Image bg;
    Image bg2;
    Image tavro_pic;
    Image maus_pic;
    Image clown_pic;
    Rect tavro_pic_rec;
    Rect maus_pic_rec;
    Rect clown_pic_rec;
    Image button;
    Rect button_rec;
    Font font;
    // The score text as last drawn, and the score it shows: made again only
    // when the score has changed.
    Image score_font;
    int score_font_shows = -1;
    Uint32 screen_format = SDL_PIXELFORMAT_RGB888;  // the window surface's layout
};
