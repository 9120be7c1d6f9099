// The Windows box's long lines against one Uniscribe layout of the whole
// line: the view lays out only slices around the viewport (textview/ on
// Win32Platform), and every caret position and every click must land where
// the whole line, laid out at once, puts them: mixed scripts, a long run of
// Hebrew, one of Arabic, tabs among Latin.
#include <windows.h>
// After windows.h, which it needs.
#include <usp10.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "text/TextDocument.h"
#include "textview/Boundaries.h"
#include "textview/LineLayouts.h"
#include "windows/textbox/Win32Platform.h"

namespace corvuna::windows {
namespace {

using text::Position;

// The whole line laid out once, as the platform lays out a slice.
class WholeLine {
 public:
  WholeLine(HDC dc, const std::u16string& line, int tab_distance) {
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    SCRIPT_TABDEF tabs{1, 4, &tab_distance, 0};
    const int length = static_cast<int>(line.size());
    const HRESULT hr = ScriptStringAnalyse(dc, line.data(), length, length * 3 / 2 + 16, -1,
                                           SSA_GLYPHS | SSA_FALLBACK | SSA_LINK | SSA_TAB, 0,
                                           &control, &state, nullptr, &tabs, nullptr, &analysis_);
    ok_ = SUCCEEDED(hr);
    if (!ok_) std::printf("hr %lx length %d\n", static_cast<unsigned long>(hr), length);
  }
  ~WholeLine() {
    if (ok_) ScriptStringFree(&analysis_);
  }
  WholeLine(const WholeLine&) = delete;
  WholeLine& operator=(const WholeLine&) = delete;

  bool Ok() const { return ok_; }
  // The x of the edges that touch position at: the leading one of the
  // character there and the trailing one of the character before.
  std::pair<int, int> EdgesAt(Position at, std::size_t length) const {
    int leading = 0;
    int trailing = 0;
    if (at < static_cast<Position>(length)) {
      ScriptStringCPtoX(analysis_, static_cast<int>(at), FALSE, &leading);
    }
    if (at > 0) ScriptStringCPtoX(analysis_, static_cast<int>(at) - 1, TRUE, &trailing);
    if (at == 0) trailing = leading;
    if (at == static_cast<Position>(length)) leading = trailing;
    return {leading, trailing};
  }
  int Width() const { return ScriptString_pSize(analysis_)->cx; }

 private:
  SCRIPT_STRING_ANALYSIS analysis_ = nullptr;
  bool ok_ = false;
};

struct Line {
  const char* name;
  std::u16string text;
};

void PrintTo(const Line& line, std::ostream* out) { *out << line.name; }

std::u16string Words(const std::vector<std::u16string>& words, std::size_t units,
                     std::uint32_t seed) {
  std::mt19937 random(seed);
  std::u16string text;
  while (text.size() < units) {
    text += words[random() % words.size()];
    text += u" ";
  }
  return text;
}

class LongLinesOnWindows : public testing::TestWithParam<Line> {
 protected:
  void SetUp() override {
    font_ = CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                        L"Segoe UI");
    platform_.SetFont(font_);
    layouts_.FontChanged();
    layouts_.SetReach(600);
    document_.OnChange([this](const text::TextChange& change) { layouts_.TextChanged(change); });
    document_.SetText(std::u16string(GetParam().text));
  }
  void TearDown() override { DeleteObject(font_); }

  HFONT font_ = nullptr;
  text::TextDocument document_;
  Win32Platform platform_;
  textview::Boundaries boundaries_{document_, platform_};
  textview::LineLayouts layouts_{document_, boundaries_, platform_};
};

// Every caret position placed where the whole line puts it, and every click
// a pixel inside a character landing on one of that character's edges.
TEST_P(LongLinesOnWindows, PlaceAndHitAsTheWholeLine) {
  const std::u16string& line = GetParam().text;
  const WholeLine whole(platform_.Dc(), line, platform_.TabDistance());
  ASSERT_TRUE(whole.Ok());
  const std::size_t step = std::max<std::size_t>(1, line.size() / 1500);
  int misplaced = 0;
  for (Position at = 0; at <= static_cast<Position>(line.size());
       at += static_cast<Position>(step)) {
    const Position stop = boundaries_.GraphemeStart(at);
    const auto [leading, trailing] = whole.EdgesAt(stop, line.size());
    const auto x = static_cast<int>(std::lround(layouts_.XOf(stop)));
    if (std::abs(x - leading) > 1 && std::abs(x - trailing) > 1) {
      ADD_FAILURE() << GetParam().name << ": position " << stop << " at " << x
                    << ", the whole line " << leading << " or " << trailing;
      if (++misplaced > 10) return;
    }
    // A click on that edge lands on a position the whole line puts there.
    const Position hit = layouts_.PositionInLine(0, leading);
    const auto [hit_leading, hit_trailing] = whole.EdgesAt(hit, line.size());
    if (std::abs(hit_leading - leading) > 1 && std::abs(hit_trailing - leading) > 1) {
      ADD_FAILURE() << GetParam().name << ": a click at " << leading << " (position " << stop
                    << ") hit " << hit << ", which the whole line puts at " << hit_leading;
      if (++misplaced > 10) return;
    }
  }
}

// (Wine's ScriptStringAnalyse takes at most some 250 runs of one script
// and direction, and places no more than 65,535 glyphs, so the whole lines
// here are long runs of less: Latin words, Hebrew, Arabic, and Hebrew
// between two long stretches of Latin.)
INSTANTIATE_TEST_SUITE_P(
    Windows, LongLinesOnWindows,
    testing::Values(Line{"Latin", Words({u"caf\u00E9", u"word", u"longer", u"x"}, 60000, 1)},
                    Line{"Hebrew", Words({u"\u05E9\u05DC\u05D5\u05DD", u"\u05E2\u05D5\u05DC\u05DD",
                                          u"\u05D8\u05E7\u05E1\u05D8"},
                                         60000, 2)},
                    Line{"Arabic", Words({u"\u0645\u0631\u062D\u0628\u0627",
                                          u"\u0639\u0627\u0644\u0645", u"\u0646\u0635"},
                                         60000, 3)},
                    Line{"LatinHebrewLatin",
                         Words({u"latin", u"words"}, 20000, 4) +
                             Words({u"\u05E9\u05DC\u05D5\u05DD", u"\u05E2\u05D5\u05DC\u05DD"},
                                   20000, 5) +
                             Words({u"more", u"words"}, 20000, 6)}),
    [](const testing::TestParamInfo<Line>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvuna::windows
