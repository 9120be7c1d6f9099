// The text view's platform on Windows (textview/Platform.h): slices laid
// out, hit-tested and drawn by Uniscribe's ScriptString functions over GDI
// (bidirectional order, shaping, font fallback and tab stops), characters
// measured the same way; graphemes and words by the view's own rules
// (textview/Segments.h), since Uniscribe's ScriptBreak differs between
// systems and, under Wine, stops inside pairs and finds no words.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <usp10.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "textview/Platform.h"

namespace corvuna::windows {

class Win32Platform final : public textview::Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // The font the text is drawn in (the box's, which its owner keeps).
  void SetFont(HFONT font);
  HFONT Font() const { return font_; }
  // The DC every slice is laid out on, and so drawn on: a paint selects
  // its back buffer into it (Win32Surface), then copies that to the window.
  HDC Dc() const { return dc_; }
  // Where tabs stop when the view gives no stop: every eight average
  // characters, as Windows' edit control stops them.
  int TabDistance() const { return tab_distance_; }

  double LineHeight() const override { return line_height_; }
  double AdvanceOf(char32_t c) const override;
  std::unique_ptr<textview::ShapedText> Shape(const textview::ShapeRequest& request) const override;
  std::vector<textview::Boundary> Boundaries(textview::BoundaryKind kind,
                                             std::u16string_view text) const override;

 private:
  HDC dc_;  // a memory DC with the font selected, for measuring
  HFONT font_ = nullptr;
  HGDIOBJ original_font_ = nullptr;
  double line_height_ = 16;
  int tab_distance_ = 64;
};

// One paint of a box, on the platform's DC, in the system's colours.
class Win32Surface final : public textview::Surface {
 public:
  Win32Surface(HDC dc, int line_height) : dc_(dc), line_height_(line_height) {}

  void Draw(const textview::ShapedText& text, double x, double y, std::size_t from, std::size_t to,
            std::optional<Clip> clip) override;
  void FillRect(double left, double top, double width, double height, Fill fill) override;

 private:
  HDC dc_;
  int line_height_;
};

}  // namespace corvuna::windows
