// A text cut into runs of either width, as a text box holds it: each run
// in one byte a unit where all of its units are below U+0100 and the widths
// asked for let it be. The runs tests and the runs fuzzer share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/UURIEncode.h"

namespace corvuna {

enum class Widths {
  kUtf16,                // every run in two bytes a unit
  kLatin1WhereItCan,     // every run that can be in one byte a unit
  kEveryOtherWhereItCan  // the second, fourth, ... run that can be
};

class HeldRuns {
 public:
  // The runs that end at each of cuts (in order, a cut past the end taken as
  // the end) and the one after the last.
  HeldRuns(std::u16string_view text, std::span<const std::size_t> cuts, Widths widths) {
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
      const std::size_t to = i < cuts.size() ? std::min(cuts[i], text.size()) : text.size();
      Add(text.substr(from, to - from),
          widths == Widths::kLatin1WhereItCan ||
              (widths == Widths::kEveryOtherWhereItCan && i % 2 == 1));
      from = to;
    }
  }
  HeldRuns(const HeldRuns&) = delete;
  HeldRuns& operator=(const HeldRuns&) = delete;

  const std::vector<TextRun>& Runs() const { return runs_; }
  operator TextRuns() const { return runs_; }

 private:
  void Add(std::u16string_view run, bool narrow) {
    if (!narrow || std::any_of(run.begin(), run.end(), [](char16_t unit) { return unit > 0xFF; })) {
      runs_.emplace_back(run);
      return;
    }
    std::string& units = latin1_.emplace_back(run.size(), '\0');
    std::transform(run.begin(), run.end(), units.begin(),
                   [](char16_t unit) { return static_cast<char>(unit); });
    runs_.push_back(TextRun::Latin1(units));
  }

  std::deque<std::string> latin1_;  // a deque: adding a run moves none before it
  std::vector<TextRun> runs_;
};

}  // namespace corvuna
