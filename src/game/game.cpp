#include "game.hpp"

#include <memory>
#include <utility>

#include "animation.hpp"
#include "coin.hpp"
#include "failure.hpp"
#include "graphics_folder.hpp"
#include "movement.hpp"
#include "picture_file.hpp"
#include "spritesheet.hpp"

namespace {

// Looked up afresh before each file is opened: a few checks of a folder.
std::string asset_path(const std::string& name) { return graphics_folder() + name; }

// A sheet of huge cells would make huge frames: refused before they are made.
void require_frames_fit(const std::string& path, const SpriteSheet& sheet, const FrameCut& cut,
                        int count)
{
    const Size frame = sheet.frame_size(cut);
    const std::uint64_t bytes = std::uint64_t{static_cast<std::uint32_t>(frame.w)} *
                                static_cast<std::uint32_t>(frame.h) * 4 *
                                static_cast<std::uint32_t>(count);
    if (bytes > max_frames_bytes) {
        throw Failure("cannot cut " + path + ": its " + std::to_string(count) + " frames of " +
                      std::to_string(frame.w) + " x " + std::to_string(frame.h) +
                      " pixels would take " + std::to_string(bytes / (1024 * 1024)) +
                      " MiB (at most " + std::to_string(max_frames_bytes / (1024 * 1024)) +
                      " MiB)");
    }
}

// A sheet read from its file, its pixels charged on `budget`.
SpriteSheet read_sheet(const std::string& path, Uint32 screen_format, PictureBudget& budget)
{
    DecodedPicture pixels = read_pixels(path, screen_format, budget);
    return {std::move(pixels.surface), screen_format, std::move(pixels.charge)};
}

Image cat_frame(const SpriteSheet& sheet, const CatFrame& frame, const std::string& path,
                PictureBudget& budget)
{
    budget.keep_going(path, "cut");
    const SheetCell cell = cat_cell(frame);
    FrameCut cut = cat_cut;
    cut.frame = cell.column;
    cut.row = cell.row;
    return sheet.get_img(cut);
}

// The time that the work on pictures may take, from its start to its end.
class TimeLimit {
public:
    TimeLimit(PictureBudget& budget, const char* what) : budget_(budget)
    {
        budget.limit_time(max_pictures_time, what);
    }
    ~TimeLimit() { budget_.end_time_limit(); }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

private:
    PictureBudget& budget_;
};

void choose(GameState& state, const Cat& cat)
{
    // A sheet that fails changes nothing: the old frames go only once the
    // new ones are cut.
    const TimeLimit limit(*state.pictures.budget, "choosing a cat");
    CatSprites chosen = create_cat(cat.sheet, state.pictures.screen_format, *state.pictures.budget);
    state.cat = std::move(chosen.frames);
    state.play.cat_rect = chosen.cat_rect;
    state.play.game_active = true;
}

// The score's picture, made again only when the score has changed.
const ScorePicture& score_picture(GameState& state)
{
    ScorePicture& score = state.score_picture;
    if (score.shows != state.play.score) {
        score.picture = Image();  // the old text's bytes back to the budget first
        score.picture =
            state.pictures.score_font.text(score_text(state.play.score), black,
                                           state.pictures.screen_format, *state.pictures.budget);
        score.shows = state.play.score;
    }
    return score;
}

// ---- start-up steps, in the order start_up takes them -------------------------

Font open_score_font(PictureBudget& budget)
{
    // The score line must fit in the window: anything larger is not a score
    // a player can read, and would take memory out of all proportion.
    return Font::open(asset_path(font_file), font_size, score_characters,
                      {screen_width, screen_height}, budget);
}

Image read_meadow(Uint32 screen_format, PictureBudget& budget)
{
    return read_picture(asset_path(meadow_file), screen_format, budget);
}

Image read_forest(Uint32 screen_format, PictureBudget& budget)
{
    return read_picture(asset_path(forest_file), screen_format, budget)
        .resized({screen_width, screen_height});
}

std::array<CatPicture, cats.size()> read_cat_pictures(Uint32 screen_format, PictureBudget& budget)
{
    std::array<CatPicture, cats.size()> pictures;
    for (const std::size_t k : cat_pictures_read_order) {
        Image picture = read_picture(asset_path(cats.at(k).picture), screen_format, budget, black);
        const Rect rect = Rect::from_center(picture.size(), cats.at(k).picture_center);
        pictures.at(k) = {std::move(picture), rect};
    }
    return pictures;
}

Image cut_back_button(Uint32 screen_format, PictureBudget& budget)
{
    const std::string path = asset_path(buttons_file);
    const SpriteSheet buttons = read_sheet(path, screen_format, budget);
    require_frames_fit(path, buttons, back_button_cut, 1);
    return buttons.get_img(back_button_cut);
}

std::vector<Image> cut_coins(Uint32 screen_format, PictureBudget& budget)
{
    const std::string path = asset_path(coin_file);
    const SpriteSheet coins = read_sheet(path, screen_format, budget);
    require_frames_fit(path, coins, coin_cut, coin_frames);
    std::vector<Image> frames;
    frames.reserve(coin_frames);
    for (int frame = 0; frame < coin_frames; ++frame) {
        FrameCut cut = coin_cut;
        cut.frame = frame;
        frames.push_back(coins.get_img(cut));
    }
    return frames;
}

}  // namespace

SheetCell cat_cell(const CatFrame& frame)
{
    switch (frame.pose) {
    case Pose::walk:
        return cat_cell_in_run(walk_first_row,
                               static_cast<int>(frame.direction) * walk_frames + frame.index);
    case Pose::sit:
        return cat_cell_in_run(sit_first_row, frame.index);
    case Pose::play:
        break;
    }
    return cat_cell_in_run(play_first_row, frame.index);
}

GameState start_up(Uint32 screen_format, std::uint64_t budget_bytes)
{
    auto budget = std::make_unique<PictureBudget>(budget_bytes);
    const TimeLimit limit(*budget, "start-up");
    Font score_font = open_score_font(*budget);
    Image meadow = read_meadow(screen_format, *budget);
    Image forest = read_forest(screen_format, *budget);
    std::array<CatPicture, cats.size()> cat_pictures = read_cat_pictures(screen_format, *budget);
    Image back_button = cut_back_button(screen_format, *budget);
    const Rect back_button_rect = Rect::from_top_left(back_button.size(), button_top_left);
    std::vector<Image> coin_frames = cut_coins(screen_format, *budget);
    // The play values keep their start values but for the coin's place.
    PlayState play;
    play.coin_rect = Rect::from_center(coin_frames.front().size(), coin_start);
    return GameState{
        play,
        {.budget = std::move(budget),
         .screen_format = screen_format,
         .score_font = std::move(score_font),
         .meadow = std::move(meadow),
         .forest = std::move(forest),
         .cat_pictures = std::move(cat_pictures),
         .back_button = std::move(back_button),
         .back_button_rect = back_button_rect,
         .coin_frames = std::move(coin_frames)},
        std::nullopt,
        {},
    };
}

CatSprites create_cat(const std::string& filename, Uint32 screen_format, PictureBudget& budget)
{
    const std::string path = asset_path(filename);
    const SpriteSheet sheet = read_sheet(path, screen_format, budget);
    require_frames_fit(path, sheet, cat_cut, cat_frames);

    CatSprites cat;
    CatFrames& frames = cat.frames;
    frames.sit.reserve(sit_frames);
    for (int k = 0; k < sit_frames; ++k) {
        frames.sit.push_back(cat_frame(sheet, {Pose::sit, {}, k}, path, budget));
    }
    frames.play.reserve(play_frames);
    for (int k = 0; k < play_frames; ++k) {
        frames.play.push_back(cat_frame(sheet, {Pose::play, {}, k}, path, budget));
    }
    frames.walk.reserve(walk_directions);
    for (int d = 0; d < walk_directions; ++d) {
        std::vector<Image> cycle;
        cycle.reserve(walk_frames);
        for (int k = 0; k < walk_frames; ++k) {
            cycle.push_back(
                cat_frame(sheet, {Pose::walk, static_cast<Direction>(d), k}, path, budget));
        }
        frames.walk.push_back(std::move(cycle));
    }
    cat.cat_rect = Rect::from_center(frames.walk.front().front().size(), cat_start);
    return cat;
}

void selection_press(GameState& state, Point mouse)
{
    for (std::size_t k = 0; k < cats.size(); ++k) {
        if (state.pictures.cat_pictures.at(k).rect.contains(mouse)) {
            choose(state, cats.at(k));
            return;
        }
    }
}

Scene selection_scene(const GameState& state)
{
    Scene scene{{state.pictures.forest, {0, 0}}};
    for (const CatPicture& cat : state.pictures.cat_pictures) {
        scene.push_back({cat.picture, cat.rect.top_left()});
    }
    return scene;
}

void play_press(GameState& state, Point mouse)
{
    if (state.pictures.back_button_rect.contains(mouse)) {
        state.play.game_active = false;
    }
}

std::string score_text(int score) { return "score: " + std::to_string(score); }

Scene play_step(GameState& state, const KeySnapshot& pressed, const RandomSource& random)
{
    const StartupPictures& pictures = state.pictures;
    move_cat(state.play, pressed);
    Scene scene{{pictures.meadow, {0, 0}}};
    // The text is made before the coin step: a pickup shows from the next pass on.
    const ScorePicture& score = score_picture(state);
    scene.push_back({score.picture, score_place});
    scene.push_back({pictures.back_button, pictures.back_button_rect.top_left()});
    // The coin step and the cat see the cat's rectangle as the movement left it.
    const int coin_frame = update_coin(state.play, random);
    scene.push_back({pictures.coin_frames.at(static_cast<std::size_t>(coin_frame)),
                     state.play.coin_rect.top_left()});
    const CatFrame cat_frame = animate_cat(state.play);
    const CatFrames& cat = state.cat.value();
    scene.push_back({cat.at(cat_frame), state.play.cat_rect.top_left()});
    return scene;
}

std::optional<Scene> run_pass(GameState& state, const Input& input, const RandomSource& random)
{
    for (int n = input.presses; n > 0; --n) {
        if (state.play.game_active) {
            play_press(state, input.mouse);
        } else {
            selection_press(state, input.mouse);
        }
    }
    if (input.quit) {
        return std::nullopt;
    }
    if (state.play.game_active) {
        return play_step(state, input.keypad, random);
    }
    return selection_scene(state);
}
