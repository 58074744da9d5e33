// JPEG files judged by their decoder, their scans and their work bounded
// and taken from the budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_files.hpp"

using namespace fixture;

TEST(Jpeg, JpegsAreJudgedByTheirDecoder)
{
    const std::string baseline = jpeg_file(64, 48, false);
    const std::string progressive = jpeg_file(64, 48, true);
    const std::string grey = jpeg_file(33, 17, false, 1);
    const auto cut = [](const std::string& file, std::size_t keep) { return file.substr(0, keep); };
    struct Case {
        const char* what;
        std::string file;
        bool loads;
        std::string same_as;  // the file whose pixels it must show when it loads
    };
    const Case cases[] = {
        {"baseline", baseline, true, baseline},
        {"progressive", progressive, true, progressive},
        {"grey", grey, true, grey},
        {"with zero bytes after its end", baseline + std::string(16, '\0'), true, baseline},
        {"with a line of text after its end", baseline + "written by some tool\n", true, baseline},
        {"cut in half", cut(baseline, baseline.size() / 2), false, ""},
        {"cut in half, end marker added", cut(baseline, baseline.size() / 2) + "\xFF\xD9", false,
         ""},
        {"progressive cut after a third", cut(progressive, progressive.size() / 3), false, ""},
        {"progressive cut after a third, end marker added",
         cut(progressive, progressive.size() / 3) + "\xFF\xD9", false, ""},
        {"header only", cut(baseline, baseline.find("\xFF\xDA")), false, ""},
    };
    const TempWorkDir dir;
    for (const Case& c : cases) {
        const std::string message = decode_failure(c.file);
        if (!c.loads) {
            EXPECT_NE(message, "") << c.what << ": accepted";
            continue;
        }
        ASSERT_EQ(message, "") << c.what;
        const SurfacePtr reference = sdl_image_decode(c.same_as);
        ASSERT_TRUE(reference) << c.what;
        EXPECT_EQ(pixel_difference(game_decode(c.file).pixels(), *reference), "") << c.what;
    }
}

// Each scan of a JPEG goes over the picture once more: the scans and the
// blocks they go over are bounded, whatever the file's size.
TEST(Jpeg, JpegScansAreBounded)
{
    const auto scans_of = [](int dc, int ac) {
        return JpegRecipe{.components = 1, .scans = scan_script(1, dc, ac)};
    };
    const TempWorkDir dir;
    // A grey picture of 100 scans loads; one more scan is refused.
    const std::string at_limit = jpeg_file(scans_of(11, max_jpeg_scans - 11));
    ASSERT_EQ(decode_failure(at_limit), "");
    EXPECT_EQ(pixel_difference(game_decode(at_limit).pixels(), *sdl_image_decode(at_limit)), "");
    EXPECT_EQ(decode_failure(jpeg_file(scans_of(11, max_jpeg_scans - 10))),
              "cannot decode p.png: the picture has more than 100 scans (a progressive JPEG has "
              "about 10)");

    // At the largest size, scans of all three components count three times:
    // 11 such scans and 68 of one component are 101 passes over a component.
    const int side = static_cast<int>(max_picture_side / 4);
    ASSERT_EQ(std::uint64_t(side) * side, max_picture_pixels);
    const std::string heavy = jpeg_file(
        JpegRecipe{.w = side, .h = side, .scans = scan_script(3, 11, 68), .full_chroma = true});
    EXPECT_NE(decode_failure(heavy).find("its scans go over more than 26214400 blocks"),
              std::string::npos)
        << decode_failure(heavy);

    // Arithmetic coding: a small file loads, a large one is refused unread.
    const std::string small =
        jpeg_file(JpegRecipe{.w = 64, .h = 48, .progressive = true, .arithmetic = true});
    ASSERT_EQ(decode_failure(small), "");
    EXPECT_EQ(pixel_difference(game_decode(small).pixels(), *sdl_image_decode(small)), "");
    const std::string large =
        jpeg_file(JpegRecipe{.w = 1800, .h = 1800, .arithmetic = true, .noise = true});
    ASSERT_GT(large.size(), max_arithmetic_jpeg_bytes);
    EXPECT_EQ(decode_failure(large),
              "cannot decode p.png: an arithmetic-coded JPEG of more than 8 MiB, which would "
              "take too long to decode");
}

// libjpeg's work is taken from the budget before it starts, and libjpeg may
// take no more than that: a file of several scans keeps every coefficient,
// counted as libjpeg lays them out for each sampling, so that a budget of
// just what the decoding takes is enough and one byte less is not.
TEST(Jpeg, AJpegsWorkIsTakenFromTheBudget)
{
    const PictureLayouts layouts{with_alpha(window_layout), window_layout};
    struct Case {
        const char* what;
        JpegRecipe recipe;
    };
    // A sequential file whose three components come in a scan each.
    std::vector<jpeg_scan_info> one_a_component;
    for (int c = 0; c < 3; ++c) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.component_index[0] = c;
        scan.Se = DCTSIZE2 - 1;
        one_a_component.push_back(scan);
    }
    // Large enough that the coefficients outweigh libjpeg's other buffers.
    for (const Case& c : {
             Case{"progressive 4:2:0, odd sizes", {.w = 1501, .h = 1203, .progressive = true}},
             Case{"progressive 4:4:4",
                  {.w = 1400, .h = 1400, .progressive = true, .full_chroma = true}},
             Case{"progressive grey", {.w = 1777, .h = 1001, .components = 1, .progressive = true}},
             Case{"one scan a component", {.w = 1300, .h = 1300, .scans = one_a_component}},
             Case{"sequential", {.w = 1500, .h = 1500}},
         }) {
        const std::string file = jpeg_file(c.recipe);
        PictureBudget ample(picture_budget_bytes);
        ASSERT_NO_THROW((void)decode_picture(as_bytes(file), "p.jpg", layouts, ample)) << c.what;
        const std::uint64_t needed = ample.peak();
        const std::uint64_t pixels = std::uint64_t(c.recipe.w) * std::uint64_t(c.recipe.h) * 4;
        EXPECT_GT(needed, pixels) << c.what;
        EXPECT_EQ(ample.taken(), 0U) << c.what << ": everything is given back with the picture";

        PictureBudget exact(needed);
        EXPECT_NO_THROW((void)decode_picture(as_bytes(file), "p.jpg", layouts, exact)) << c.what;
        PictureBudget short_of_it(needed - 1);
        const std::string refusal = failure_of(
            [&] { (void)decode_picture(as_bytes(file), "p.jpg", layouts, short_of_it); });
        EXPECT_TRUE(refusal.starts_with("cannot decode p.jpg: decoding it would take ") &&
                    refusal.ends_with(" MiB that the game's pictures may take"))
            << c.what << ": " << refusal;
    }
}
