// Prepared images are drawn by plain copy where their pixels allow it. These
// tests hold every screen and every frame to the picture that SDL's ordinary
// blend-and-key drawing of the same pixels gives, down to the last byte.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "game.hpp"

using namespace fixture;

namespace {

// True when SDL blends the image by alpha, the slow path.
bool blended(const Image& image)
{
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(image.surface(), &mode);
    return image.surface()->format->Amask != 0 && mode == SDL_BLENDMODE_BLEND;
}

// The same colours in the window's alpha layout, drawn the ordinary way:
// blended by alpha and keyed with the game's one key, black, whatever key the
// prepared image kept. Copied pixel by pixel so that no SDL conversion rule
// (such as turning a key into alpha) gets in between.
Image plain_copy(const Image& image)
{
    const SDL_Surface& from = *image.surface();
    Image copy = blank(from.w, from.h, with_alpha(window_layout));
    for (int y = 0; y < from.h; ++y) {
        for (int x = 0; x < from.w; ++x) {
            put(copy, x, y, at(from, x, y));
        }
    }
    SDL_SetSurfaceBlendMode(copy.surface(), SDL_BLENDMODE_BLEND);
    copy.set_color_key(black);
    return copy;
}

void make_plain(std::vector<Image>& frames)
{
    for (Image& frame : frames) {
        frame = plain_copy(frame);
    }
}

// A drawing surface whose every pixel differs from its neighbours, so that a
// skipped or wrongly blended pixel shows.
Image patterned_screen(int w, int h, Uint32 format = window_layout)
{
    Image s = blank(w, h, format);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            put(s, x, y,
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

// Draws both images at `place` onto fresh copies of one patterned surface.
std::string drawn_difference(const Image& fast, const Image& plain, Point place,
                             Uint32 screen_format = window_layout)
{
    const int w = std::max(fast.width() + 4, 8);
    const int h = std::max(fast.height() + 4, 8);
    const Image a = patterned_screen(w, h, screen_format);
    const Image b = patterned_screen(w, h, screen_format);
    fast.draw(*a.surface(), place);
    plain.draw(*b.surface(), place);
    return first_difference(*a.surface(), *b.surface());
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

// A prepared image draws exactly like the same image left alone, on every
// kind of window layout, inside the window and cut off by its corner; only
// the images that are opaque everywhere leave the blending path.
TEST(FastPaths, PreparedPicturesDrawLikeBlendingAndKeying)
{
    for (const Uint32 screen_format :
         {Uint32{SDL_PIXELFORMAT_RGB888}, Uint32{SDL_PIXELFORMAT_BGR888},
          Uint32{SDL_PIXELFORMAT_ARGB8888}}) {
        for (const PrepareCase& c : prepare_cases()) {
            const auto make = [&] {
                Image image = painted(c.size.w, c.size.h, c.paint).converted(screen_format);
                image.set_color_key(c.key);
                return image;
            };
            const Image plain = make();
            Image fast = make();
            fast.prepare_for_drawing();
            const std::string where =
                std::string(c.name) + " on " + SDL_GetPixelFormatName(screen_format);

            EXPECT_EQ(blended(fast), c.stays_blended) << where;
            EXPECT_EQ(fast.size(), plain.size()) << where;
            EXPECT_EQ(fast.color_key(), c.key) << where;
            for (const Point p : {Point{2, 1}, Point{-2, -3}}) {
                EXPECT_EQ(drawn_difference(fast, plain, p, screen_format), "")
                    << where << ", drawn at " << p.x << "," << p.y;
            }
        }
    }
}

// Preparing twice, or an image with nothing in it, changes nothing.
TEST(FastPaths, PreparingAgainOrEmptyIsHarmless)
{
    Image twice = painted(6, 5, stripes).converted(window_layout);
    const Image plain = painted(6, 5, stripes).converted(window_layout);
    twice.prepare_for_drawing();
    twice.prepare_for_drawing();
    EXPECT_EQ(drawn_difference(twice, plain, {1, 1}), "");

    Image empty = blank(0, 3);
    empty.prepare_for_drawing();
    EXPECT_EQ(empty.size(), (Size{0, 3}));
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
    std::vector<Named> frames{{"button", &s.button}};
    for (std::size_t k = 0; k < s.coins.size(); ++k) {
        frames.push_back({"coin " + std::to_string(k), &s.coins[k]});
    }
    std::vector<CatSprites> cats;
    for (const char* sheet : {"creme.png", "mauschen.png", "clown.png"}) {
        cats.push_back(create_cat(sheet, window_layout));
        const CatSprites& cat = cats.back();
        const std::string name = sheet;
        for (std::size_t d = 0; d < cat.cat_walk.size(); ++d) {
            for (std::size_t k = 0; k < cat.cat_walk[d].size(); ++k) {
                frames.push_back({name + " walk " + std::to_string(d) + "." + std::to_string(k),
                                  &cat.cat_walk[d][k]});
            }
        }
        for (std::size_t k = 0; k < cat.cat_sit.size(); ++k) {
            frames.push_back({name + " sit " + std::to_string(k), &cat.cat_sit[k]});
        }
        for (std::size_t k = 0; k < cat.cat_play.size(); ++k) {
            frames.push_back({name + " play " + std::to_string(k), &cat.cat_play[k]});
        }
    }
    ASSERT_EQ(frames.size(), 1U + 9U + 3U * 58U);

    for (const Named& f : frames) {
        // Cut frames are opaque everywhere, so none of them needs blending.
        EXPECT_FALSE(blended(*f.image)) << f.name;
        EXPECT_EQ(drawn_difference(*f.image, plain_copy(*f.image), {2, 2}), "") << f.name;
    }
}

// The selection screen and a long stretch of play, drawn pass by pass from
// the prepared state and from a state whose pictures are read again without
// preparing and whose frames are drawn by blending and keying.
TEST_F(RealAssets, EveryScreenDrawsLikeBlendingAndKeying)
{
    GameState fast = start_up(window_layout);
    GameState plain = start_up(window_layout);
    const auto unprepared = [](const std::string& name) {
        return Image::read("graphics/" + name, window_layout).converted(window_layout);
    };
    plain.bg = unprepared("grass_with_chicken.jpg");
    plain.bg2 = unprepared("forst_for_cats.png").resized({screen_width, screen_height});
    plain.tavro_pic = unprepared("tavro_pic.png");
    plain.maus_pic = unprepared("maus_pic.png");
    plain.clown_pic = unprepared("clown_pic.png");
    for (Image* pic : {&plain.tavro_pic, &plain.maus_pic, &plain.clown_pic}) {
        pic->set_color_key(black);
    }
    plain.button = plain_copy(plain.button);
    make_plain(plain.coins);
    for (const Image* big :
         {&fast.bg, &fast.bg2, &fast.tavro_pic, &fast.maus_pic, &fast.clown_pic}) {
        EXPECT_FALSE(blended(*big));
    }

    Image fast_screen = screen();
    Image plain_screen = screen();
    draw_selection(fast, *fast_screen.surface());
    draw_selection(plain, *plain_screen.surface());
    EXPECT_EQ(first_difference(*fast_screen.surface(), *plain_screen.surface()), "")
        << "selection screen";

    const Point creme = fast.tavro_pic_rec.center();
    selection_press(fast, creme);
    selection_press(plain, creme);
    ASSERT_TRUE(fast.game_active && plain.game_active);
    for (std::vector<Image>& cycle : plain.cat_walk) {
        make_plain(cycle);
    }
    make_plain(plain.cat_play);
    make_plain(plain.cat_sit);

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

    std::mt19937 fast_random{42};
    std::mt19937 plain_random{42};
    int pass = 0;
    int differing = 0;
    bool cut_off_by_an_edge = false;
    for (const Stretch& stretch : script) {
        for (int n = 0; n < stretch.passes; ++n, ++pass) {
            play_step(fast, stretch.keys, fast_random, *fast_screen.surface());
            play_step(plain, stretch.keys, plain_random, *plain_screen.surface());
            const std::string diff =
                first_difference(*fast_screen.surface(), *plain_screen.surface());
            cut_off_by_an_edge = cut_off_by_an_edge || fast.rect.left() < 0 || fast.rect.top() < 0;
            if (!diff.empty() && ++differing <= 3) {
                ADD_FAILURE() << "play pass " << pass << ": " << diff;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "play passes that differ";
    EXPECT_TRUE(cut_off_by_an_edge) << "the walks never reached an edge";
}
