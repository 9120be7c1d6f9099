#include "text/LineIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corvuna::text {

const unsigned char* FindLineBreak(const unsigned char* begin, const unsigned char* end) {
  // Eight units at a time: line breaks are rare, and both are below 0x0E.
  constexpr std::uint64_t kLanes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const unsigned char* p = begin;
  for (; end - p >= 8; p += 8) {
    std::uint64_t units;
    std::memcpy(&units, p, sizeof units);
    if (((units - kLanes * 0x0E) & ~units & kHighBits) != 0) break;
  }
  for (; p != end; ++p) {
    if (*p == '\n' || *p == '\r') return p;
  }
  return end;
}

const char16_t* FindLineBreak(const char16_t* begin, const char16_t* end) {
  // Four units at a time: line breaks are rare, and both are below U+000E.
  constexpr std::uint64_t kLanes = 0x0001000100010001;
  constexpr std::uint64_t kHighBits = 0x8000800080008000;
  const char16_t* p = begin;
  for (; end - p >= 4; p += 4) {
    std::uint64_t units;
    std::memcpy(&units, p, sizeof units);
    if (((units - kLanes * 0x000E) & ~units & kHighBits) != 0) break;
  }
  for (; p != end; ++p) {
    if (*p == u'\n' || *p == u'\r') return p;
  }
  return end;
}

void LineIndex::Reset(const PieceTable& text) {
  starts_.Clear();
  starts_.ChangeLength(0, text.Length());
  AddStartsOwnedBy(text, 0, text.Length());
}

// No start lies inside [from, to) (the callers have removed them), so each
// break met is in the line that the break before it began: a text of
// millions of lines is indexed without a search for each.
void LineIndex::AddStartsOwnedBy(const PieceTable& text, Position from, Position to) {
  std::size_t line = starts_.PartitionOf(from);
  const auto add = [&](const auto* begin, const auto* end, Position at) {
    for (auto* p = FindLineBreak(begin, end); p != end; p = FindLineBreak(p + 1, end)) {
      const Position position = at + (p - begin);
      const Position next = position + 1;
      // A CR followed by LF owns nothing: the pair's start belongs to the LF.
      if (*p == u'\r' &&
          (p + 1 != end ? p[1] == u'\n' : next < text.Length() && text.At(next) == u'\n')) {
        continue;
      }
      starts_.Split(line, next);
      ++line;
    }
  };
  text.ForEachRun(from, to - from, [&](Run run, Position at) {
    if (run.IsLatin1()) {
      add(run.Latin1Units(), run.Latin1Units() + run.size(), at);
    } else {
      add(run.Utf16().data(), run.Utf16().data() + run.size(), at);
    }
    return true;
  });
}

void LineIndex::Inserted(const PieceTable& text, Position position, Position length) {
  if (length == 0) return;
  // The start at position belonged to the unit before it, whose next unit
  // has changed: it is worked out again below.
  std::size_t line = starts_.PartitionOf(position);
  if (line > 0 && starts_.StartOf(line) == position) starts_.Join(--line);
  starts_.ChangeLength(line, length);
  AddStartsOwnedBy(text, std::max<Position>(position - 1, 0), position + length);
}

void LineIndex::Erased(const PieceTable& text, Position position, Position length) {
  if (length == 0) return;
  // Remove the starts owned by the erased units and by the unit before them.
  std::size_t line = starts_.PartitionOf(position);
  if (line > 0 && starts_.StartOf(line) == position) --line;
  while (line + 1 < Count() && starts_.StartOf(line + 1) <= position + length) starts_.Join(line);
  starts_.ChangeLength(line, -length);
  if (position > 0) AddStartsOwnedBy(text, position - 1, position);
}

}  // namespace corvuna::text
