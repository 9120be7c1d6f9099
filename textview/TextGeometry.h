// Widths of text in a proportional font, found without laying out more than
// is needed. The view says how wide each character is alone (AdvanceTable)
// and how far apart tab stops are; for each buffer of the text, the sums of
// the advances every kStride units are kept, with counts of the tabs and of
// the characters whose width depends on their neighbours
// (ShapesWithNeighbours). So the width of a stretch of any length that
// holds neither costs two lookups and at most kStride units at either end,
// and the next tab or such character is found by skipping whole strides.
// Widths are in 1/64 pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "text/PieceTable.h"
#include "textview/Units.h"

namespace corvuna::textview {

using text::Piece;
using text::PieceTable;
using text::Position;
using text::Run;
using text::TextBuffer;

// The advance of every character, asked of the view once per character.
class AdvanceTable {
 public:
  using Measure = std::function<std::int32_t(char32_t code_point)>;

  // Starts over with another measure (another font) and another distance
  // between tab stops: every width changes.
  void Reset(Measure measure, Width tab_distance);
  std::uint64_t Generation() const { return generation_; }
  Width TabDistance() const { return tab_distance_; }
  // Where a tab at x ends: the next tab stop after x, as Qt's boxes find
  // it, by x over the distance in 1/64, rounded; so a tab within 1/128 of
  // a distance before a stop reaches the one after it.
  Width AfterTab(Width x) const {
    const Width sixty_fourths = (x * 128 + tab_distance_) / (2 * tab_distance_);
    return (sixty_fourths / 64 + 1) * tab_distance_;
  }

  // A unit's own advance: a lone surrogate's, or a BMP character's.
  std::int32_t OfUnit(char16_t unit) { return EntryOfUnit(unit) & kAdvanceBits; }
  // The same with kShapedBit set for a character shaped with its
  // neighbours: one lookup for both, as a scan wants them.
  static constexpr std::int32_t kShapedBit = 1 << 30;
  static constexpr std::int32_t kAdvanceBits = kShapedBit - 1;
  std::int32_t EntryOfUnit(char16_t unit) {
    const std::int32_t entry = bmp_[unit];
    return entry >= 0 ? entry : Learn(unit);
  }
  std::int32_t OfCodePoint(char32_t code_point) {
    return EntryOfCodePoint(code_point) & kAdvanceBits;
  }
  // The same with kShapedBit, for any code point. Characters beyond the
  // BMP (emoji, most often) are looked up in a small table of the recent
  // ones before the map of all.
  std::int32_t EntryOfCodePoint(char32_t code_point);
  // The entry of a character beyond the BMP if it has been learnt, else -1.
  // Changes nothing, so that threads may ask at once.
  std::int32_t KnownEntryOf(char32_t code_point) const;
  // The entries of every BMP unit, as EntryOfUnit gives them, -1 where not
  // learnt yet.
  const std::int32_t* UnitEntries() const { return bmp_.data(); }
  // The ASCII advances learnt so far, -1 where not yet; tab, CR and LF stay
  // -1. Learning them when first met keeps a font change from asking the
  // font for all 128 (a box at start-up meets a few).
  const std::array<std::int32_t, 128>& Ascii() const { return ascii_; }
  // A character's advance learnt into Ascii(); -1 for tab, CR and LF.
  std::int32_t LearnAscii(char16_t unit);

 private:
  std::int32_t Learn(char16_t unit);

  Measure measure_;
  Width tab_distance_ = Width{80} * 64;
  std::array<std::int32_t, 128> ascii_{};
  std::vector<std::int32_t> bmp_ = std::vector<std::int32_t>(0x10000, -1);
  std::unordered_map<char32_t, std::int32_t> astral_;
  struct RecentAstral {
    char32_t code_point = 0;  // never one beyond the BMP: an empty slot
    std::int32_t entry = 0;
  };
  std::array<RecentAstral, 256> recent_astral_{};  // by the code point's low bits
  std::uint64_t generation_ = 0;
};

class TextGeometry {
 public:
  static constexpr std::size_t kStride = 512;
  // How far a mark is looked for unit by unit before the strides' counts.
  static constexpr std::size_t kNearMark = 32;

  explicit TextGeometry(AdvanceTable& advances) : advances_(advances) {}

  // The sum of the advances of [from, to), which holds no line break; a
  // tab counts nothing here, its width depending on where it stands.
  Width AdvanceSum(const PieceTable& text, Position from, Position to);
  // The position in [from, to], which holds no tab, where the sum of the
  // advances from from reaches x: the last one whose sum is at most x.
  Position PositionAt(const PieceTable& text, Position from, Position to, Width x);
  // What NextMark looks for.
  enum Marks : unsigned { kTabs = 1, kShaped = 2 };
  // The first unit of [from, to) that is a tab or a character whose width
  // depends on its neighbours, as marks asks; to when there is none.
  Position NextMark(const PieceTable& text, Position from, Position to, unsigned marks);
  // The width of [from, to), which holds no line break, from a line's
  // start, tabs at their stops and every other character at its advance.
  Width LineWidth(const PieceTable& text, Position from, Position to);
  // The width of the widest line, over the whole text, as LineWidth.
  Width WidestLine(const PieceTable& text);
  // The same over the lines of [from, to), from a line's start to a line's end.
  Width WidestLine(const PieceTable& text, Position from, Position to);

 private:
  struct BufferSums {
    std::weak_ptr<const TextBuffer> buffer;
    std::uint64_t generation = 0;
    std::size_t size = 0;  // of the buffer when summed
    // For each k, of units [0, k * kStride): the width, and how many tabs
    // and characters shaped with their neighbours they hold.
    std::vector<Width> sums;
    std::vector<std::uint32_t> tabs;
    std::vector<std::uint32_t> shaped;
  };
  struct LineScan;
  class KnownAdvances;
  struct HalfScan;

  bool HasSums(const std::shared_ptr<const TextBuffer>& buffer) const;
  // The sums of buffer, made now if they are missing or stale.
  const BufferSums& SumsOf(const std::shared_ptr<const TextBuffer>& buffer);
  // Scans the whole buffer, keeping its sums.
  const BufferSums& Sum(const std::shared_ptr<const TextBuffer>& buffer, LineScan& scan);
  // The same for a long buffer, in two halves at once.
  void SumInHalves(const TextBuffer& buffer, LineScan& scan, BufferSums& sums);
  // Scans stride k of buffer into sums, which are counted from base.
  template <typename Advances>
  static void ScanStride(const TextBuffer& buffer, std::size_t k, LineScan& scan,
                         Advances& advances, BufferSums& sums, const LineScan& base);
  // Scans the strides of half that are left with the advances learnt so far.
  static void ScanHalf(const TextBuffer& buffer, const AdvanceTable& advances, HalfScan& half,
                       BufferSums& sums);
  // The width of buffer's units [0, i).
  Width WidthBefore(const TextBuffer& buffer, const std::vector<Width>& sums, std::size_t i);
  // The width of units [from, to) of a piece's buffer.
  Width WidthIn(const Piece& piece, std::size_t from, std::size_t to);
  // The width of units, a pair's advance counted at its first unit.
  template <typename Unit>
  Width SumAdvances(const Unit* units, std::size_t count);
  // The first unit of units [from, to) of a piece's buffer that marks
  // asks for, or to.
  std::size_t NextMarkIn(const Piece& piece, std::size_t from, std::size_t to, unsigned marks);
  void ForgetDeadBuffers();

  AdvanceTable& advances_;
  std::unordered_map<const TextBuffer*, BufferSums> buffers_;
};

}  // namespace corvuna::textview
