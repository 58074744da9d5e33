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

// ---- each shortcut against the SDL call it stands in for --------------------

namespace {

// A surface of `format` whose rows are `padding` bytes longer than its
// pixels, its memory held by the caller.
struct PaddedSurface {
    std::vector<Uint32> memory;
    Image image;

    PaddedSurface(int w, int h, Uint32 format, int padding,
                  const std::function<Rgba(int, int)>& paint)
        : memory(static_cast<std::size_t>((w * 4 + padding) * h / 4 + 1))
    {
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(memory.data(), w, h, 32, w * 4 + padding, format);
        image = Image(s, "padded surface");
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                put(image, x, y, paint(x, y));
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

// Draws `image` with the game's draw and `plain` with SDL_BlitSurface on two
// copies of one patterned screen (with the given clip rectangle) and says
// where they first differ.
std::string against_sdl(const Image& image, SDL_Surface& plain, Point at, Uint32 screen_format,
                        const SDL_Rect* clip = nullptr)
{
    Image a = patterned_screen(40, 30, screen_format);
    Image b = patterned_screen(40, 30, screen_format);
    SDL_SetClipRect(a.surface(), clip);
    SDL_SetClipRect(b.surface(), clip);
    image.draw(*a.surface(), at);
    SDL_Rect dst{at.x, at.y, 0, 0};
    SDL_BlitSurface(&plain, nullptr, b.surface(), &dst);
    return first_difference(*a.surface(), *b.surface());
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
                    PaddedSurface fast(size.w, size.h, with_alpha(screen_format), padding, mottled);
                    PaddedSurface plain(size.w, size.h, with_alpha(screen_format), padding,
                                        mottled);
                    for (Image* image : {&fast.image, &plain.image}) {
                        image->make_opaque();
                        image->set_color_key(keyed ? std::optional<Color>{black} : std::nullopt);
                    }
                    fast.image.prepare_for_drawing();  // runs, or the screen's layout
                    SDL_SetSurfaceBlendMode(plain.image.surface(), SDL_BLENDMODE_NONE);
                    const std::string what = std::string(SDL_GetPixelFormatName(screen_format)) +
                                             " " + std::to_string(size.w) + "x" +
                                             std::to_string(size.h) + " padding " +
                                             std::to_string(padding) + (keyed ? " keyed" : "");
                    for (const Point p : places(size.w, size.h)) {
                        EXPECT_EQ(against_sdl(fast.image, *plain.image.surface(), p, screen_format),
                                  "")
                            << what << " at " << p.x << "," << p.y;
                        EXPECT_EQ(against_sdl(fast.image, *plain.image.surface(), p, screen_format,
                                              &clip),
                                  "")
                            << what << " at " << p.x << "," << p.y << ", clipped";
                    }
                    // The unprepared keyed copy, without runs.
                    if (keyed) {
                        Image target = patterned_screen(40, 30, screen_format);
                        Image expected = patterned_screen(40, 30, screen_format);
                        ASSERT_TRUE(copy_keyed(*plain.image.surface(), *target.surface(), {-3, 2}))
                            << what;
                        SDL_Rect dst{-3, 2, 0, 0};
                        SDL_BlitSurface(plain.image.surface(), nullptr, expected.surface(), &dst);
                        EXPECT_EQ(first_difference(*target.surface(), *expected.surface()), "")
                            << what;
                    }
                }
            }
        }
    }
}

// What SDL would change on the way (blending, modulation, another layout) is
// left to SDL.
TEST(FastPaths, CopiesLeaveToSdlWhatTheyCannotCopy)
{
    const Image screen888 = patterned_screen(40, 30, SDL_PIXELFORMAT_RGB888);
    const Image screen565(SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 16, SDL_PIXELFORMAT_RGB565),
                          "a 16-bit screen");
    struct Case {
        const char* what;
        std::function<void(SDL_Surface&)> set_up;
        const Image& screen;
    };
    const Case cases[] = {
        {"blending", [](SDL_Surface& s) { SDL_SetSurfaceBlendMode(&s, SDL_BLENDMODE_BLEND); },
         screen888},
        {"alpha modulation", [](SDL_Surface& s) { SDL_SetSurfaceAlphaMod(&s, 200); }, screen888},
        {"colour modulation", [](SDL_Surface& s) { SDL_SetSurfaceColorMod(&s, 255, 128, 255); },
         screen888},
        {"a 16-bit screen", [](SDL_Surface&) {}, screen565},
    };
    for (const Case& c : cases) {
        for (const bool keyed : {false, true}) {
            Image image = painted(7, 3, mottled).converted(SDL_PIXELFORMAT_RGB888);
            image.set_color_key(keyed ? std::optional<Color>{black} : std::nullopt);
            SDL_SetSurfaceBlendMode(image.surface(), SDL_BLENDMODE_NONE);
            c.set_up(*image.surface());
            EXPECT_FALSE(copy_rows(*image.surface(), *c.screen.surface(), {1, 1})) << c.what;
            EXPECT_FALSE(copy_keyed(*image.surface(), *c.screen.surface(), {1, 1}) && keyed)
                << c.what;
        }
    }
    // A keyed image may not take the row copy; an ARGB one not the keyed copy onto ABGR.
    Image keyed = painted(7, 3, mottled);
    keyed.set_color_key(black);
    SDL_SetSurfaceBlendMode(keyed.surface(), SDL_BLENDMODE_NONE);
    const Image abgr = blank(40, 30, SDL_PIXELFORMAT_ABGR8888);
    EXPECT_FALSE(copy_rows(*keyed.surface(), *blank(40, 30).surface(), {0, 0}));
    EXPECT_FALSE(copy_keyed(*keyed.surface(), *abgr.surface(), {0, 0}));
}

// Enlarging by whole factors gives SDL_BlitScaled's blocks; other sizes and
// layouts are left to SDL.
TEST(FastPaths, EnlargingDrawsWhatSdlStretches)
{
    for (const Size size : {Size{1, 1}, Size{7, 3}, Size{32, 32}, Size{33, 17}}) {
        for (const Size factor : {Size{1, 1}, Size{2, 3}, Size{4, 4}, Size{5, 5}}) {
            for (const int padding : {0, 12}) {
                PaddedSurface source(size.w, size.h, SDL_PIXELFORMAT_ARGB8888, padding, mottled);
                const int w = size.w * factor.w;
                const int h = size.h * factor.h;
                Image ours = blank(w, h);
                Image sdl = blank(w, h);
                ASSERT_TRUE(enlarge_by_whole_factors(*source.image.surface(), *ours.surface()));
                SDL_SetSurfaceBlendMode(source.image.surface(), SDL_BLENDMODE_NONE);
                SDL_BlitScaled(source.image.surface(), nullptr, sdl.surface(), nullptr);
                EXPECT_EQ(first_difference(*ours.surface(), *sdl.surface()), "")
                    << size.w << "x" << size.h << " times " << factor.w << "x" << factor.h
                    << " padding " << padding;
            }
        }
    }
    const Image source = painted(7, 3, mottled);
    EXPECT_FALSE(enlarge_by_whole_factors(*source.surface(), *blank(15, 6).surface()));
    EXPECT_FALSE(enlarge_by_whole_factors(*source.surface(), *blank(14, 7).surface()));
    EXPECT_FALSE(enlarge_by_whole_factors(*source.surface(),
                                          *blank(14, 6, SDL_PIXELFORMAT_ABGR8888).surface()));
    // resized() takes SDL's way for them and still keeps nearest-neighbour colours.
    EXPECT_EQ(source.resized({15, 6}).size(), (Size{15, 6}));
}

// The score text, rendered once per score and kept in the screen's layout,
// draws exactly what SDL draws from the rendered text itself.
TEST_F(RealAssets, TheKeptScoreTextDrawsLikeTheRenderedOne)
{
    const GameState s = start_up(window_layout);
    for (const int score : {0, 7, 1234567890}) {
        const Image rendered = s.font.render_solid(score_text(score), black);
        const Image kept = rendered.in_screen_layout(window_layout);
        EXPECT_FALSE(blended(kept));
        for (const Point p : {Point{700, 30}, Point{-40, -10}, Point{1276 - 50, 740 - 20}}) {
            Image a = patterned_screen(1276, 740);
            Image b = patterned_screen(1276, 740);
            kept.draw(*a.surface(), p);
            SDL_Rect dst{p.x, p.y, 0, 0};
            SDL_BlitSurface(rendered.surface(), nullptr, b.surface(), &dst);
            EXPECT_EQ(first_difference(*a.surface(), *b.surface()), "")
                << score_text(score) << " at " << p.x << "," << p.y;
        }
    }
}
