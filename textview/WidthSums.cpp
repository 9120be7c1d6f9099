// The sums TextGeometry keeps for each buffer of the text, every kStride
// units: made in one pass, a long buffer in two halves at once.
#include "textview/TextGeometry.h"

#include <unordered_set>

#include "codec/AtOnce.h"
#include "textview/LineScan.h"

namespace corvuna::textview {
namespace {

// From this length on, a buffer is summed in two halves at once, the second
// on another thread: a fraction of a millisecond to start it, against tens
// of milliseconds of summing.
constexpr std::size_t kTwoThreadUnits = std::size_t{1} << 20;
// The units summed first on this thread alone, learning the advances of
// what the text is made of, so that the halves seldom meet a character
// whose advance is not learnt yet.
constexpr std::size_t kLearningUnits = std::size_t{1} << 16;

}  // namespace

void TextGeometry::ForgetDeadBuffers() {
  std::erase_if(buffers_, [](const auto& entry) { return entry.second.buffer.expired(); });
}

bool TextGeometry::HasSums(const std::shared_ptr<const TextBuffer>& buffer) const {
  const auto found = buffers_.find(buffer.get());
  return found != buffers_.end() && found->second.buffer.lock() == buffer &&
         found->second.generation == advances_.Generation() && found->second.size == buffer->size;
}

// What the two halves of a long buffer read while they are summed at once:
// the advances learnt so far, shared and left as they are. A character
// whose advance is not learnt counts nothing and is noted, to be learnt
// afterwards on the thread that owns the table.
class TextGeometry::KnownAdvances {
 public:
  explicit KnownAdvances(const AdvanceTable& table) : table_(table) {}

  const std::array<std::int32_t, 128>& Ascii() const { return table_.Ascii(); }
  const std::int32_t* UnitEntries() const { return table_.UnitEntries(); }
  Width AfterTab(Width x) const { return table_.AfterTab(x); }
  std::int32_t LearnAscii(char16_t unit) {
    if (unit == u'\t' || unit == u'\r' || unit == u'\n') return -1;
    return NotLearnt(unit);
  }
  std::int32_t EntryOfUnit(char16_t unit) {
    const std::int32_t entry = table_.UnitEntries()[unit];
    return entry >= 0 ? entry : NotLearnt(unit);
  }
  std::int32_t EntryOfCodePoint(char32_t code_point) {
    if (code_point < 0x10000) return EntryOfUnit(static_cast<char16_t>(code_point));
    const std::int32_t entry = table_.KnownEntryOf(code_point);
    return entry >= 0 ? entry : NotLearnt(code_point);
  }

  bool Missed() const { return !missed_.empty(); }
  // The characters met whose advances were not learnt, each once.
  const std::vector<char32_t>& NotLearntYet() const { return missed_; }

 private:
  std::int32_t NotLearnt(char32_t code_point) {
    if (code_point < 0x10000) {
      std::uint64_t& word = bmp_seen_[code_point / 64];
      const std::uint64_t bit = std::uint64_t{1} << (code_point % 64);
      if ((word & bit) == 0) missed_.push_back(code_point);
      word |= bit;
    } else if (astral_seen_.insert(code_point).second) {
      missed_.push_back(code_point);
    }
    return 0;
  }

  const AdvanceTable& table_;
  std::vector<char32_t> missed_;
  std::array<std::uint64_t, 0x10000 / 64> bmp_seen_{};
  std::unordered_set<char32_t> astral_seen_;
};

// Half of a long buffer's strides, [next, last), summed on a thread of its
// own from scan; with where to go on from once the characters that it
// missed are learnt: from resume, with the scan as it was before it.
struct TextGeometry::HalfScan {
  HalfScan(std::size_t first, std::size_t end, const LineScan& sums_from, const LineScan& from)
      : next(first), last(end), base(sums_from), scan(from) {}

  std::size_t next;
  std::size_t last;
  LineScan base;  // the sums are counted from it
  LineScan scan;
  std::size_t resume = 0;
  LineScan before_resume;
  std::vector<char32_t> missed;
};

template <typename Advances>
void TextGeometry::ScanStride(const TextBuffer& buffer, std::size_t k, LineScan& scan,
                              Advances& advances, BufferSums& sums, const LineScan& base) {
  const Width total_before = scan.total;
  const std::uint32_t tabs_before = scan.tabs;
  scan.watched_tabs = tabs_before + 1;
  WithUnits(buffer, [&](const auto* units) {
    scan.Run(units, StrideStart(buffer, k), std::min((k + 1) * kStride, buffer.size), buffer.size,
             advances);
  });
  if (scan.tabs > tabs_before) {
    sums.tab_heads[k] = static_cast<std::int32_t>(scan.watched_total - total_before);
    sums.tab_tails[k] = static_cast<std::int32_t>(scan.line - scan.watched_line);
  }
  sums.sums[k + 1] = scan.total - base.total;
  sums.tabs[k + 1] = scan.tabs - base.tabs;
  sums.shaped[k + 1] = scan.shaped - base.shaped;
}

void TextGeometry::ScanHalf(const TextBuffer& buffer, const AdvanceTable& advances, HalfScan& half,
                            BufferSums& sums) {
  KnownAdvances known(advances);
  for (std::size_t k = half.next; k < half.last; ++k) {
    if (!known.Missed()) {
      half.resume = k;
      half.before_resume = half.scan;
    }
    ScanStride(buffer, k, half.scan, known, sums, half.base);
  }
  if (!known.Missed()) {
    half.resume = half.last;
    half.before_resume = half.scan;
  }
  half.missed = known.NotLearntYet();
}

// The strides of each half are summed with the advances learnt so far; a
// half that met characters not learnt yet is summed again from the first
// stride that did, once they are learnt. The second half's sums, counted
// from its own start, are then moved on by the first half's, and its scan
// appended, unless its first line holds a tab (whose width depends on where
// the line starts): then it is scanned again after the first.
void TextGeometry::SumInHalves(const TextBuffer& buffer, LineScan& scan, BufferSums& sums) {
  const std::size_t strides = (buffer.size + kStride - 1) / kStride;
  const LineScan base = scan;
  // Every ASCII advance, so that the halves never miss one.
  for (char16_t unit = 0; unit < 0x80; ++unit) {
    if (advances_.Ascii()[unit] < 0) advances_.LearnAscii(unit);
  }
  const std::size_t learning = std::min(kLearningUnits / kStride, strides);
  for (std::size_t k = 0; k < learning; ++k) ScanStride(buffer, k, scan, advances_, sums, base);
  const std::size_t middle = learning + (strides - learning) / 2;
  HalfScan first(learning, middle, base, scan);
  HalfScan second(middle, strides, LineScan{}, LineScan{});
  // Two rounds: the second has learnt all that the first missed.
  for (int round = 0; round < 2 && (first.next < first.last || second.next < second.last);
       ++round) {
    AtOnce(
        true, [&] { ScanHalf(buffer, advances_, second, sums); },
        [&] { ScanHalf(buffer, advances_, first, sums); });
    for (HalfScan* half : {&first, &second}) {
      for (const char32_t code_point : half->missed) advances_.EntryOfCodePoint(code_point);
      half->next = half->resume;
      half->scan = half->before_resume;
    }
  }
  for (HalfScan* half : {&first, &second}) {
    for (; half->next < half->last; ++half->next) {
      ScanStride(buffer, half->next, half->scan, advances_, sums, half->base);
    }
  }
  scan = first.scan;
  if (!second.scan.StartsWithoutTab()) {
    for (std::size_t k = middle; k < strides; ++k) {
      ScanStride(buffer, k, scan, advances_, sums, base);
    }
    return;
  }
  const LineScan moved = scan;
  for (std::size_t k = middle; k < strides; ++k) {
    sums.sums[k + 1] += moved.total - base.total;
    sums.tabs[k + 1] += moved.tabs - base.tabs;
    sums.shaped[k + 1] += moved.shaped - base.shaped;
  }
  scan.Append(second.scan);
}

const TextGeometry::BufferSums& TextGeometry::Sum(const std::shared_ptr<const TextBuffer>& buffer,
                                                  LineScan& scan) {
  ForgetDeadBuffers();
  const std::size_t strides = std::max<std::size_t>((buffer->size + kStride - 1) / kStride, 1);
  BufferSums fresh{buffer,
                   advances_.Generation(),
                   buffer->size,
                   std::vector<Width>(strides + 1),
                   std::vector<std::uint32_t>(strides + 1),
                   std::vector<std::uint32_t>(strides + 1),
                   std::vector<std::int32_t>(strides),
                   std::vector<std::int32_t>(strides),
                   {},
                   {}};
  if (buffer->size >= kTwoThreadUnits) {
    SumInHalves(*buffer, scan, fresh);
  } else {
    const LineScan base = scan;
    for (std::size_t k = 0; k < strides; ++k) ScanStride(*buffer, k, scan, advances_, fresh, base);
  }
  SumBlocks(fresh);
  BufferSums& stored = buffers_[buffer.get()];
  stored = std::move(fresh);
  return stored;
}

void TextGeometry::SumBlocks(BufferSums& sums) const {
  const std::size_t strides = sums.tab_heads.size();
  const std::size_t blocks = strides / kStridesABlock;
  sums.block_heads.assign(blocks, 0);
  sums.block_tails.assign(blocks, 0);
  for (std::size_t b = 0; b < blocks; ++b) {
    // The block's strides one after another: the head runs until the
    // first tab; from there the tail, from that tab's stop taken as 0.
    bool tab = false;
    Width head = 0;
    Width tail = 0;
    for (std::size_t k = b * kStridesABlock; k < (b + 1) * kStridesABlock; ++k) {
      const bool has_tab = sums.tabs[k + 1] != sums.tabs[k];
      if (!tab && !has_tab) {
        head += sums.sums[k + 1] - sums.sums[k];
      } else if (!tab) {
        tab = true;
        head += sums.tab_heads[k];
        tail = sums.tab_tails[k];
      } else {
        tail = AfterStride(sums, k, tail);
      }
    }
    sums.block_heads[b] = head;
    sums.block_tails[b] = tail;
  }
}

const TextGeometry::BufferSums& TextGeometry::SumsOf(
    const std::shared_ptr<const TextBuffer>& buffer) {
  if (HasSums(buffer)) return buffers_[buffer.get()];
  LineScan scan;
  return Sum(buffer, scan);
}

}  // namespace corvuna::textview
