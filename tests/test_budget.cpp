// One budget for every picture of the game: what is taken and given back,
// the colour-key runs that are worth their memory, and the real art within it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "budget.hpp"
#include "fixtures.hpp"
#include "game.hpp"
#include "image.hpp"
#include "picture_file.hpp"
#include "picture_files.hpp"
#include "spritesheet.hpp"

using namespace fixture;

namespace {

constexpr std::uint64_t mib = 1024 * 1024;

std::uint64_t pixel_bytes(const Image& picture)
{
    return std::uint64_t(picture.width()) * std::uint64_t(picture.height()) * 4;
}

class BudgetOfTheRealArt : public ::testing::Test {
protected:
    TtfSession ttf;
};

}  // namespace

TEST(Budget, ChargesAreTakenUntilTheyGo)
{
    PictureBudget budget(10 * mib);
    {
        Charge file = budget.take(4 * mib + 1, "graphics/a.png", "read", "the file");
        EXPECT_EQ(budget.left(), 6 * mib - 1);
        // Needs are rounded up, what is left down: never "6 MiB, more than the 6 MiB left".
        EXPECT_EQ(budget.shortfall(6 * mib, "its pixels"),
                  "its pixels would take 6 MiB, more than the 5 MiB left of the 10 MiB that the "
                  "game's pictures may take");
        EXPECT_EQ(budget.shortfall(6 * mib - 1, "its pixels"), "");
        EXPECT_EQ(
            failure_of([&] { (void)file.another(6 * mib, "cut", "a frame of 1 x 1 pixels"); }),
            "cannot cut graphics/a.png: a frame of 1 x 1 pixels would take 6 MiB, more than "
            "the 5 MiB left of the 10 MiB that the game's pictures may take");
        EXPECT_EQ(budget.taken(), 4 * mib + 1) << "a refusal takes nothing";
        EXPECT_FALSE(budget.take_if_left(6 * mib, "graphics/a.png").counted());

        Charge pixels = file.another(6 * mib - 1, "decode", "its pixels");
        EXPECT_EQ(budget.left(), 0U);
        Charge moved = std::move(pixels);
        EXPECT_EQ(budget.left(), 0U) << "a charge moved is still taken once";
        moved = Charge();
        EXPECT_EQ(budget.left(), 6 * mib - 1);
        file = budget.take(mib, "graphics/b.png", "read", "the file");
        EXPECT_EQ(budget.taken(), mib) << "a charge assigned over gives its bytes back";
    }
    EXPECT_EQ(budget.taken(), 0U);
    EXPECT_EQ(budget.peak(), 10 * mib);
    // Memory no budget counts: more of it is never refused.
    EXPECT_FALSE(Charge().another(100 * mib, "cut", "a frame").counted());
}

// A keyed picture keeps its runs only while they take no more than its
// pixels (12 bytes a run, 4 a pixel) and its budget has them; without them it
// is drawn by looking at every pixel, the very same picture.
TEST(Budget, RunsThatWouldCostMoreThanThePixelsAreNotKept)
{
    struct Case {
        int shown;    // pixels of each stretch that shows
        int hidden;   // pixels of the key colour after it
        bool budget;  // a budget of just the pixels, none left for the runs
        bool kept;
    };
    const Rgba red{255, 0, 0, 255};
    const Rgba white{255, 255, 255, 255};
    for (const Case c : {Case{1, 1, false, false},  // a checkerboard's rows: 12 bytes for 8
                         Case{1, 2, false, true},   // 12 bytes for 12: at the bound
                         Case{2, 2, false, true},   // 12 for 16
                         Case{2, 2, true, false}}) {
        const int w = 48;
        const int h = 6;
        const int period = c.shown + c.hidden;
        const auto shows = [&](int x, int y) { return (x + y) % period < c.shown; };
        SurfacePtr pixels = in_alpha_layout(*painted(w, h, [&](int x, int y) {
            return shows(x, y) ? red : Rgba{0, 0, 0, 255};
        }));
        const std::uint64_t bytes = std::uint64_t(w) * h * 4;
        PictureBudget budget(c.budget ? bytes : 2 * bytes);
        Charge charge = budget.take(bytes, "graphics/p.png", "decode", "its pixels");
        const Image picture(std::move(pixels), black, true, std::move(charge));
        const std::string what = std::to_string(c.shown) + " shown, " + std::to_string(c.hidden) +
                                 " hidden" + (c.budget ? ", no budget left" : "");
        EXPECT_EQ(picture.runs() != nullptr, c.kept) << what;
        SurfacePtr target = screen(white, w + 4, h + 4);
        draw(picture, *target, {2, 2});
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(at(*target, x + 2, y + 2), shows(x, y) ? red : white)
                    << what << " at " << x << "," << y;
            }
        }
    }
}

// The real art within the budget: every start-up picture is counted, the
// chosen cat's new frames are cut while the old ones still live, the peak of
// start-up is all that start-up needs, and a budget smaller than the
// pictures refuses a file.
TEST_F(BudgetOfTheRealArt, IsCountedWholeAndTwoCatsLiveAtThePeak)
{
    GameState s = start_up(window_layout);
    const PictureBudget& budget = *s.pictures.budget;
    const std::uint64_t start_up_peak = budget.peak();
    const std::uint64_t kept = budget.taken();
    const StartupPictures& p = s.pictures;
    std::uint64_t pictures =
        pixel_bytes(p.meadow) + pixel_bytes(p.forest) + pixel_bytes(p.back_button);
    for (const CatPicture& cat : p.cat_pictures) {
        pictures += pixel_bytes(cat.picture);
    }
    for (const Image& coin : p.coin_frames) {
        pictures += pixel_bytes(coin);
    }
    EXPECT_GT(kept, pictures) << "every picture's pixels, and the runs and the font besides";

    const Point mouse_picture = cats[1].picture_center;
    selection_press(s, mouse_picture);
    ASSERT_TRUE(s.play.game_active);
    const std::uint64_t one_cat = budget.taken() - kept;
    std::uint64_t frames = 0;
    for (const auto& cycle : s.cat->walk) {
        for (const Image& frame : cycle) {
            frames += pixel_bytes(frame);
        }
    }
    for (const Image& frame : s.cat->sit) {
        frames += pixel_bytes(frame);
    }
    for (const Image& frame : s.cat->play) {
        frames += pixel_bytes(frame);
    }
    EXPECT_GT(one_cat, frames);
    s.play.game_active = false;
    selection_press(s, mouse_picture);
    EXPECT_EQ(budget.taken(), kept + one_cat) << "the old frames go once the new ones are cut";
    EXPECT_GE(budget.peak(), kept + 2 * one_cat) << "both sets live at the peak";
    // What the real art takes at its peak, far from the budget.
    EXPECT_LT(budget.peak(), 40 * mib);

    // Just the peak of start-up: the same pictures, runs and all.
    const GameState tight = start_up(window_layout, start_up_peak);
    for (std::size_t k = 0; k < cats.size(); ++k) {
        EXPECT_EQ(tight.pictures.cat_pictures.at(k).picture.runs() != nullptr,
                  p.cat_pictures.at(k).picture.runs() != nullptr)
            << cats.at(k).picture;
    }
    // Less than the pictures' pixels: a file is refused, and named.
    const std::string refusal = failure_of([&] { (void)start_up(window_layout, pictures); });
    EXPECT_TRUE(refusal.starts_with("cannot ") && refusal.find(" graphics/") != std::string::npos &&
                refusal.ends_with(" MiB that the game's pictures may take"))
        << refusal;
}

// No picture escapes the budget: one made without a charge is refused
// outright, whoever makes it.
TEST(Budget, NoPictureIsMadeWithoutACharge)
{
    EXPECT_THROW((void)Image(blank(4, 4), std::nullopt, false, Charge{}), std::logic_error);
    EXPECT_THROW((void)SpriteSheet(blank(4, 4), window_layout, Charge{}), std::logic_error);
    Charge moved = charge_for(*blank(4, 4));
    const Charge taken = std::move(moved);
    EXPECT_THROW((void)Image(blank(4, 4), black, true, std::move(moved)), std::logic_error)
        << "a moved-from charge counts nothing";
}

// The score text is a picture like any other: drawn from the budget, and
// refused in one line when the budget has nothing left for it.
TEST_F(BudgetOfTheRealArt, TheScoreTextIsTakenFromTheBudget)
{
    GameState s = start_up(window_layout);
    selection_press(s, cats[0].picture_center);
    ASSERT_TRUE(s.play.game_active);
    const RandomSource random = [](int low, int) { return low; };
    PictureBudget& budget = *s.pictures.budget;
    const std::uint64_t before = budget.taken();
    (void)play_step(s, {}, random);
    EXPECT_GE(budget.taken(), before + pixel_bytes(s.score_picture.picture)) << "its pixels";

    // A longer text is due, with nothing left but the old text's bytes.
    s.play.score = 123456789;
    const Charge rest = budget.take(budget.left(), "everything else", "take", "the rest");
    const std::string refusal = failure_of([&] { (void)play_step(s, {}, random); });
    EXPECT_TRUE(refusal.starts_with("cannot draw text with graphics/" + std::string(font_file) +
                                    ": its text of "))
        << refusal;
}

// Start-up and a cat choice may take so long for all their pictures
// together: past it every decoder stops where it is (a PNG in its pixel data,
// a JPEG in its rows) and cutting stops before the next frame, each with one
// line that names the file.
TEST_F(BudgetOfTheRealArt, PicturesStopWhenTheirTimeIsUp)
{
    for (const char* file : {"graphics/forst_for_cats.png", "graphics/grass_with_chicken.jpg"}) {
        PictureBudget budget(picture_budget_bytes);
        budget.limit_time(std::chrono::milliseconds(0), "start-up");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(failure_of([&] { (void)read_picture(file, window_layout, budget); }),
                  std::string("cannot decode ") + file +
                      ": the pictures of start-up would take more than the 0.0 s they may take "
                      "together");
        EXPECT_EQ(budget.taken(), 0U);
        budget.end_time_limit();
        EXPECT_EQ(failure_of([&] { (void)read_picture(file, window_layout, budget); }), "");
    }
    // The time runs out in the middle of a picture: a PNG that takes its
    // inflater a second or more, begun well within the time.
    {
        const TempWorkDir dir;
        const PngParts small{.raw = rows(3, 16)};
        write_bytes("slow.png",
                    png_file(small, deflated_after_empty_blocks(small.raw, 700'000), 1 << 20));
        PictureBudget budget(picture_budget_bytes);
        budget.limit_time(std::chrono::milliseconds(200), "start-up");
        EXPECT_EQ(failure_of([&] { (void)read_picture("slow.png", window_layout, budget); }),
                  "cannot decode slow.png: the pictures of start-up would take more than the "
                  "0.2 s they may take together");
        EXPECT_EQ(budget.taken(), 0U);
    }
    PictureBudget budget(picture_budget_bytes);
    budget.limit_time(max_pictures_time, "choosing a cat");
    EXPECT_EQ(failure_of([&] { (void)create_cat("creme.png", window_layout, budget); }), "");
    budget.limit_time(std::chrono::milliseconds(1500), "choosing a cat");
    EXPECT_EQ(failure_of([&] { budget.keep_going("graphics/creme.png", "cut"); }), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_EQ(failure_of([&] { budget.keep_going("graphics/creme.png", "cut"); }),
              "cannot cut graphics/creme.png: the pictures of choosing a cat would take more than "
              "the 1.5 s they may take together");
}
