#include "game.hpp"

#include <cstdlib>

#include "animation.hpp"
#include "coin.hpp"
#include "failure.hpp"
#include "movement.hpp"
#include "spritesheet.hpp"

namespace {

std::string asset_path(const std::string& name) { return "graphics/" + name; }

Image read_picture(const std::string& name, Uint32 screen_format)
{
    return Image::read(asset_path(name), screen_format);
}

Image cat_frame(const SpriteSheet& sheet, int column, int row)
{
    FrameCut cut = cat_cut;
    cut.frame = column;
    cut.row = row;
    return sheet.get_img(cut);
}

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

void choose(GameState& s, const std::string& sheet_file)
{
    CatSprites cat = create_cat(sheet_file, s.screen_format);
    s.cat_walk = std::move(cat.cat_walk);
    s.cat_play = std::move(cat.cat_play);
    s.cat_sit = std::move(cat.cat_sit);
    s.rect = cat.cat_rect;
    s.game_active = true;
}

// ---- start-up steps, in the order start_up takes them -------------------------

void open_score_font(GameState& s)
{
    // The score line must fit in the window: anything larger is not a score
    // a player can read, and would take memory out of all proportion.
    s.font = Font::open(asset_path("Pixeltype.ttf"), font_size, score_characters,
                        {screen_width, screen_height});
}

void read_meadow(GameState& s)
{
    s.bg = read_picture("grass_with_chicken.jpg", s.screen_format);
    s.bg.prepare_for_drawing();
}

void read_forest(GameState& s)
{
    s.bg2 =
        read_picture("forst_for_cats.png", s.screen_format).resized({screen_width, screen_height});
    s.bg2.prepare_for_drawing();
}

void read_cat_pictures(GameState& s)
{
    s.maus_pic = read_picture("maus_pic.png", s.screen_format);
    s.tavro_pic = read_picture("tavro_pic.png", s.screen_format);
    s.clown_pic = read_picture("clown_pic.png", s.screen_format);

    s.maus_pic_rec = Rect::from_center(s.maus_pic.size(), maus_pic_center);
    s.tavro_pic_rec = Rect::from_center(s.tavro_pic.size(), tavro_pic_center);
    s.clown_pic_rec = Rect::from_center(s.clown_pic.size(), clown_pic_center);

    for (Image* pic : {&s.maus_pic, &s.tavro_pic, &s.clown_pic}) {
        pic->set_color_key(black);
        pic->prepare_for_drawing();
    }
}

void cut_back_button(GameState& s)
{
    const std::string path = asset_path("buttons.png");
    const Image buttons_sheet = Image::read(path, s.screen_format);
    const SpriteSheet sprite_sheet0(buttons_sheet, s.screen_format);
    require_frames_fit(path, sprite_sheet0, back_button_cut, 1);
    s.button = sprite_sheet0.get_img(back_button_cut);
    s.button_rec = Rect::from_top_left(s.button.size(), button_top_left);
}

void cut_coins(GameState& s)
{
    const std::string path = asset_path("coin.png");
    const Image sprite_sheet_image_coin = Image::read(path, s.screen_format);
    const SpriteSheet sprite_sheet_coin(sprite_sheet_image_coin, s.screen_format);
    require_frames_fit(path, sprite_sheet_coin, coin_cut, coin_frames);
    for (int frame = 0; frame < coin_frames; ++frame) {
        FrameCut cut = coin_cut;
        cut.frame = frame;
        s.coins.push_back(sprite_sheet_coin.get_img(cut));
    }
    s.coin_rec = Rect::from_center(s.coins.front().size(), coin_start);
}

}  // namespace

GameState start_up(Uint32 screen_format)
{
    GameState s;
    s.screen_format = screen_format;
    open_score_font(s);
    read_meadow(s);
    read_forest(s);
    read_cat_pictures(s);
    cut_back_button(s);
    cut_coins(s);
    return s;  // the play values keep the start values of GameState
}

CatSprites create_cat(const std::string& filename, Uint32 screen_format)
{
    const std::string path = asset_path(filename);
    const Image sprite_sheet_image_cat = Image::read(path, screen_format);
    const SpriteSheet sprite_sheet1(sprite_sheet_image_cat, screen_format);
    require_frames_fit(path, sprite_sheet1, cat_cut, cat_frames);

    // Frame k of a run of frames lies in row first_row + k / columns, column k % columns.
    const int columns = cat_cut.frames_right;
    CatSprites cat;
    cat.cat_sit.reserve(sit_frames);
    cat.cat_play.reserve(play_frames);
    cat.cat_walk.reserve(walk_directions);
    for (int k = 0; k < sit_frames; ++k) {
        cat.cat_sit.push_back(cat_frame(sprite_sheet1, k % columns, sit_first_row + k / columns));
    }
    for (int k = 0; k < play_frames; ++k) {
        cat.cat_play.push_back(cat_frame(sprite_sheet1, k % columns, play_first_row + k / columns));
    }
    for (int row = walk_first_row; row < walk_first_row + walk_directions; ++row) {
        std::vector<Image> temp;
        temp.reserve(walk_frames);
        for (int column = 0; column < walk_frames; ++column) {
            temp.push_back(cat_frame(sprite_sheet1, column, row));
        }
        cat.cat_walk.push_back(std::move(temp));
    }
    cat.cat_rect = Rect::from_center(cat.cat_walk.front().front().size(), cat_start);
    return cat;
}

void selection_press(GameState& s, Point mouse)
{
    // Tested in drawing order: where rectangles overlap, the picture drawn
    // underneath wins.
    if (s.tavro_pic_rec.contains(mouse)) {
        choose(s, "creme.png");
    } else if (s.maus_pic_rec.contains(mouse)) {
        choose(s, "mauschen.png");
    } else if (s.clown_pic_rec.contains(mouse)) {
        choose(s, "clown.png");
    }
}

void draw_selection(const GameState& s, SDL_Surface& screen)
{
    s.bg2.draw(screen, {0, 0});
    s.tavro_pic.draw(screen, {s.tavro_pic_rec.x, s.tavro_pic_rec.y});
    s.maus_pic.draw(screen, {s.maus_pic_rec.x, s.maus_pic_rec.y});
    s.clown_pic.draw(screen, {s.clown_pic_rec.x, s.clown_pic_rec.y});
}

void play_press(GameState& s, Point mouse)
{
    if (s.button_rec.contains(mouse)) {
        s.game_active = false;
    }
}

std::string score_text(int score) { return "score: " + std::to_string(score); }

void play_step(GameState& s, const KeySnapshot& pressed, std::mt19937& random, SDL_Surface& screen)
{
    move_cat(s, pressed);
    s.bg.draw(screen, {0, 0});
    if (s.score_font_shows != s.score) {
        s.score_font =
            s.font.render_solid(score_text(s.score), black).in_screen_layout(s.screen_format);
        s.score_font_shows = s.score;
    }
    s.score_font.draw(screen, score_place);
    s.button.draw(screen, {s.button_rec.x, s.button_rec.y});
    update_coin(s, random, screen);
    animate_cat(s, screen);
}

int presses_in(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        return 1;
    case SDL_MOUSEWHEEL:
        // Each step of the vertical wheel is one press; horizontal steps are none.
        return static_cast<int>(std::llabs(static_cast<long long>(event.wheel.y)));
    default:
        return 0;
    }
}

PassEnd run_pass(GameState& s, std::span<const SDL_Event> events, Point mouse,
                 const KeySnapshot& pressed, std::mt19937& random, SDL_Surface& screen)
{
    for (const SDL_Event& event : events) {
        if (event.type == SDL_QUIT) {
            return PassEnd::close_requested;
        }
        for (int n = presses_in(event); n > 0; --n) {
            if (s.game_active) {
                play_press(s, mouse);
            } else {
                selection_press(s, mouse);
            }
        }
    }
    if (s.game_active) {
        play_step(s, pressed, random, screen);
    } else {
        draw_selection(s, screen);
    }
    return PassEnd::keep_running;
}
