// Everything the game keeps from one pass of the main loop to the next: the
// play values, the pictures of start-up and the chosen cat's frames.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "animation.hpp"
#include "budget.hpp"
#include "facts.hpp"
#include "font.hpp"
#include "image.hpp"
#include "play_state.hpp"
#include "rect.hpp"

// The chosen cat's frames.
struct CatFrames {
    std::vector<std::vector<Image>> walk;  // a cycle for each direction
    std::vector<Image> sit;
    std::vector<Image> play;

    // The picture of a frame that the animation names.
    [[nodiscard]] const Image& at(const CatFrame& frame) const
    {
        const auto index = static_cast<std::size_t>(frame.index);
        switch (frame.pose) {
        case Pose::walk:
            return walk.at(static_cast<std::size_t>(frame.direction)).at(index);
        case Pose::sit:
            return sit.at(index);
        case Pose::play:
            break;
        }
        return play.at(index);
    }
};

// What create_cat makes of a sheet: the frames and where the cat starts.
struct CatSprites {
    CatFrames frames;
    Rect cat_rect;
};

// A cat's picture on the selection screen and where it stands, which is
// also where a press chooses it.
struct CatPicture {
    Image picture;
    Rect rect;
};

// What start-up reads and makes; nothing changes it afterwards.
struct StartupPictures {
    // What every picture of the game is taken from, the chosen cats' frames
    // too: first, so that it outlives them all.
    std::unique_ptr<PictureBudget> budget;
    Uint32 screen_format = 0;  // the window's pixel layout, which every picture is made in
    Font score_font;           // the font of the score text
    Image meadow;              // the play screen's background
    Image forest;              // the selection screen's background, as large as the window
    std::array<CatPicture, cats.size()> cat_pictures;  // in the order of `cats` (facts.hpp)
    Image back_button;
    Rect back_button_rect;
    std::vector<Image> coin_frames;  // the coin's turn, in order
};

// The score as text, made again only when the score has changed.
struct ScorePicture {
    Image picture;
    int shows = -1;  // the score it shows; none yet
};

struct GameState {
    PlayState play;
    const StartupPictures pictures;
    std::optional<CatFrames> cat;  // none until the first choice
    ScorePicture score_picture;    // no state of the game: what the last play step showed
};
