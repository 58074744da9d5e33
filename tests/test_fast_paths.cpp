// Prepared pictures are drawn by plain copy where their pixels allow it. These
// tests hold every screen and every frame to the picture that SDL's ordinary
// blend-and-key drawing of the same pixels gives, down to the last byte.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blitters.hpp"
#include "game_fixture.hpp"
#include "picture_file.hpp"

using namespace fixture;

namespace {

// True when SDL blends the picture by alpha, the slow path.
bool blended(const Image& image)
{
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(sdl_source(image.pixels()), &mode);
    return image.pixels().format->Amask != 0 && mode == SDL_BLENDMODE_BLEND;
}

void set_key(SDL_Surface& pixels, std::optional<Color> key)
{
    if (key) {
        SDL_SetColorKey(&pixels, SDL_TRUE, SDL_MapRGB(pixels.format, key->r, key->g, key->b));
    }
}

// The same colours in the window's alpha layout, to be drawn the ordinary
// way: blended by alpha and keyed with the picture's own key. Copied pixel
// by pixel so that no SDL conversion rule (such as turning a key into alpha)
// gets in between.
SurfacePtr plain_copy(const Image& image)
{
    const SDL_Surface& from = image.pixels();
    SurfacePtr copy = blank(from.w, from.h, with_alpha(window_layout));
    for (int y = 0; y < from.h; ++y) {
        for (int x = 0; x < from.w; ++x) {
            put(*copy, x, y, at(from, x, y));
        }
    }
    SDL_SetSurfaceBlendMode(copy.get(), SDL_BLENDMODE_BLEND);
    set_key(*copy, image.color_key());
    return copy;
}

// A drawing surface whose every pixel differs from its neighbours, so that a
// skipped or wrongly blended pixel shows.
SurfacePtr patterned_screen(int w, int h, Uint32 format = window_layout)
{
    SurfacePtr s = blank(w, h, format);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            put(*s, x, y,
                {static_cast<Uint8>(7 * x + 1), static_cast<Uint8>(5 * y + 2),
                 static_cast<Uint8>(x ^ y), 255});
        }
    }
    return s;
}

// "" when both surfaces hold the same pixels, else where they first differ.
// The spare byte of a layout without alpha (the top byte of RGB888) is no
// part of a pixel: the window never shows it, and SDL fills it as it likes
// (blending writes 0xff there, a plain copy whatever the source holds).
std::string first_difference(const SDL_Surface& a, const SDL_Surface& b)
{
    if (a.w != b.w || a.h != b.h || a.format->format != b.format->format) {
        return "different surfaces";
    }
    const SDL_PixelFormat& f = *a.format;
    const Uint32 pixel_bits = f.Rmask | f.Gmask | f.Bmask | f.Amask;
    for (int y = 0; y < a.h; ++y) {
        const auto* ra =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a.pixels) + y * a.pitch);
        const auto* rb =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b.pixels) + y * b.pitch);
        for (int x = 0; x < a.w; ++x) {
            if ((ra[x] & pixel_bits) != (rb[x] & pixel_bits)) {
                std::ostringstream out;
                out << std::hex << "at (" << std::dec << x << ", " << y << "): 0x" << std::hex
                    << ra[x] << " against 0x" << rb[x];
                return out.str();
            }
        }
    }
    return "";
}

// The renderer's drawing of `fast` and SDL_BlitSurface's of `plain` at
// `place`, each onto a fresh copy of one patterned surface, side by side.
std::string drawn_difference(const Image& fast, const SDL_Surface& plain, Point place,
                             Uint32 screen_format = window_layout)
{
    const int w = std::max(fast.width() + 4, 8);
    const int h = std::max(fast.height() + 4, 8);
    const SurfacePtr a = patterned_screen(w, h, screen_format);
    const SurfacePtr b = patterned_screen(w, h, screen_format);
    draw(fast, *a, place);
    SDL_Rect dst{place.x, place.y, 0, 0};
    SDL_BlitSurface(sdl_source(plain), nullptr, b.get(), &dst);
    return first_difference(*a, *b);
}

// ---- small pictures ---------------------------------------------------------

struct PrepareCase {
    const char* name;
    Size size;
    std::function<Rgba(int, int)> paint;
    std::optional<Color> key;
    bool stays_blended;
};

Rgba stripes(int x, int y)
{
    if ((x + y) % 3 == 0) {
        return {0, 0, 0, 255};  // the usual key
    }
    if (x == 1 && y == 0) {
        return {1, 0, 0, 255};  // next to the key, must be drawn
    }
    if (x == 2 && y == 0) {
        return {255, 0, 255, 255};  // the other key of the table
    }
    return {static_cast<Uint8>(40 * x), static_cast<Uint8>(30 * y), 200, 255};
}

// The stripes with one pixel of the given alpha at (1, 1) and one black
// pixel of alpha 128 at (3, 3).
Rgba with_one_alpha(int x, int y, Uint8 alpha)
{
    Rgba c = stripes(x, y);
    if (x == 1 && y == 1) {
        c = {250, 120, 10, alpha};
    }
    if (x == 3 && y == 3) {
        c.a = 128;  // a key pixel with partial alpha is still skipped
        c.r = c.g = c.b = 0;
    }
    return c;
}

const std::vector<PrepareCase>& prepare_cases()
{
    static const std::vector<PrepareCase> cases{
        {"opaque, no key", {6, 5}, stripes, std::nullopt, false},
        {"opaque, black key", {6, 5}, stripes, black, false},
        {"opaque, magenta key", {6, 5}, stripes, Color{255, 0, 255}, false},
        {"one pixel",
         {1, 1},
         [](int, int) {
             return Rgba{9, 8, 7, 255};
         },
         black,
         false},
        {"one pixel at 128, no key",
         {6, 5},
         [](int x, int y) { return with_one_alpha(x, y, 128); },
         std::nullopt,
         true},
        {"one pixel at 128, black key",
         {6, 5},
         [](int x, int y) { return with_one_alpha(x, y, 128); },
         black,
         true},
        {"one pixel at 254, no key",
         {6, 5},
         [](int x, int y) { return with_one_alpha(x, y, 254); },
         std::nullopt,
         true},
        {"one transparent pixel, black key",
         {6, 5},
         [](int x, int y) { return with_one_alpha(x, y, 0); },
         black,
         true},
    };
    return cases;
}

}  // namespace

// A prepared picture draws exactly like the same pixels left alone, on every
// kind of window layout, inside the window and cut off by its corner; only
// the pictures that are opaque everywhere leave the blending path.
TEST(FastPaths, PreparedPicturesDrawLikeBlendingAndKeying)
{
    for (const Uint32 screen_format :
         {Uint32{SDL_PIXELFORMAT_RGB888}, Uint32{SDL_PIXELFORMAT_BGR888},
          Uint32{SDL_PIXELFORMAT_ARGB8888}}) {
        for (const PrepareCase& c : prepare_cases()) {
            const auto pixels = [&] {
                return in_alpha_layout(*painted(c.size.w, c.size.h, c.paint), screen_format);
            };
            const SurfacePtr plain = pixels();
            set_key(*plain, c.key);
            const Image fast = picture(pixels(), c.key);
            const std::string where =
                std::string(c.name) + " on " + SDL_GetPixelFormatName(screen_format);

            EXPECT_EQ(blended(fast), c.stays_blended) << where;
            EXPECT_EQ(fast.size(), c.size) << where;
            EXPECT_EQ(fast.color_key(), c.key) << where;
            for (const Point p : {Point{2, 1}, Point{-2, -3}}) {
                EXPECT_EQ(drawn_difference(fast, *plain, p, screen_format), "")
                    << where << ", drawn at " << p.x << "," << p.y;
            }
        }
    }
}

// A prepared picture made again at its own size, or one with nothing in it,
// draws as it should.
TEST(FastPaths, PreparedAgainOrEmptyIsHarmless)
{
    const Image once = picture(in_alpha_layout(*painted(6, 5, stripes)));
    const Image again = once.resized({6, 5});
    const SurfacePtr plain = in_alpha_layout(*painted(6, 5, stripes));
    EXPECT_EQ(drawn_difference(again, *plain, {1, 1}), "");

    const Image empty = picture(blank(0, 3));
    EXPECT_EQ(empty.size(), (Size{0, 3}));
    const SurfacePtr target = patterned_screen(8, 8);
    const SurfacePtr untouched = patterned_screen(8, 8);
    draw(empty, *target, {1, 1});
    EXPECT_EQ(first_difference(*target, *untouched), "");
}

// ---- the real pictures ------------------------------------------------------

class RealAssets : public ::testing::Test {
protected:
    TtfSession ttf;
};

// Every frame the game cuts from the real sheets: the back button, the nine
// coin frames and the 58 frames of each cat.
TEST_F(RealAssets, EveryCutFrameDrawsLikeBlendingAndKeying)
{
    const GameState s = start_up(window_layout);
    struct Named {
        std::string name;
        const Image* image;
    };
    std::vector<Named> frames{{"button", &s.pictures.back_button}};
    for (std::size_t k = 0; k < s.pictures.coin_frames.size(); ++k) {
        frames.push_back({"coin " + std::to_string(k), &s.pictures.coin_frames[k]});
    }
    std::vector<CatSprites> chosen;
    for (const Cat& each : cats) {
        chosen.push_back(create_cat(each.sheet, window_layout, *s.pictures.budget));
        const CatFrames& cat = chosen.back().frames;
        const std::string name = each.sheet;
        for (std::size_t d = 0; d < cat.walk.size(); ++d) {
            for (std::size_t k = 0; k < cat.walk[d].size(); ++k) {
                frames.push_back({name + " walk " + std::to_string(d) + "." + std::to_string(k),
                                  &cat.walk[d][k]});
            }
        }
        for (std::size_t k = 0; k < cat.sit.size(); ++k) {
            frames.push_back({name + " sit " + std::to_string(k), &cat.sit[k]});
        }
        for (std::size_t k = 0; k < cat.play.size(); ++k) {
            frames.push_back({name + " play " + std::to_string(k), &cat.play[k]});
        }
    }
    ASSERT_EQ(frames.size(), 1 + coin_frames + cats.size() * cat_frames);

    for (const Named& f : frames) {
        // Cut frames are opaque everywhere, so none of them needs blending.
        EXPECT_FALSE(blended(*f.image)) << f.name;
        EXPECT_EQ(f.image->color_key(), black) << f.name;
        EXPECT_EQ(drawn_difference(*f.image, *plain_copy(*f.image), {2, 2}), "") << f.name;
    }
}

// The selection screen and a long stretch of play: each pass's scene drawn by
// the renderer, and drawn again the ordinary way, from the start-up pictures
// read again without preparing and from plain copies of every other picture.
TEST_F(RealAssets, EveryScreenDrawsLikeBlendingAndKeying)
{
    GameState state = start_up(window_layout);
    const StartupPictures& pictures = state.pictures;
    for (const Image* big :
         {&pictures.meadow, &pictures.forest, &pictures.cat_pictures[0].picture,
          &pictures.cat_pictures[1].picture, &pictures.cat_pictures[2].picture}) {
        EXPECT_FALSE(blended(*big));
    }

    // The ordinary version of each picture, by the picture's identity.
    std::map<PictureId, SurfacePtr> plain;
    const auto unprepared = [&state](const char* name, std::optional<Color> key) {
        SurfacePtr converted = in_alpha_layout(
            *read_pixels(std::string("graphics/") + name, window_layout, *state.pictures.budget)
                 .surface);
        set_key(*converted, key);
        return converted;
    };
    plain[pictures.meadow.id()] = unprepared(meadow_file, std::nullopt);
    const SurfacePtr forest = unprepared(forest_file, std::nullopt);
    SurfacePtr stretched = blank(screen_width, screen_height, with_alpha(window_layout));
    SDL_SetSurfaceBlendMode(forest.get(), SDL_BLENDMODE_NONE);
    SDL_BlitScaled(forest.get(), nullptr, stretched.get(), nullptr);
    SDL_SetSurfaceBlendMode(stretched.get(), SDL_BLENDMODE_BLEND);
    plain[pictures.forest.id()] = std::move(stretched);
    for (std::size_t k = 0; k < cats.size(); ++k) {
        plain[pictures.cat_pictures.at(k).picture.id()] = unprepared(cats.at(k).picture, black);
    }
    const auto draw_plainly = [&](const Scene& scene, SDL_Surface& target) {
        for (const Placed& placed : scene) {
            SurfacePtr& copy = plain[placed.id()];
            if (!copy) {
                copy = plain_copy(placed.picture());
            }
            SDL_Rect dst{placed.at().x, placed.at().y, 0, 0};
            SDL_BlitSurface(copy.get(), nullptr, &target, &dst);
        }
    };

    const SurfacePtr fast_screen = screen();
    const SurfacePtr plain_screen = screen();
    const Scene selection = selection_scene(state);
    render(selection, *fast_screen);
    draw_plainly(selection, *plain_screen);
    EXPECT_EQ(first_difference(*fast_screen, *plain_screen), "") << "selection screen";

    selection_press(state, pictures.cat_pictures[0].rect.center());
    ASSERT_TRUE(state.play.game_active);

    // Keys held and for how many passes: a walk cycle in each direction, a
    // sit, keypad 5's whole play and the sit after it, then long walks that
    // carry the cat over the left and top edges. The coin spins throughout.
    struct Stretch {
        KeySnapshot keys;
        int passes;
    };
    std::vector<Stretch> script;
    for (const int digit : {1, 2, 3, 6, 9, 8, 7, 4}) {
        script.push_back({KeySnapshot::with({digit}), 40});
    }
    script.push_back({{}, 60});
    script.push_back({KeySnapshot::with({5}), 1});
    script.push_back({{}, 210});
    script.push_back({KeySnapshot::with({4}), 120});
    script.push_back({KeySnapshot::with({8}), 100});

    const RandomSource random = seeded_random(42);
    int pass = 0;
    int differing = 0;
    bool cut_off_by_an_edge = false;
    for (const Stretch& stretch : script) {
        for (int n = 0; n < stretch.passes; ++n, ++pass) {
            const Scene scene = play_step(state, stretch.keys, random);
            render(scene, *fast_screen);
            draw_plainly(scene, *plain_screen);
            const std::string diff = first_difference(*fast_screen, *plain_screen);
            const Rect& cat = state.play.cat_rect;
            cut_off_by_an_edge = cut_off_by_an_edge || cat.left() < 0 || cat.top() < 0;
            if (!diff.empty() && ++differing <= 3) {
                ADD_FAILURE() << "play pass " << pass << ": " << diff;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "play passes that differ";
    EXPECT_TRUE(cut_off_by_an_edge) << "the walks never reached an edge";
}

// ---- each shortcut against the SDL call it stands in for --------------------

namespace {

// Pixels of `format` whose rows are `padding` bytes longer than their pixels,
// in memory of their own.
struct PaddedPixels {
    std::vector<Uint32> memory;
    SurfacePtr pixels;

    PaddedPixels(int w, int h, Uint32 format, int padding,
                 const std::function<Rgba(int, int)>& paint)
        : memory(static_cast<std::size_t>((w * 4 + padding) * h / 4 + 1))
    {
        pixels = made(
            SDL_CreateRGBSurfaceWithFormatFrom(memory.data(), w, h, 32, w * 4 + padding, format),
            "padded pixels");
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                put(*pixels, x, y, paint(x, y));
            }
        }
    }
};

// Pixels that differ from their neighbours, some black (the key), some with
// alpha 0 or 128 (unblended shortcuts must ignore it), one (1, 0, 0) beside the key.
Rgba mottled(int x, int y)
{
    if ((3 * x + y) % 4 == 0) {
        return {0, 0, 0, static_cast<Uint8>(x % 2 == 0 ? 255 : 128)};
    }
    if (x == 1 && y == 0) {
        return {1, 0, 0, 255};
    }
    return {static_cast<Uint8>(20 + 9 * x), static_cast<Uint8>(30 + 7 * y),
            static_cast<Uint8>(x * y), static_cast<Uint8>((x + y) % 5 == 0 ? 0 : 255)};
}

// Where a picture of w x h lands on a 40 x 30 screen: inside, over each edge
// and corner, and wholly off each side.
std::vector<Point> places(int w, int h)
{
    return {{3, 2},   {-2, 5}, {40 - w + 2, 4}, {6, -1}, {5, 30 - h + 3}, {-w + 1, -1},
            {39, 29}, {-w, 0}, {40, 0},         {0, -h}, {0, 30},         {-1000, -1000}};
}

// Draws `image` with the renderer and `plain` with SDL_BlitSurface on two
// copies of one patterned screen (with the given clip rectangle) and says
// where they first differ.
std::string against_sdl(const Image& image, SDL_Surface& plain, Point at, Uint32 screen_format,
                        const SDL_Rect* clip = nullptr)
{
    const SurfacePtr a = patterned_screen(40, 30, screen_format);
    const SurfacePtr b = patterned_screen(40, 30, screen_format);
    SDL_SetClipRect(a.get(), clip);
    SDL_SetClipRect(b.get(), clip);
    draw(image, *a, at);
    SDL_Rect dst{at.x, at.y, 0, 0};
    SDL_BlitSurface(&plain, nullptr, b.get(), &dst);
    return first_difference(*a, *b);
}

}  // namespace

// Row copies and keyed copies give SDL's own pixels wherever the picture
// lands, whatever its size, pitch and key, also inside a clip rectangle.
TEST(FastPaths, CopiesDrawWhatSdlDraws)
{
    const SDL_Rect clip{4, 3, 25, 19};
    for (const Uint32 screen_format :
         {Uint32{SDL_PIXELFORMAT_RGB888}, Uint32{SDL_PIXELFORMAT_BGR888},
          Uint32{SDL_PIXELFORMAT_ARGB8888}}) {
        for (const Size size : {Size{1, 1}, Size{7, 3}, Size{33, 17}}) {
            for (const int padding : {0, 12}) {
                for (const bool keyed : {false, true}) {
                    // The game's preparation, and SDL's blit of the same pixels
                    // with the same settings.
                    const std::optional<Color> key =
                        keyed ? std::optional<Color>{black} : std::nullopt;
                    PaddedPixels fast(size.w, size.h, with_alpha(screen_format), padding, mottled);
                    PaddedPixels plain(size.w, size.h, with_alpha(screen_format), padding, mottled);
                    make_opaque(*fast.pixels);
                    make_opaque(*plain.pixels);
                    set_key(*plain.pixels, key);
                    SDL_SetSurfaceBlendMode(plain.pixels.get(), SDL_BLENDMODE_NONE);
                    const Image prepared = picture(std::move(fast.pixels), key,
                                                   true);  // runs, or the screen's layout
                    const std::string what = std::string(SDL_GetPixelFormatName(screen_format)) +
                                             " " + std::to_string(size.w) + "x" +
                                             std::to_string(size.h) + " padding " +
                                             std::to_string(padding) + (keyed ? " keyed" : "");
                    for (const Point p : places(size.w, size.h)) {
                        EXPECT_EQ(against_sdl(prepared, *plain.pixels, p, screen_format), "")
                            << what << " at " << p.x << "," << p.y;
                        EXPECT_EQ(against_sdl(prepared, *plain.pixels, p, screen_format, &clip), "")
                            << what << " at " << p.x << "," << p.y << ", clipped";
                    }
                    // The keyed copy of pixels without runs.
                    if (keyed) {
                        const SurfacePtr target = patterned_screen(40, 30, screen_format);
                        const SurfacePtr expected = patterned_screen(40, 30, screen_format);
                        ASSERT_TRUE(copy_keyed(*plain.pixels, *target, {-3, 2})) << what;
                        SDL_Rect dst{-3, 2, 0, 0};
                        SDL_BlitSurface(plain.pixels.get(), nullptr, expected.get(), &dst);
                        EXPECT_EQ(first_difference(*target, *expected), "") << what;
                    }
                }
            }
        }
    }
}

// What SDL would change on the way (blending, modulation, another layout) is
// left to SDL, and so is a picture without a key for the keyed copy.
TEST(FastPaths, CopiesLeaveToSdlWhatTheyCannotCopy)
{
    const SurfacePtr screen888 = patterned_screen(40, 30, SDL_PIXELFORMAT_RGB888);
    const SurfacePtr screen565 = made(
        SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 16, SDL_PIXELFORMAT_RGB565), "a 16-bit screen");
    struct Case {
        const char* what;
        std::function<void(SDL_Surface&)> set_up;
        const SDL_Surface& screen;
    };
    const Case cases[] = {
        {"blending", [](SDL_Surface& s) { SDL_SetSurfaceBlendMode(&s, SDL_BLENDMODE_BLEND); },
         *screen888},
        {"alpha modulation", [](SDL_Surface& s) { SDL_SetSurfaceAlphaMod(&s, 200); }, *screen888},
        {"colour modulation", [](SDL_Surface& s) { SDL_SetSurfaceColorMod(&s, 255, 128, 255); },
         *screen888},
        {"a 16-bit screen", [](SDL_Surface&) {}, *screen565},
    };
    for (const Case& c : cases) {
        for (const bool keyed : {false, true}) {
            const SurfacePtr image =
                in_alpha_layout(*painted(7, 3, mottled), SDL_PIXELFORMAT_RGB888);
            set_key(*image, keyed ? std::optional<Color>{black} : std::nullopt);
            SDL_SetSurfaceBlendMode(image.get(), SDL_BLENDMODE_NONE);
            c.set_up(*image);
            const std::string what = std::string(c.what) + (keyed ? ", keyed" : ", no key");
            EXPECT_FALSE(copy_rows(*image, *sdl_source(c.screen), {1, 1})) << what;
            EXPECT_FALSE(copy_keyed(*image, *sdl_source(c.screen), {1, 1})) << what;
        }
    }
    // Without a key there is nothing for the keyed copy to skip, even on the
    // very layout it copies to: the row copy takes those.
    const SurfacePtr unkeyed = in_alpha_layout(*painted(7, 3, mottled), SDL_PIXELFORMAT_RGB888);
    SDL_SetSurfaceBlendMode(unkeyed.get(), SDL_BLENDMODE_NONE);
    EXPECT_FALSE(copy_keyed(*unkeyed, *screen888, {0, 0}));
    // A keyed picture may not take the row copy; an ARGB one not the keyed copy onto ABGR.
    const SurfacePtr keyed = painted(7, 3, mottled);
    set_key(*keyed, black);
    SDL_SetSurfaceBlendMode(keyed.get(), SDL_BLENDMODE_NONE);
    EXPECT_FALSE(copy_rows(*keyed, *blank(40, 30), {0, 0}));
    EXPECT_FALSE(copy_keyed(*keyed, *blank(40, 30, SDL_PIXELFORMAT_ABGR8888), {0, 0}));
}

// Enlarging by whole factors gives SDL_BlitScaled's blocks; other sizes and
// layouts are left to SDL.
TEST(FastPaths, EnlargingDrawsWhatSdlStretches)
{
    for (const Size size : {Size{1, 1}, Size{7, 3}, Size{32, 32}, Size{33, 17}}) {
        for (const Size factor : {Size{1, 1}, Size{2, 3}, Size{4, 4}, Size{5, 5}}) {
            for (const int padding : {0, 12}) {
                PaddedPixels source(size.w, size.h, SDL_PIXELFORMAT_ARGB8888, padding, mottled);
                const int w = size.w * factor.w;
                const int h = size.h * factor.h;
                const SurfacePtr ours = blank(w, h);
                const SurfacePtr sdl = blank(w, h);
                ASSERT_TRUE(enlarge_by_whole_factors(*source.pixels, *ours));
                SDL_SetSurfaceBlendMode(source.pixels.get(), SDL_BLENDMODE_NONE);
                SDL_BlitScaled(source.pixels.get(), nullptr, sdl.get(), nullptr);
                EXPECT_EQ(first_difference(*ours, *sdl), "")
                    << size.w << "x" << size.h << " times " << factor.w << "x" << factor.h
                    << " padding " << padding;
            }
        }
    }
    const SurfacePtr source = painted(7, 3, mottled);
    EXPECT_FALSE(enlarge_by_whole_factors(*source, *blank(15, 6)));
    EXPECT_FALSE(enlarge_by_whole_factors(*source, *blank(14, 7)));
    EXPECT_FALSE(enlarge_by_whole_factors(*source, *blank(14, 6, SDL_PIXELFORMAT_ABGR8888)));
}

// resized() takes SDL's way for the sizes the shortcut refuses and still
// gives SDL_BlitScaled's nearest-neighbour colours, alpha included.
TEST(FastPaths, ResizingToAnySizeGivesSdlsColours)
{
    for (const Size size : {Size{15, 6}, Size{14, 7}, Size{5, 2}, Size{7, 3}, Size{21, 9}}) {
        const Image source = picture(painted(7, 3, mottled));
        const Image resized = source.resized(size);
        const SurfacePtr plain = painted(7, 3, mottled);
        SDL_SetSurfaceBlendMode(plain.get(), SDL_BLENDMODE_NONE);
        const SurfacePtr expected = blank(size.w, size.h);
        SDL_BlitScaled(plain.get(), nullptr, expected.get(), nullptr);
        ASSERT_EQ(resized.size(), size);
        EXPECT_EQ(first_difference(resized.pixels(), *expected), "") << size.w << "x" << size.h;
    }
}

// The score text, rendered once per score and kept in the screen's layout,
// draws exactly what SDL draws from the rendered text itself.
TEST_F(RealAssets, TheKeptScoreTextDrawsLikeTheRenderedOne)
{
    const GameState s = start_up(window_layout);
    const Font& font = s.pictures.score_font;
    for (const int score : {0, 7, 1234567890}) {
        const SurfacePtr rendered = font.render_solid(score_text(score), black);
        SurfacePtr text = font.render_solid(score_text(score), black);
        Charge charge = charge_for(*text);
        const Image kept = text_picture(std::move(text), window_layout, std::move(charge));
        EXPECT_FALSE(blended(kept));
        EXPECT_NE(kept.runs(), nullptr) << "drawn by copying its runs";
        for (const Point p : {Point{700, 30}, Point{-40, -10}, Point{1276 - 50, 740 - 20}}) {
            const SurfacePtr a = patterned_screen(1276, 740);
            const SurfacePtr b = patterned_screen(1276, 740);
            draw(kept, *a, p);
            SDL_Rect dst{p.x, p.y, 0, 0};
            SDL_BlitSurface(rendered.get(), nullptr, b.get(), &dst);
            EXPECT_EQ(first_difference(*a, *b), "")
                << score_text(score) << " at " << p.x << "," << p.y;
        }
    }
}
