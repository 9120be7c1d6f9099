// Points and rectangles of the viewport, in whole pixels, as the windows
// that show the view count them.
#pragma once

#include <cmath>
#include <cstdlib>

namespace corvuna::textview {

struct Point {
  int x = 0;
  int y = 0;
};

inline int ManhattanDistance(Point a, Point b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool Contains(Point point) const {
    return point.x >= left && point.x < left + width && point.y >= top && point.y < top + height;
  }
};

// The smallest rectangle of whole pixels that holds the one of width by
// height at left, top.
inline Rect AlignedRect(double left, double top, double width, double height) {
  const auto x = static_cast<int>(std::floor(left));
  const auto y = static_cast<int>(std::floor(top));
  return {x, y, static_cast<int>(std::ceil(left + width)) - x,
          static_cast<int>(std::ceil(top + height)) - y};
}

}  // namespace corvuna::textview
