#include "rect.hpp"

Rect Rect::from_center(Size size, Point center)
{
    Rect r{0, 0, size.w, size.h};
    r.set_center(center);
    return r;
}

Rect Rect::from_top_left(Size size, Point top_left)
{
    return Rect{top_left.x, top_left.y, size.w, size.h};
}

void Rect::set_center(Point c)
{
    x = c.x - w / 2;
    y = c.y - h / 2;
}

bool Rect::contains(Point p) const { return x <= p.x && p.x < x + w && y <= p.y && p.y < y + h; }

bool Rect::overlaps(const Rect& other) const
{
    if (w <= 0 || h <= 0 || other.w <= 0 || other.h <= 0) {
        return false;
    }
    return x < other.x + other.w && other.x < x + w && y < other.y + other.h && other.y < y + h;
}
