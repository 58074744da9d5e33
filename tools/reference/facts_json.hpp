// The game's facts (src/facts/) as JSON, whole: what `tavro_reference facts`
// prints, and facts.cpp, which tools/reference/facts.py and CMake compile
// where no build is at hand. Plain C++, like the facts themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "facts.hpp"

namespace facts_json {

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
// "[" + std::to_string(...) at -O3.
inline std::string pair(long long a, long long b)
{
    std::string json = "[";
    json += std::to_string(a);
    json += ", ";
    json += std::to_string(b);
    json += "]";
    return json;
}

inline std::string point(Point p) { return pair(p.x, p.y); }

// The game's texts hold no quote, backslash or control character.
inline std::string text(const char* value)
{
    std::string json = "\"";
    json += value;
    json += "\"";
    return json;
}

inline std::string number(std::uint64_t value) { return std::to_string(value); }

template <typename Items, typename Show>
std::string list(const Items& items, Show show)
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

// {"name": value, ...} in the order given.
class Object {
public:
    Object& add(const char* name, const std::string& value)
    {
        json_ += json_.empty() ? "{" : ", ";
        json_ += text(name);
        json_ += ": ";
        json_ += value;
        return *this;
    }
    [[nodiscard]] std::string str() const { return json_.empty() ? "{}" : json_ + "}"; }

private:
    std::string json_;
};

// A grid's columns and rows, and its enlargement.
inline Object grid(const SheetGrid& g)
{
    Object o;
    o.add("grid", pair(g.columns, g.rows)).add("scale", number(g.scale));
    return o;
}

inline std::string cell(SheetCell c) { return pair(c.column, c.row); }

// The cells of `count` frames of a run from its frame `first` on.
inline std::string run(int first_row, int count, int first = 0)
{
    std::vector<SheetCell> cells;
    for (int k = first; k < first + count; ++k) {
        cells.push_back(cat_cell_in_run(first_row, k));
    }
    return list(cells, facts_json::cell);
}

}  // namespace facts_json

// Every fact, one a line at the top level.
inline std::string facts_as_json()
{
    using namespace facts_json;
    std::vector<std::string> fields;
    const auto field = [&fields](const char* name, const std::string& value) {
        fields.push_back("  " + text(name) + ": " + value);
    };
    field("title", text(window_title));
    field("screen", pair(screen_width, screen_height));
    field("frame_rate", number(frame_rate));
    field("speed", number(cat_speed));
    field("font", Object()
                      .add("file", text(font_file))
                      .add("size", number(font_size))
                      .add("characters", text(score_characters))
                      .str());
    field("meadow", text(meadow_file));
    field("forest", text(forest_file));
    field("startup_order", list(startup_files, [](const char* f) { return text(f); }));
    field("button_top_left", point(button_top_left));
    field("coin_start", point(coin_start));
    field("cat_start", point(cat_start));
    field("score_place", point(score_place));
    // In the order they are drawn and a press is tested against them.
    field("cats", list(cats, [](const Cat& cat) {
              return Object()
                  .add("name", text(cat.name))
                  .add("picture", text(cat.picture))
                  .add("sheet", text(cat.sheet))
                  .add("picture_center", point(cat.picture_center))
                  .str();
          }));
    field("cat_pictures_read_order",
          list(cat_pictures_read_order, [](std::size_t k) { return number(k); }));
    field("back_button", grid(button_grid)
                             .add("sheet", text(buttons_file))
                             .add("cell", cell(back_button_cell))
                             .str());
    std::vector<SheetCell> coin_cells;
    for (int k = 0; k < coin_frames; ++k) {
        coin_cells.push_back({k, 1});
    }
    field("coin",
          grid(coin_grid).add("sheet", text(coin_file)).add("cells", list(coin_cells, cell)).str());
    // The cell of every frame a cat's sheet is cut into, run by run.
    std::vector<int> directions;
    for (int d = 0; d < walk_directions; ++d) {
        directions.push_back(d);
    }
    field("cat_frames",
          grid(cat_grid)
              .add("first_rows", Object()
                                     .add("sit", number(sit_first_row))
                                     .add("walk", number(walk_first_row))
                                     .add("play", number(play_first_row))
                                     .str())
              .add("sit", run(sit_first_row, sit_frames))
              .add("walk",
                   list(directions,
                        [](int d) { return run(walk_first_row, walk_frames, d * walk_frames); }))
              .add("play", run(play_first_row, play_frames))
              .str());
    field("bounds", Object()
                        .add("promised_seconds", number(promised_seconds))
                        .add("promised_peak_mb", number(promised_peak_mb))
                        .add("max_presses_per_wheel_event", number(max_presses_per_wheel_event))
                        .add("max_asset_bytes", number(max_asset_bytes))
                        .add("max_glyph_depth", number(max_glyph_depth))
                        .add("max_glyph_parts", number(max_glyph_parts))
                        .add("max_glyph_points", number(max_glyph_points))
                        .add("max_glyph_contours", number(max_glyph_contours))
                        .add("max_picture_side", number(max_picture_side))
                        .add("max_picture_pixels", number(max_picture_pixels))
                        .add("max_jpeg_scans", number(max_jpeg_scans))
                        .add("max_jpeg_scan_blocks", number(max_jpeg_scan_blocks))
                        .add("max_jpeg_memory_bytes", number(max_jpeg_memory_bytes))
                        .add("max_arithmetic_jpeg_bytes", number(max_arithmetic_jpeg_bytes))
                        .add("max_frames_bytes", number(max_frames_bytes))
                        .add("picture_budget_bytes", number(picture_budget_bytes))
                        .add("max_pictures_time_ms",
                             number(static_cast<std::uint64_t>(max_pictures_time.count())))
                        .str());
    std::string json = "{\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        json += fields[i];
        json += i + 1 < fields.size() ? ",\n" : "\n";
    }
    json += "}\n";
    return json;
}
