#include "font_subset.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "failure.hpp"

namespace {

using Bytes = std::span<const unsigned char>;

// Reads the big-endian numbers of a font file, and refuses it by its name.
class Reader {
public:
    explicit Reader(const std::string& path) : path_(path) {}

    [[noreturn]] void refuse(const std::string& reason) const
    {
        throw Failure("cannot open font " + path_ + ": " + reason);
    }

    std::uint32_t big_endian(Bytes bytes, std::size_t at, int width) const
    {
        if (at > bytes.size() || bytes.size() - at < static_cast<std::size_t>(width)) {
            refuse("a table of it is cut off");
        }
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
        }
        return value;
    }
    std::uint16_t u16(Bytes bytes, std::size_t at) const
    {
        return static_cast<std::uint16_t>(big_endian(bytes, at, 2));
    }
    std::uint32_t u32(Bytes bytes, std::size_t at) const { return big_endian(bytes, at, 4); }

private:
    const std::string& path_;
};

// ---- reading ---------------------------------------------------------------------

constexpr std::uint32_t tag(const char (&name)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

// The tables of the file by tag, each checked to lie inside it.
std::map<std::uint32_t, Bytes> tables_of(const Reader& f, Bytes file)
{
    constexpr std::uint32_t truetype = 0x00010000U;
    constexpr std::uint32_t apple_truetype = tag("true");
    constexpr std::uint32_t opentype = tag("OTTO");
    const std::uint32_t magic = file.size() >= 12 ? f.u32(file, 0) : 0;
    if (magic == opentype) {
        f.refuse("its glyphs are CFF outlines, not TrueType ones");
    }
    if (magic != truetype && magic != apple_truetype) {
        f.refuse("not a TrueType font");
    }
    const std::size_t count = f.u16(file, 4);
    std::map<std::uint32_t, Bytes> tables;
    for (std::size_t t = 0; t < count; ++t) {
        const std::size_t record = 12 + 16 * t;
        const std::uint64_t offset = f.u32(file, record + 8);
        const std::uint64_t length = f.u32(file, record + 12);
        if (offset + length > file.size()) {
            f.refuse("the file is cut off");
        }
        tables.emplace(f.u32(file, record), file.subspan(offset, length));
    }
    return tables;
}

Bytes required(const Reader& f, const std::map<std::uint32_t, Bytes>& tables, const char (&name)[5],
               std::size_t least)
{
    const auto found = tables.find(tag(name));
    if (found == tables.end()) {
        if (tag(name) == tag("glyf") &&
            (tables.count(tag("CFF ")) != 0 || tables.count(tag("CFF2")) != 0)) {
            f.refuse("its glyphs are CFF outlines, not TrueType ones");
        }
        f.refuse(std::string("it has no ") + name + " table");
    }
    if (found->second.size() < least) {
        f.refuse(std::string("its ") + name + " table is cut off");
    }
    return found->second;
}

// The glyph of character `c` in one character map subtable (formats 0, 4, 6
// and 12), 0 for none; nullopt for a format not read here.
std::optional<std::uint32_t> glyph_in_map(const Reader& f, Bytes cmap, std::size_t at,
                                          std::uint32_t c)
{
    switch (f.u16(cmap, at)) {
    case 0:
        return c < 256 ? f.big_endian(cmap, at + 6 + c, 1) : 0;
    case 4: {
        const std::size_t segments = f.u16(cmap, at + 6) / 2;
        const std::size_t ends = at + 14;
        const std::size_t starts = ends + 2 * segments + 2;
        const std::size_t deltas = starts + 2 * segments;
        const std::size_t ranges = deltas + 2 * segments;
        for (std::size_t s = 0; s < segments; ++s) {
            if (f.u16(cmap, ends + 2 * s) < c) {
                continue;
            }
            const std::uint16_t start = f.u16(cmap, starts + 2 * s);
            if (start > c) {
                return 0;
            }
            const std::uint16_t delta = f.u16(cmap, deltas + 2 * s);
            const std::uint16_t range = f.u16(cmap, ranges + 2 * s);
            if (range == 0) {
                return (c + delta) & 0xFFFFU;
            }
            const std::uint16_t glyph = f.u16(cmap, ranges + 2 * s + range + 2 * (c - start));
            return glyph == 0 ? 0 : (glyph + delta) & 0xFFFFU;
        }
        return 0;
    }
    case 6: {
        const std::uint32_t first = f.u16(cmap, at + 6);
        const std::uint32_t count = f.u16(cmap, at + 8);
        return c >= first && c - first < count ? f.u16(cmap, at + 10 + 2 * (c - first)) : 0;
    }
    case 12: {
        // No more groups than the table holds, whatever the count says.
        const std::size_t groups =
            std::min<std::size_t>(f.u32(cmap, at + 12), (cmap.size() - at) / 12);
        for (std::size_t g = 0; g < groups; ++g) {
            const std::size_t group = at + 16 + 12 * g;
            const std::uint32_t first = f.u32(cmap, group);
            if (c >= first && c <= f.u32(cmap, group + 4)) {
                return f.u32(cmap, group + 8) + (c - first);
            }
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// The Unicode subtable SDL_ttf would choose: full Unicode for Windows, any
// Unicode one, the Basic Multilingual Plane for Windows. Its offset, or none.
std::optional<std::size_t> unicode_map(const Reader& f, Bytes cmap)
{
    const std::size_t count = f.u16(cmap, 2);
    std::optional<std::size_t> best;
    int best_rank = 0;
    for (std::size_t t = 0; t < count; ++t) {
        const std::size_t record = 4 + 8 * t;
        const std::uint16_t platform = f.u16(cmap, record);
        const std::uint16_t encoding = f.u16(cmap, record + 2);
        const std::size_t offset = f.u32(cmap, record + 4);
        int rank = 0;
        if (platform == 3 && encoding == 10) {
            rank = 3;
        } else if (platform == 0) {
            rank = 2;
        } else if (platform == 3 && encoding == 1) {
            rank = 1;
        }
        if (rank <= best_rank || offset + 2 > cmap.size()) {
            continue;
        }
        const std::uint16_t format = f.u16(cmap, offset);
        if (format == 0 || format == 4 || format == 6 || format == 12) {
            best = offset;
            best_rank = rank;
        }
    }
    return best;
}

// ---- glyphs ------------------------------------------------------------------------

constexpr std::uint16_t words_args = 0x0001;
constexpr std::uint16_t have_scale = 0x0008;
constexpr std::uint16_t more_components = 0x0020;
constexpr std::uint16_t have_xy_scale = 0x0040;
constexpr std::uint16_t have_two_by_two = 0x0080;
constexpr std::uint16_t have_instructions = 0x0100;

// A glyph as the new font holds it, and what it adds up to with all its parts.
struct Glyph {
    std::vector<unsigned char> data;  // without instructions; components renumbered later
    std::vector<std::pair<std::size_t, std::uint16_t>> components;  // (where in data, old glyph)
    std::uint32_t points = 0;    // with every part, every use counted
    std::uint32_t contours = 0;  // the same
    std::uint32_t parts = 0;     // glyphs used, every use counted
    int depth = 0;               // how deeply it is nested: 0 for a simple glyph
    bool composite = false;
    bool reading = false;  // its parts are being read
};

class GlyphReader {
public:
    GlyphReader(const Reader& f, Bytes glyf, Bytes loca, bool long_offsets,
                std::uint32_t glyph_count)
        : f_(f), glyf_(glyf), loca_(loca), long_offsets_(long_offsets), count_(glyph_count)
    {
        if (loca.size() < (long_offsets ? 4U : 2U) * (std::size_t{glyph_count} + 1)) {
            f_.refuse("its loca table is cut off");
        }
    }

    // The glyph and all it is made of, read into glyphs(); refused with
    // `name` (the character it draws) when it passes a bound. (The map's
    // glyphs stay where they are as it grows.)
    const Glyph& read(std::uint32_t id, const std::string& name, int level = 0)
    {
        if (const auto found = glyphs_.find(id); found != glyphs_.end()) {
            if (found->second.reading) {
                f_.refuse("its glyph for " + name + " is made of itself");
            }
            return found->second;
        }
        if (level > max_glyph_depth) {
            f_.refuse("its glyph for " + name + " is nested more than " +
                      std::to_string(max_glyph_depth) + " deep");
        }
        Glyph& glyph = glyphs_[id];
        glyph.reading = true;
        const Bytes data = bytes_of(id, name);
        if (!data.empty()) {
            if (static_cast<std::int16_t>(f_.u16(data, 0)) >= 0) {
                read_simple(data, glyph, name);
            } else {
                read_composite(data, glyph, name, level);
            }
        }
        glyph.reading = false;
        return glyph;
    }

    [[nodiscard]] const std::map<std::uint32_t, Glyph>& glyphs() const { return glyphs_; }

private:
    Bytes bytes_of(std::uint32_t id, const std::string& name) const
    {
        if (id >= count_) {
            f_.refuse("its glyph for " + name + " is damaged");
        }
        const std::size_t start = long_offsets_
                                      ? f_.u32(loca_, 4 * std::size_t{id})
                                      : 2 * std::size_t{f_.u16(loca_, 2 * std::size_t{id})};
        const std::size_t end = long_offsets_
                                    ? f_.u32(loca_, 4 * std::size_t{id} + 4)
                                    : 2 * std::size_t{f_.u16(loca_, 2 * std::size_t{id} + 2)};
        if (start == end) {
            return {};
        }
        if (end < start || end > glyf_.size() || end - start < 10) {
            f_.refuse("its glyph for " + name + " is damaged");
        }
        return glyf_.subspan(start, end - start);
    }

    void read_simple(Bytes data, Glyph& glyph, const std::string& name)
    {
        const std::size_t contours = f_.u16(data, 0);
        const auto damaged = [&] { f_.refuse("its glyph for " + name + " is damaged"); };
        std::uint32_t points = 0;
        for (std::size_t k = 0; k < contours; ++k) {
            const std::uint32_t end = f_.u16(data, 10 + 2 * k) + 1U;
            if (end <= points && k > 0) {
                damaged();
            }
            points = end;
        }
        if (contours > max_glyph_contours || points > max_glyph_points) {
            f_.refuse("its glyph for " + name + " has more than " +
                      std::to_string(max_glyph_points) + " points or " +
                      std::to_string(max_glyph_contours) + " contours");
        }
        const std::size_t instructions_at = 10 + 2 * contours;
        const std::size_t flags_at = instructions_at + 2 + f_.u16(data, instructions_at);
        // The flags, then how many bytes the x and the y coordinates take.
        std::size_t at = flags_at;
        std::size_t x_bytes = 0;
        std::size_t y_bytes = 0;
        for (std::uint32_t p = 0; p < points;) {
            const unsigned char flag = static_cast<unsigned char>(f_.big_endian(data, at++, 1));
            std::uint32_t repeat = 1;
            if ((flag & 0x08) != 0) {
                repeat += f_.big_endian(data, at++, 1);
            }
            if (repeat > points - p) {
                damaged();
            }
            x_bytes += repeat * ((flag & 0x02) != 0 ? 1U : (flag & 0x10) != 0 ? 0U : 2U);
            y_bytes += repeat * ((flag & 0x04) != 0 ? 1U : (flag & 0x20) != 0 ? 0U : 2U);
            p += repeat;
        }
        const std::size_t end = at + x_bytes + y_bytes;
        if (end > data.size()) {
            damaged();
        }
        // The same glyph without its instructions.
        glyph.data.assign(data.begin(),
                          data.begin() + static_cast<std::ptrdiff_t>(instructions_at));
        glyph.data.push_back(0);
        glyph.data.push_back(0);
        glyph.data.insert(glyph.data.end(), data.begin() + static_cast<std::ptrdiff_t>(flags_at),
                          data.begin() + static_cast<std::ptrdiff_t>(end));
        glyph.points = points;
        glyph.contours = static_cast<std::uint32_t>(contours);
        glyph.parts = 1;
    }

    void read_composite(Bytes data, Glyph& glyph, const std::string& name, int level)
    {
        glyph.composite = true;
        glyph.data.assign(data.begin(), data.begin() + 10);
        std::size_t at = 10;
        std::uint16_t flags = more_components;
        while ((flags & more_components) != 0) {
            flags = f_.u16(data, at);
            const std::uint32_t part = f_.u16(data, at + 2);
            std::size_t length = 4 + ((flags & words_args) != 0 ? 4U : 2U);
            length += (flags & have_two_by_two) != 0 ? 8U
                      : (flags & have_xy_scale) != 0 ? 4U
                      : (flags & have_scale) != 0    ? 2U
                                                     : 0U;
            (void)f_.big_endian(data, at + length - 1, 1);  // the component lies inside
            glyph.components.emplace_back(glyph.data.size() + 2, part);
            const std::size_t start = glyph.data.size();
            glyph.data.insert(glyph.data.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                              data.begin() + static_cast<std::ptrdiff_t>(at + length));
            // No instructions: the flag that says so is cleared.
            glyph.data[start] = static_cast<unsigned char>((flags & ~have_instructions) >> 8);
            at += length;

            const Glyph& used = read(part, name, level + 1);
            glyph.points = std::min(glyph.points + used.points, max_glyph_points + 1);
            glyph.contours = std::min(glyph.contours + used.contours, max_glyph_contours + 1);
            glyph.parts = std::min(glyph.parts + used.parts, max_glyph_parts + 1);
            glyph.depth = std::max(glyph.depth, used.depth + 1);
            if (glyph.parts > max_glyph_parts) {
                f_.refuse("its glyph for " + name + " is made of more than " +
                          std::to_string(max_glyph_parts) + " glyphs");
            }
            if (glyph.points > max_glyph_points || glyph.contours > max_glyph_contours) {
                f_.refuse("its glyph for " + name + " has more than " +
                          std::to_string(max_glyph_points) + " points or " +
                          std::to_string(max_glyph_contours) + " contours");
            }
        }
    }

    const Reader& f_;
    Bytes glyf_;
    Bytes loca_;
    bool long_offsets_;
    std::uint32_t count_;
    std::map<std::uint32_t, Glyph> glyphs_;
};

// ---- writing -----------------------------------------------------------------------

class Writer {
public:
    void u8(unsigned value) { bytes.push_back(static_cast<unsigned char>(value)); }
    void u16(unsigned value)
    {
        u8(value >> 8);
        u8(value & 0xFF);
    }
    void u32(std::uint32_t value)
    {
        u16(value >> 16);
        u16(value & 0xFFFF);
    }
    void raw(Bytes data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void put16(std::size_t at, unsigned value)
    {
        bytes.at(at) = static_cast<unsigned char>(value >> 8);
        bytes.at(at + 1) = static_cast<unsigned char>(value & 0xFF);
    }
    std::vector<unsigned char> bytes;
};

std::uint32_t checksum(Bytes data)
{
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < data.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            word = (word << 8) | (at + i < data.size() ? data[at + i] : 0U);
        }
        sum += word;
    }
    return sum;
}

// The whole font file from its tables, sorted by tag as the format asks.
std::vector<unsigned char> font_file(std::map<std::uint32_t, std::vector<unsigned char>> tables)
{
    const auto count = static_cast<unsigned>(tables.size());
    unsigned power = 1;
    unsigned log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    Writer out;
    out.u32(0x00010000U);
    out.u16(count);
    out.u16(power * 16);
    out.u16(log);
    out.u16(count * 16 - power * 16);
    std::size_t offset = 12 + 16 * std::size_t{count};
    for (const auto& [name, data] : tables) {
        out.u32(name);
        out.u32(checksum(data));
        out.u32(static_cast<std::uint32_t>(offset));
        out.u32(static_cast<std::uint32_t>(data.size()));
        offset += (data.size() + 3) & ~std::size_t{3};
    }
    std::size_t head_at = 0;
    for (const auto& [name, data] : tables) {
        if (name == tag("head")) {
            head_at = out.bytes.size();
        }
        out.raw(data);
        while (out.bytes.size() % 4 != 0) {
            out.u8(0);
        }
    }
    const std::uint32_t adjustment = 0xB1B0AFBAU - checksum(out.bytes);
    out.put16(head_at + 8, adjustment >> 16);
    out.put16(head_at + 10, adjustment & 0xFFFF);
    return std::move(out.bytes);
}

std::vector<unsigned char> copy_of(Bytes table, std::size_t length)
{
    std::vector<unsigned char> copy(length, 0);
    std::copy_n(table.begin(), std::min(length, table.size()), copy.begin());
    return copy;
}

std::vector<unsigned char> subset(const Reader& f, Bytes file, std::string_view characters)
{
    const auto tables = tables_of(f, file);
    const Bytes head = required(f, tables, "head", 54);
    const Bytes hhea = required(f, tables, "hhea", 36);
    const Bytes maxp = required(f, tables, "maxp", 6);
    const Bytes cmap = required(f, tables, "cmap", 4);
    const Bytes hmtx = required(f, tables, "hmtx", 0);
    const Bytes loca = required(f, tables, "loca", 0);
    const Bytes glyf = required(f, tables, "glyf", 0);
    const std::uint32_t glyph_count = f.u16(maxp, 4);
    const std::uint32_t metrics = f.u16(hhea, 34);
    GlyphReader reader(f, glyf, loca, f.u16(head, 50) != 0, glyph_count);

    // The characters, each once, with the glyph that draws it.
    std::vector<std::pair<unsigned char, std::uint32_t>> drawn;
    const std::optional<std::size_t> map = unicode_map(f, cmap);
    for (const char ch : characters) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::any_of(drawn.begin(), drawn.end(), [&](const auto& d) { return d.first == c; })) {
            continue;
        }
        const std::uint32_t glyph = map ? glyph_in_map(f, cmap, *map, c).value_or(0) : 0;
        if (glyph != 0 && glyph < glyph_count) {
            (void)reader.read(glyph, character_name(c));
            drawn.emplace_back(c, glyph);
        }
    }

    // Glyph 0, the one for a missing character, is left empty: nothing draws it.
    std::map<std::uint32_t, std::uint16_t> new_id{{0, 0}};
    for (const auto& [id, glyph] : reader.glyphs()) {
        new_id.emplace(id, static_cast<std::uint16_t>(new_id.size()));
    }
    std::vector<std::uint32_t> old_id(new_id.size());
    for (const auto& [old, id] : new_id) {
        old_id.at(id) = old;
    }

    Writer glyphs;
    Writer offsets;
    Writer widths;
    std::uint32_t most_points = 0;
    std::uint32_t most_contours = 0;
    std::uint32_t most_composite_points = 0;
    std::uint32_t most_composite_contours = 0;
    std::uint32_t most_components = 0;
    int deepest = 0;
    for (std::size_t id = 0; id < old_id.size(); ++id) {
        offsets.u32(static_cast<std::uint32_t>(glyphs.bytes.size()));
        // The metrics: those past the last full one take its advance.
        const std::uint32_t old = old_id[id];
        const std::size_t advance_of = std::min(old, metrics > 0 ? metrics - 1 : 0);
        const unsigned advance = metrics > 0 ? f.u16(hmtx, 4 * advance_of) : 0U;
        const unsigned bearing = old < metrics ? f.u16(hmtx, 4 * std::size_t{old} + 2)
                                 : metrics > 0 ? f.u16(hmtx, 4 * metrics + 2 * (old - metrics))
                                               : 0U;
        widths.u16(advance);
        widths.u16(bearing);
        if (id == 0) {
            continue;
        }
        const Glyph& glyph = reader.glyphs().at(old);
        const std::size_t start = glyphs.bytes.size();
        glyphs.raw(glyph.data);
        for (const auto& [at, part] : glyph.components) {
            glyphs.put16(start + at, new_id.at(part));
        }
        while (glyphs.bytes.size() % 4 != 0) {
            glyphs.u8(0);
        }
        if (glyph.composite) {
            most_composite_points = std::max(most_composite_points, glyph.points);
            most_composite_contours = std::max(most_composite_contours, glyph.contours);
            most_components =
                std::max(most_components, static_cast<std::uint32_t>(glyph.components.size()));
            deepest = std::max(deepest, glyph.depth);
        } else {
            most_points = std::max(most_points, glyph.points);
            most_contours = std::max(most_contours, glyph.contours);
        }
    }
    offsets.u32(static_cast<std::uint32_t>(glyphs.bytes.size()));

    const auto count = static_cast<unsigned>(old_id.size());
    Writer new_maxp;
    new_maxp.u32(0x00010000U);
    for (const std::uint32_t value : {count, most_points, most_contours, most_composite_points,
                                      most_composite_contours, 2U /* zones */, 0U, 0U, 0U, 0U, 0U,
                                      0U, most_components, static_cast<std::uint32_t>(deepest)}) {
        new_maxp.u16(value);
    }

    // One segment for each character, and the one that ends every map.
    std::sort(drawn.begin(), drawn.end());
    Writer new_cmap;
    new_cmap.u16(0);
    new_cmap.u16(1);
    new_cmap.u16(3);
    new_cmap.u16(1);
    new_cmap.u32(12);
    const auto segments = static_cast<unsigned>(drawn.size() + 1);
    unsigned power = 1;
    unsigned log = 0;
    while (power * 2 <= segments) {
        power *= 2;
        ++log;
    }
    new_cmap.u16(4);
    new_cmap.u16(16 + 8 * segments);
    new_cmap.u16(0);
    new_cmap.u16(2 * segments);
    new_cmap.u16(2 * power);
    new_cmap.u16(log);
    new_cmap.u16(2 * segments - 2 * power);
    for (const auto& [c, glyph] : drawn) {
        new_cmap.u16(c);
    }
    new_cmap.u16(0xFFFF);
    new_cmap.u16(0);
    for (const auto& [c, glyph] : drawn) {
        new_cmap.u16(c);
    }
    new_cmap.u16(0xFFFF);
    for (const auto& [c, glyph] : drawn) {
        new_cmap.u16((new_id.at(glyph) - c) & 0xFFFFU);
    }
    new_cmap.u16(1);
    for (unsigned s = 0; s < segments; ++s) {
        new_cmap.u16(0);
    }

    std::vector<unsigned char> new_head = copy_of(head, 54);
    new_head[50] = 0;
    new_head[51] = 1;  // long glyph offsets
    std::vector<unsigned char> new_hhea = copy_of(hhea, 36);
    new_hhea[34] = static_cast<unsigned char>(count >> 8);
    new_hhea[35] = static_cast<unsigned char>(count & 0xFF);
    std::vector<unsigned char> post =
        copy_of(tables.count(tag("post")) != 0 ? tables.at(tag("post")) : Bytes{}, 32);
    std::fill_n(post.begin(), 4, 0);
    post[1] = 3;                                              // version 3: no glyph names
    const std::vector<unsigned char> name{0, 0, 0, 0, 0, 6};  // no names

    std::map<std::uint32_t, std::vector<unsigned char>> out{
        {tag("head"), std::move(new_head)},
        {tag("hhea"), std::move(new_hhea)},
        {tag("maxp"), std::move(new_maxp.bytes)},
        {tag("cmap"), std::move(new_cmap.bytes)},
        {tag("hmtx"), std::move(widths.bytes)},
        {tag("loca"), std::move(offsets.bytes)},
        {tag("glyf"), std::move(glyphs.bytes)},
        {tag("post"), std::move(post)},
        {tag("name"), name},
    };
    // OS/2 gives the line's metrics where hhea has none; version 5 has 100 bytes.
    if (const auto os2 = tables.find(tag("OS/2")); os2 != tables.end()) {
        out.emplace(tag("OS/2"),
                    std::vector<unsigned char>(
                        os2->second.begin(),
                        os2->second.begin() + static_cast<std::ptrdiff_t>(
                                                  std::min<std::size_t>(os2->second.size(), 100))));
    }
    return font_file(std::move(out));
}

}  // namespace

std::string character_name(unsigned char c)
{
    if (c == ' ') {
        return "the space";
    }
    std::string quoted(3, '\'');
    quoted[1] = static_cast<char>(c);
    return quoted;
}

std::vector<unsigned char> font_subset(std::span<const unsigned char> file,
                                       std::string_view characters, const std::string& path)
{
    return subset(Reader(path), file, characters);
}
