// Reference pictures for the system tests, made with the same libraries the
// game uses, so that a screenshot can be compared pixel for pixel:
//   tavro_reference text FONT SIZE OUT_PREFIX TEXT...   one OUT_PREFIX<i>.png per TEXT:
//                                                       the glyphs of TTF_RenderText_Solid,
//                                                       black where drawn, clear elsewhere
//   tavro_reference decode IN OUT.png                   IN as SDL2_image decodes it, RGBA
//   tavro_reference layout                              as JSON, for the harness that drives
//                                                       the game: its placement constants,
//                                                       the three cats and the cells of
//                                                       every frame it cuts
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "game.hpp"      // placement constants, the cats, the sheets
#include "movement.hpp"  // cat_speed
#include "sdl_handles.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

SurfacePtr rgba_surface(int w, int h)
{
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) {
        throw std::runtime_error(SDL_GetError());
    }
    return s;
}

void save(const SurfacePtr& rgba, const std::string& out)
{
    if (IMG_SavePNG(rgba.get(), out.c_str()) != 0) {
        throw std::runtime_error("cannot write " + out + ": " + SDL_GetError());
    }
}

// An 8-bit surface whose background index is the colour key becomes opaque
// black glyphs on a clear background.
SurfacePtr glyph_mask(TTF_Font& font, const std::string& text)
{
    const SurfacePtr glyphs(TTF_RenderText_Solid(&font, text.c_str(), SDL_Color{0, 0, 0, 255}));
    if (!glyphs) {
        throw std::runtime_error(TTF_GetError());
    }
    if (glyphs->format->BytesPerPixel != 1) {
        throw std::runtime_error("expected an 8-bit surface from TTF_RenderText_Solid");
    }
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(glyphs.get(), &key) == 0;
    SurfacePtr rgba = rgba_surface(glyphs->w, glyphs->h);
    for (int y = 0; y < glyphs->h; ++y) {
        const auto* in = static_cast<const Uint8*>(glyphs->pixels) + y * glyphs->pitch;
        auto* px = reinterpret_cast<Uint32*>(static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch);
        for (int x = 0; x < glyphs->w; ++x) {
            const bool drawn = !(keyed && in[x] == key);
            px[x] = SDL_MapRGBA(rgba->format, 0, 0, 0, drawn ? 255 : 0);
        }
    }
    return rgba;
}

void text(const std::string& font_path, int size, const std::string& prefix,
          const std::vector<std::string>& texts)
{
    const TtfSession ttf;
    const FontPtr font(TTF_OpenFont(font_path.c_str(), size));
    if (!font) {
        throw std::runtime_error(TTF_GetError());
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        save(glyph_mask(*font, texts[i]), prefix + std::to_string(i) + ".png");
    }
}

void decode(const std::string& in, const std::string& out)
{
    const SurfacePtr raw(IMG_Load(in.c_str()));
    if (!raw) {
        throw std::runtime_error("cannot decode " + in + ": " + IMG_GetError());
    }
    const SurfacePtr rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        throw std::runtime_error(SDL_GetError());
    }
    save(rgba, out);
}

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
// "[" + std::to_string(...) at -O3.
std::string json_pair(int a, int b)
{
    std::string json = "[";
    json += std::to_string(a);
    json += ", ";
    json += std::to_string(b);
    json += "]";
    return json;
}

std::string json_point(Point p) { return json_pair(p.x, p.y); }

std::string json_string(const char* text)
{
    std::string json = "\"";
    json += text;
    json += "\"";
    return json;
}

template <typename Item, typename Show>
std::string json_list(const Item& items, Show show)
{
    std::string json = "[";
    for (const auto& item : items) {
        if (json.size() > 1) {
            json += ", ";
        }
        json += show(item);
    }
    json += "]";
    return json;
}

// A grid of `cut`: [columns, rows], and its enlargement.
std::string json_grid(const FrameCut& cut)
{
    std::string json = "\"grid\": ";
    json += json_pair(cut.frames_right, cut.frames_down);
    json += ", \"scale\": ";
    json += std::to_string(cut.scale);
    return json;
}

std::string json_cells(Pose pose, Direction direction, int count)
{
    std::vector<SheetCell> cells;
    for (int k = 0; k < count; ++k) {
        cells.push_back(cat_cell({pose, direction, k}));
    }
    return json_list(cells, [](const SheetCell& c) { return json_pair(c.column, c.row); });
}

// Every number the harness needs that the game defines, so that no test
// repeats one: where things stand, the three cats, and which cell of which
// sheet each frame is cut from (a cell as [column from 0, row from 1]).
// Sizes that come from the art are read from the asset files.
void layout()
{
    std::vector<std::string> fields;
    const auto field = [&fields](const char* name, const std::string& value) {
        std::string line = "  ";
        line += json_string(name);
        line += ": ";
        line += value;
        fields.push_back(line);
    };
    field("screen", json_pair(screen_width, screen_height));
    field("frame_rate", std::to_string(frame_rate));
    field("font_size", std::to_string(font_size));
    field("speed", std::to_string(cat_speed));
    field("button_top_left", json_point(button_top_left));
    field("coin_start", json_point(coin_start));
    field("cat_start", json_point(cat_start));
    field("score_place", json_point(score_place));
    // In the order they are drawn and a press is tested against them.
    field("cats", json_list(cats, [](const Cat& cat) {
              std::string json = "{\"picture\": ";
              json += json_string(cat.picture);
              json += ", \"sheet\": ";
              json += json_string(cat.sheet);
              json += ", \"picture_center\": ";
              json += json_point(cat.picture_center);
              json += "}";
              return json;
          }));
    std::string button = "{\"sheet\": ";
    button += json_string(buttons_file);
    button += ", ";
    button += json_grid(back_button_cut);
    button += ", \"cell\": ";
    button += json_pair(back_button_cut.frame, back_button_cut.row);
    button += "}";
    field("back_button", button);
    std::vector<int> coin_columns;
    for (int k = 0; k < coin_frames; ++k) {
        coin_columns.push_back(k);
    }
    std::string coin = "{\"sheet\": ";
    coin += json_string(coin_file);
    coin += ", ";
    coin += json_grid(coin_cut);
    coin += ", \"cells\": ";
    coin += json_list(coin_columns, [](int k) { return json_pair(k, coin_cut.row); });
    coin += "}";
    field("coin", coin);
    std::vector<Direction> directions;
    for (int d = 0; d < walk_directions; ++d) {
        directions.push_back(static_cast<Direction>(d));
    }
    std::string frames = "{";
    frames += json_grid(cat_cut);
    frames += ", \"sit\": ";
    frames += json_cells(Pose::sit, Direction::down_left, sit_frames);
    frames += ", \"walk\": ";
    frames +=
        json_list(directions, [](Direction d) { return json_cells(Pose::walk, d, walk_frames); });
    frames += ", \"play\": ";
    frames += json_cells(Pose::play, Direction::down_left, play_frames);
    frames += "}";
    field("cat_frames", frames);

    std::string json = "{\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        json += fields[i];
        json += i + 1 < fields.size() ? ",\n" : "\n";
    }
    json += "}\n";
    std::fputs(json.c_str(), stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 5 && args[0] == "text") {
            text(args[1], std::atoi(args[2].c_str()), args[3], {args.begin() + 4, args.end()});
            return 0;
        }
        if (args.size() == 3 && args[0] == "decode") {
            decode(args[1], args[2]);
            return 0;
        }
        if (args.size() == 1 && args[0] == "layout") {
            layout();
            return 0;
        }
        std::fprintf(stderr, "usage: tavro_reference text FONT SIZE OUT_PREFIX TEXT... | "
                             "decode IN OUT.png | layout\n");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tavro_reference: %s\n", failure.what());
    }
    return 1;
}
