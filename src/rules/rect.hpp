// Integer rectangles in window pixels: placement, click tests and pickups.
#pragma once

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int w = 0;
    int h = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Covers columns x .. x + w - 1 and rows y .. y + h - 1. Edges and the
// centre are computed on demand; assigning one moves the rectangle and keeps
// its size. Halves drop the remainder (a width of 21 has the half 10).
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    static Rect from_center(Size size, Point center);
    static Rect from_top_left(Size size, Point top_left);

    [[nodiscard]] int left() const { return x; }
    [[nodiscard]] int top() const { return y; }
    [[nodiscard]] int right() const { return x + w; }   // first column outside
    [[nodiscard]] int bottom() const { return y + h; }  // first row outside
    [[nodiscard]] Point center() const { return {x + w / 2, y + h / 2}; }
    [[nodiscard]] Point top_left() const { return {x, y}; }
    [[nodiscard]] Size size() const { return {w, h}; }

    void set_left(int v) { x = v; }
    void set_top(int v) { y = v; }
    void set_right(int v) { x = v - w; }
    void set_bottom(int v) { y = v - h; }
    void set_center(Point c);

    [[nodiscard]] bool contains(Point p) const;
    [[nodiscard]] bool overlaps(const Rect& other) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};
