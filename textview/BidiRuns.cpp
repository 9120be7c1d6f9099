#include "textview/BidiRuns.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "textview/Characters.h"

namespace corvuna::textview {
namespace {

// The bidirectional classes, as the rules below narrow them.
enum Class : std::uint8_t { L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON };

Class ClassOf(char32_t c) {
  switch (BidiClassOf(c)) {
    case BidiClass::kL:
      return L;
    case BidiClass::kR:
      return R;
    case BidiClass::kAL:
      return AL;
    case BidiClass::kEN:
      return EN;
    case BidiClass::kES:
      return ES;
    case BidiClass::kET:
      return ET;
    case BidiClass::kAN:
      return AN;
    case BidiClass::kCS:
      return CS;
    case BidiClass::kNSM:
      return NSM;
    case BidiClass::kBN:
      return BN;
    case BidiClass::kB:
      return B;
    case BidiClass::kS:
      return S;
    case BidiClass::kWS:
      return WS;
    default:
      return ON;  // other neutrals; embeddings and isolates are shown as marks
  }
}

// Strong types as the neutral rules count them: numbers as right to left.
bool IsRightStrong(Class c) { return c == R || c == EN || c == AN; }
bool IsNeutral(Class c) { return c == ON || c == WS || c == S || c == B; }

// A bracket as rule N0 pairs them, with the canonical equivalents of the
// angle brackets made one.
char32_t CanonicalBracket(char32_t c) {
  if (c == 0x2329) return 0x3008;
  if (c == 0x232A) return 0x3009;
  return c;
}

class Resolver {
 public:
  Resolver(std::u16string_view display, StretchEnd end) : end_(end) {
    const std::size_t length = display.size();
    units_.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
      const char32_t c = CharacterAt(display, i);
      const std::size_t width = c >= 0x10000 ? 2 : 1;
      const Class type = ClassOf(c);
      if (type != BN) {
        characters_.push_back(c);
        original_.push_back(type);
      }
      units_.push_back(type == BN ? kRemoved : static_cast<std::int32_t>(original_.size() - 1));
      if (width == 2) units_.push_back(kRemoved);
      i += width - 1;
    }
    types_ = original_;
  }

  std::vector<std::uint8_t> Levels() {
    if (std::none_of(types_.begin(), types_.end(),
                     [](Class c) { return c == R || c == AL || c == AN; })) {
      return std::vector<std::uint8_t>(units_.size(), 0);
    }
    ResolveWeakTypes();
    ResolveBracketPairs();
    ResolveNeutrals();
    return UnitLevels();
  }

 private:
  static constexpr std::int32_t kRemoved = -1;  // boundary neutrals, and second halves of pairs

  // W1 to W7.
  void ResolveWeakTypes() {
    const std::size_t n = types_.size();
    Class previous = L;  // the start of the stretch: after a left-to-right letter
    for (Class& type : types_) {
      if (type == NSM) type = previous;
      previous = type;
    }
    Class strong = L;
    for (Class& type : types_) {
      if (type == L || type == R || type == AL) strong = type;
      if (type == EN && strong == AL) type = AN;
    }
    for (Class& type : types_) {
      if (type == AL) type = R;
    }
    for (std::size_t k = 1; k + 1 < n; ++k) {
      const Class before = types_[k - 1];
      const Class after = types_[k + 1];
      if (types_[k] == ES && before == EN && after == EN) types_[k] = EN;
      if (types_[k] == CS && before == after && (before == EN || before == AN)) types_[k] = before;
    }
    for (std::size_t k = 0; k < n;) {
      if (types_[k] != ET) {
        ++k;
        continue;
      }
      std::size_t end = k;
      while (end < n && types_[end] == ET) ++end;
      const bool by_number = (k > 0 && types_[k - 1] == EN) || (end < n && types_[end] == EN);
      std::fill(types_.begin() + static_cast<std::ptrdiff_t>(k),
                types_.begin() + static_cast<std::ptrdiff_t>(end), by_number ? EN : ON);
      k = end;
    }
    for (Class& type : types_) {
      if (type == ES || type == CS) type = ON;
    }
    strong = L;
    for (Class& type : types_) {
      if (type == L || type == R) strong = type;
      if (type == EN && strong == L) type = L;
    }
  }

  // N0: a bracket pair takes the direction of what it encloses.
  void ResolveBracketPairs() {
    const std::vector<std::pair<std::size_t, std::size_t>> pairs = BracketPairs();
    if (pairs.empty()) return;
    const std::size_t n = types_.size();
    // Counts of the strong types before each character, and the last one.
    std::vector<std::uint32_t> lefts(n + 1, 0);
    std::vector<std::uint32_t> rights(n + 1, 0);
    std::vector<std::int64_t> last_strong(n + 1, -1);
    for (std::size_t k = 0; k < n; ++k) {
      lefts[k + 1] = lefts[k] + (types_[k] == L ? 1 : 0);
      rights[k + 1] = rights[k] + (IsRightStrong(types_[k]) ? 1 : 0);
      last_strong[k + 1] = types_[k] == L || IsRightStrong(types_[k]) ? static_cast<std::int64_t>(k)
                                                                      : last_strong[k];
    }
    std::set<std::size_t> resolved;  // brackets given a strong type, in order
    for (const auto& [open, close] : pairs) {
      Class direction = ON;
      if (lefts[close] - lefts[open + 1] > 0) {
        direction = L;
      } else if (rights[close] - rights[open + 1] > 0) {
        std::int64_t context = last_strong[open];
        const auto bracket = resolved.lower_bound(open);
        if (bracket != resolved.begin()) {
          context = std::max(context, static_cast<std::int64_t>(*std::prev(bracket)));
        }
        direction =
            context >= 0 && IsRightStrong(types_[static_cast<std::size_t>(context)]) ? R : L;
      }
      if (direction == ON) continue;
      for (const std::size_t k : {open, close}) {
        types_[k] = direction;
        resolved.insert(k);
        for (std::size_t m = k + 1; m < n && original_[m] == NSM; ++m) types_[m] = direction;
      }
    }
  }

  // BD16: pairs of an opening and a closing bracket, by their opening.
  std::vector<std::pair<std::size_t, std::size_t>> BracketPairs() const {
    constexpr std::size_t kDepth = 63;
    std::vector<std::pair<char32_t, std::size_t>> open;  // the closing bracket wanted, and where
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t k = 0; k < types_.size(); ++k) {
      if (types_[k] != ON) continue;
      const char32_t c = characters_[k];
      if (IsOpeningBracket(c)) {
        if (open.size() == kDepth) break;
        open.emplace_back(CanonicalBracket(MirroredOf(c)), k);
      } else if (IsClosingBracket(c)) {
        const char32_t closing = CanonicalBracket(c);
        for (std::size_t depth = open.size(); depth > 0; --depth) {
          if (open[depth - 1].first == closing) {
            pairs.emplace_back(open[depth - 1].second, k);
            open.resize(depth - 1);
            break;
          }
        }
      }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }

  // N1 and N2: neutrals between two strong types of one direction take it,
  // others the paragraph's.
  void ResolveNeutrals() {
    const std::size_t n = types_.size();
    for (std::size_t k = 0; k < n;) {
      if (!IsNeutral(types_[k])) {
        ++k;
        continue;
      }
      std::size_t end = k;
      while (end < n && IsNeutral(types_[end])) ++end;
      const bool before_right = k > 0 && IsRightStrong(types_[k - 1]);
      const bool after_right =
          end < n ? IsRightStrong(types_[end]) : end_ == StretchEnd::kRightToLeft;
      std::fill(types_.begin() + static_cast<std::ptrdiff_t>(k),
                types_.begin() + static_cast<std::ptrdiff_t>(end),
                before_right && after_right ? R : L);
      k = end;
    }
  }

  // I1 and L1: each unit's level, a removed one at the level of the
  // character before it.
  std::vector<std::uint8_t> UnitLevels() const {
    const std::size_t n = types_.size();
    std::vector<std::uint8_t> levels(n);
    for (std::size_t k = 0; k < n; ++k) {
      levels[k] = types_[k] == L ? 0 : types_[k] == R ? 1 : 2;
    }
    // Tabs, the white space before them, and at the line's end.
    bool reset = end_ == StretchEnd::kLineEnd;
    for (std::size_t k = n; k-- > 0;) {
      if (original_[k] == S || original_[k] == B) {
        reset = true;
      } else if (original_[k] != WS) {
        reset = false;
      }
      if (reset) levels[k] = 0;
    }
    std::vector<std::uint8_t> unit_levels(units_.size());
    std::uint8_t level = 0;
    for (std::size_t i = 0; i < units_.size(); ++i) {
      if (units_[i] != kRemoved) level = levels[static_cast<std::size_t>(units_[i])];
      unit_levels[i] = level;
    }
    return unit_levels;
  }

  StretchEnd end_;
  std::vector<char32_t> characters_;  // but the boundary neutrals
  std::vector<Class> original_;
  std::vector<Class> types_;
  std::vector<std::int32_t> units_;  // each unit's character, or kRemoved
};

}  // namespace

std::vector<std::uint8_t> BidiLevels(std::u16string_view display, StretchEnd end) {
  return Resolver(display, end).Levels();
}

std::vector<text::Span> RightToLeftRuns(const std::vector<std::uint8_t>& levels) {
  // A stretch of numbers alone (level 2, reversed twice) keeps its order.
  std::vector<text::Span> runs;
  for (std::size_t i = 0; i < levels.size();) {
    if (levels[i] == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    bool reversed = false;
    for (; end < levels.size() && levels[end] > 0; ++end) reversed = reversed || levels[end] == 1;
    if (reversed)
      runs.push_back({static_cast<text::Position>(i), static_cast<text::Position>(end)});
    i = end;
  }
  return runs;
}

}  // namespace corvuna::textview
