// A platform for the view's tests, with no system behind it: every
// character (a pair as one, a mark as itself) is kWidth pixels wide and is
// its own grapheme but for CR LF; a tab reaches the stop the view gives it,
// or the next multiple of kTabStop; words are runs of letters and digits.
// What is drawn is recorded.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "textview/Characters.h"
#include "textview/Platform.h"

namespace corvuna::textview {

class MonospacePlatform final : public Platform {
 public:
  static constexpr double kWidth = 8;
  static constexpr double kTabStop = 80;
  static constexpr double kLineHeight = 16;

  double LineHeight() const override { return kLineHeight; }
  double AdvanceOf(char32_t) const override { return kWidth; }

  std::unique_ptr<ShapedText> Shape(const ShapeRequest& request) const override {
    std::u16string units(request.display.substr(0, request.preedit_at));
    units += request.preedit;
    units += request.display.substr(std::min(request.preedit_at, request.display.size()));
    auto shaped = std::make_unique<Shaped>();
    shaped->edges.push_back(0);
    std::size_t tab = 0;
    double x = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (units[i] == u'\t') {
        x = tab < request.tab_ends.size() ? ToPixels(request.tab_ends[tab])
                                          : (std::floor(x / kTabStop) + 1) * kTabStop;
        ++tab;
      } else if (!InsidePair(units, i)) {
        x += kWidth;
      }
      shaped->edges.push_back(InsidePair(units, i + 1) ? shaped->edges.back() : x);
    }
    return shaped;
  }

  std::vector<Boundary> Boundaries(BoundaryKind kind, std::u16string_view text) const override {
    std::vector<Boundary> boundaries;
    const auto is_word = [&text](std::size_t i) {
      const char16_t unit = text[i];
      return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
             (unit >= u'0' && unit <= u'9');
    };
    for (std::size_t at = 0; at <= text.size(); ++at) {
      if (kind == BoundaryKind::kSentence) {
        if (at == 0 || at == text.size()) boundaries.push_back({at, at == 0});
        continue;
      }
      if (InsidePair(text, at)) continue;
      if (at > 0 && at < text.size() && text[at - 1] == u'\r' && text[at] == u'\n') continue;
      if (kind == BoundaryKind::kGrapheme) {
        boundaries.push_back({at, false});
        continue;
      }
      const bool starts_word = at < text.size() && is_word(at) && (at == 0 || !is_word(at - 1));
      const bool ends_word = at > 0 && is_word(at - 1) && (at == text.size() || !is_word(at));
      const bool between_others = at > 0 && at < text.size() && !is_word(at - 1) && !is_word(at);
      if (at == 0 || at == text.size() || starts_word || ends_word || between_others) {
        boundaries.push_back({at, starts_word});
      }
    }
    return boundaries;
  }

 private:
  class Shaped final : public ShapedText {
   public:
    double Advance() const override { return edges.back(); }
    double NaturalWidth() const override { return edges.back(); }
    double XOf(std::size_t index) const override {
      return edges[std::min(index, edges.size() - 1)];
    }
    std::size_t IndexAt(double x) const override {
      std::size_t best = 0;
      for (std::size_t i = 0; i < edges.size(); ++i) {
        if (std::abs(edges[i] - x) < std::abs(edges[best] - x)) best = i;
      }
      return best;
    }
    std::vector<double> edges;  // the x before each unit, and the end
  };
};

// What a paint drew: each slice's x and its clip's edges, and the fills.
class RecordingSurface final : public Surface {
 public:
  struct Drawn {
    double x;
    double y;
    double advance;
    std::size_t selected_from;
    std::size_t selected_to;
    std::optional<Clip> clip;
  };
  struct Filled {
    double left;
    double top;
    double width;
    Fill fill;
  };

  void Draw(const ShapedText& text, double x, double y, std::size_t from, std::size_t to,
            std::optional<Clip> clip) override {
    drawn.push_back({x, y, text.Advance(), from, to, clip});
  }
  void FillRect(double left, double top, double width, double, Fill fill) override {
    filled.push_back({left, top, width, fill});
  }

  std::vector<Drawn> drawn;
  std::vector<Filled> filled;
};

}  // namespace corvuna::textview
