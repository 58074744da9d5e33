#include "damage.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace {

// The part of `r` inside a window of `frame`, or nothing.
std::optional<Rect> clipped(const Rect& r, Size frame)
{
    const int left = std::max(r.left(), 0);
    const int top = std::max(r.top(), 0);
    const int right = std::min(r.right(), frame.w);
    const int bottom = std::min(r.bottom(), frame.h);
    if (left >= right || top >= bottom) {
        return std::nullopt;
    }
    return Rect{left, top, right - left, bottom - top};
}

// Overlapping, or side by side with no gap.
bool meet(const Rect& a, const Rect& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

Rect bounds(const Rect& a, const Rect& b)
{
    const int left = std::min(a.left(), b.left());
    const int top = std::min(a.top(), b.top());
    return {left, top, std::max(a.right(), b.right()) - left,
            std::max(a.bottom(), b.bottom()) - top};
}

// Merges areas that meet until none do. A merged area may reach a third
// one, so each merge starts the search again; a frame has a dozen at most.
std::vector<Rect> merged(std::vector<Rect> areas)
{
    bool again = true;
    while (again) {
        again = false;
        for (std::size_t i = 0; i < areas.size() && !again; ++i) {
            for (std::size_t k = i + 1; k < areas.size(); ++k) {
                if (meet(areas[i], areas[k])) {
                    areas[i] = bounds(areas[i], areas[k]);
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(k));
                    again = true;
                    break;
                }
            }
        }
    }
    return areas;
}

}  // namespace

DrawnFrame drawn(const Scene& scene)
{
    DrawnFrame frame;
    frame.reserve(scene.size());
    for (const Placed& placed : scene) {
        frame.push_back({placed.id(), Rect::from_top_left(placed.picture().size(), placed.at())});
    }
    return frame;
}

std::vector<Rect> damage(const DrawnFrame& last, const DrawnFrame& next, Size frame)
{
    std::vector<Rect> areas;
    const auto add = [&](const Rect& area) {
        if (const std::optional<Rect> inside = clipped(area, frame)) {
            areas.push_back(*inside);
        }
    };
    const std::size_t both = std::min(last.size(), next.size());
    for (std::size_t k = 0; k < both; ++k) {
        if (last[k] != next[k]) {
            add(last[k].area);
            add(next[k].area);
        }
    }
    for (std::size_t k = both; k < last.size(); ++k) {
        add(last[k].area);
    }
    for (std::size_t k = both; k < next.size(); ++k) {
        add(next[k].area);
    }
    return merged(std::move(areas));
}

long long area_of(const std::vector<Rect>& areas)
{
    long long pixels = 0;
    for (const Rect& r : areas) {
        pixels += static_cast<long long>(r.w) * r.h;
    }
    return pixels;
}
