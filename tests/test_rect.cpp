#include <gtest/gtest.h>

#include "rect.hpp"

TEST(Rect, FromCenterDropsTheRemainderOfHalves)
{
    const Rect odd = Rect::from_center({31, 21}, {200, 400});
    EXPECT_EQ(odd, (Rect{185, 390, 31, 21}));
    EXPECT_EQ(odd.right(), 216);
    EXPECT_EQ(odd.bottom(), 411);
    EXPECT_EQ(odd.center(), (Point{200, 400}));

    const Rect even = Rect::from_center({30, 21}, {200, 400});
    EXPECT_EQ(even, (Rect{185, 390, 30, 21}));
    EXPECT_EQ(even.right(), 215);
    EXPECT_EQ(even.center(), (Point{200, 400}));

    EXPECT_EQ(Rect::from_top_left({48, 30}, {20, 20}), (Rect{20, 20, 48, 30}));
}

TEST(Rect, AssigningAnEdgeOrTheCentreMovesAndKeepsTheSize)
{
    struct Case {
        const char* what;
        void (*assign)(Rect&);
        Rect expected;
    };
    const Case cases[] = {
        {"bottom = 0", [](Rect& r) { r.set_bottom(0); }, {7, -60, 50, 60}},
        {"top = 740", [](Rect& r) { r.set_top(740); }, {7, 740, 50, 60}},
        {"right = 0", [](Rect& r) { r.set_right(0); }, {-50, 9, 50, 60}},
        {"left = 1276", [](Rect& r) { r.set_left(1276); }, {1276, 9, 50, 60}},
        {"center = (600, 350)",
         [](Rect& r) {
             r.set_center({600, 350});
         },
         {575, 320, 50, 60}},
    };
    for (const Case& c : cases) {
        Rect r{7, 9, 50, 60};
        c.assign(r);
        EXPECT_EQ(r, c.expected) << c.what;
    }
    Rect odd{0, 0, 31, 21};
    odd.set_center({600, 350});
    EXPECT_EQ(odd, (Rect{585, 340, 31, 21}));
    EXPECT_EQ(odd.center(), (Point{600, 350}));
}

TEST(Rect, ContainsTheLeftAndTopEdgesOnly)
{
    const Rect r{20, 20, 48, 30};
    struct Case {
        Point p;
        bool inside;
    };
    const Case cases[] = {
        {{20, 20}, true},  {{67, 49}, true},  {{68, 30}, false},
        {{30, 50}, false}, {{19, 25}, false}, {{20, 19}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    EXPECT_FALSE((Rect{0, 0, 0, 10}).contains({0, 0}));
    EXPECT_TRUE((Rect{-500, -500, 10, 10}).contains({-491, -491}));
}

TEST(Rect, OverlapsNeedsASharedPixelAndIsSymmetric)
{
    struct Case {
        Rect a;
        Rect b;
        bool overlap;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 10, 10}, false},   // touching along a column
        {{0, 0, 10, 10}, {9, 0, 10, 10}, true},     // one shared column
        {{0, 0, 10, 10}, {0, 10, 10, 10}, false},   // touching along a row
        {{0, 0, 10, 10}, {9, 9, 10, 10}, true},     // one shared pixel
        {{0, 0, 10, 10}, {10, 10, 10, 10}, false},  // corners touch
        {{0, 0, 0, 10}, {-5, 0, 10, 10}, false},    // empty width
        {{0, 0, 10, 0}, {0, 0, 10, 10}, false},     // empty height
        {{-100, -100, 10, 10}, {-95, -95, 10, 10}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.overlaps(c.b), c.overlap);
        EXPECT_EQ(c.b.overlaps(c.a), c.overlap);
    }
}
