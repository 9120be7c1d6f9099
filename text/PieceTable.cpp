/*
 * Keeps a text as an ordered list of pieces that point into shared buffers, with a parallel list
 * of where each piece starts. Insertions and erasures first cut the list at their edges with
 * SplitAt, then add or remove whole entries and shift the starts after them, so the units in the
 * buffers are not moved. Small insertions are appended to a shared typing buffer, while the larger
 * and the adopted ones get a buffer each. Reads find their first piece by binary search and then
 * walk forward, handing out views. After each edit the starts must again match the summed piece
 * lengths and length_.
 */
#include "text/PieceTable.h"

#include <algorithm>
#include <cassert>

namespace corvuna::text {
namespace {

// Typing goes into buffers of this many units, never reallocated. An insert
// larger than a quarter of that gets a buffer of its own.
constexpr std::size_t kTypingCapacity = std::size_t{16} * 1024;
// Units shared from this many on are copied into one byte a unit where they
// fit: the copy costs less than the memory it gives back.
constexpr std::size_t kSharedLatin1From = kTypingCapacity / 4;

std::size_t Size(Position position) { return static_cast<std::size_t>(position); }

}  // namespace

// The typing buffer is kept: later typing goes on after its used units, so pieces handed out by
// Erase or Pieces still read the same text.
void PieceTable::Restart() {
  pieces_.clear();
  starts_.clear();
  length_ = 0;
}

void PieceTable::Adopt(std::u16string&& text) {
  Restart();
  InsertAdopted(0, std::move(text));
}

void PieceTable::AdoptLatin1(std::string&& units) {
  Restart();
  InsertAdoptedLatin1(0, std::move(units));
}

// Takes the last start that is not beyond position. With starts 0, 5, 9, position 5 gives piece 1
// and position 4 gives piece 0. There must be a piece and position must not be negative, or the
// subtraction wraps around.
std::size_t PieceTable::PieceAt(Position position) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::size_t PieceTable::SplitAt(Position position) {
  assert(position >= 0 && position <= length_);
  // The end is in no piece, and an empty text has none to look up.
  if (position == length_) return pieces_.size();
  const std::size_t index = PieceAt(position);
  const auto inside = Size(position - starts_[index]);
  if (inside == 0) return index;
  // Both halves share the buffer. Cutting a piece of offset 20 and length 10 three units in leaves
  // offset 20, length 3 and a tail of offset 23, length 7.
  Piece tail = pieces_[index];
  tail.offset += inside;
  tail.length -= inside;
  pieces_[index].length = inside;
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
  starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(index) + 1, position);
  return index + 1;
}

void PieceTable::InsertPiece(std::size_t index, Piece piece) {
  // Read before the insertions: the new piece takes over the start of the one it pushes back.
  const Position start = index < starts_.size() ? starts_[index] : length_;
  const auto length = static_cast<Position>(piece.length);
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(index), std::move(piece));
  starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(index), start);
  for (std::size_t i = index + 1; i < starts_.size(); ++i) starts_[i] += length;
  length_ += length;
}

void PieceTable::InsertBuffer(Position position, std::shared_ptr<TextBuffer> buffer) {
  // An empty piece would share its start with the piece after it.
  if (buffer->size == 0) return;
  // Read first, since the braces below move buffer away.
  const std::size_t size = buffer->size;
  InsertPiece(SplitAt(position), {std::move(buffer), 0, size});
}

void PieceTable::InsertAdopted(Position position, std::u16string&& text) {
  if (std::optional<std::string> latin1 = ToLatin1(text)) {
    InsertAdoptedLatin1(position, std::move(*latin1));
  } else {
    InsertWide(position, std::move(text));
  }
}

void PieceTable::InsertWide(Position position, std::u16string&& text) {
  // The string is moved to its final place before its data is asked for: a short string may hold
  // its units inside the object, so an earlier pointer would dangle.
  auto owner = std::make_shared<const std::u16string>(std::move(text));
  const char16_t* data = owner->data();
  const std::size_t size = owner->size();
  InsertBuffer(position,
               std::make_shared<TextBuffer>(TextBuffer{std::move(owner), data, nullptr, size}));
}

void PieceTable::InsertAdoptedLatin1(Position position, std::string&& units) {
  auto owner = std::make_shared<const std::string>(std::move(units));
  const auto* data = reinterpret_cast<const unsigned char*>(owner->data());
  const std::size_t size = owner->size();
  InsertBuffer(position,
               std::make_shared<TextBuffer>(TextBuffer{std::move(owner), nullptr, data, size}));
}

void PieceTable::InsertShared(Position position, std::shared_ptr<const void> owner,
                              std::u16string_view units) {
  if (units.size() >= kSharedLatin1From) {
    if (std::optional<std::string> latin1 = ToLatin1(units)) {
      InsertAdoptedLatin1(position, std::move(*latin1));
      return;
    }
  }
  InsertBuffer(position, std::make_shared<TextBuffer>(
                             TextBuffer{std::move(owner), units.data(), nullptr, units.size()}));
}

void PieceTable::Insert(Position position, std::u16string_view text) {
  if (text.empty()) return;
  if (text.size() > kTypingCapacity / 4) {
    if (std::optional<std::string> latin1 = ToLatin1(text)) {
      InsertAdoptedLatin1(position, std::move(*latin1));
    } else {
      InsertWide(position, std::u16string(text));
    }
    return;
  }
  // A full buffer is only let go here; the pieces that use it keep it alive. With 16000 units
  // used, 500 more would pass 16384, so they start a new one.
  if (!typing_ || typing_->size + text.size() > kTypingCapacity) {
    typing_units_ = std::make_shared<std::u16string>();
    typing_units_->reserve(kTypingCapacity);
    typing_ =
        std::make_shared<TextBuffer>(TextBuffer{typing_units_, typing_units_->data(), nullptr, 0});
  }
  const std::size_t offset = typing_->size;
  typing_units_->append(text);  // within capacity: pieces pointing here stay valid
  typing_->size = typing_units_->size();
  // Typing on at the end of what was typed last extends that piece.
  if (position > 0) {
    const std::size_t before = PieceAt(position - 1);
    Piece& piece = pieces_[before];
    // All must hold: the same buffer, no units appended since the piece's last one, and an
    // insertion right at its end. After typing "ab" and erasing "b", a typed "c" has offset 2
    // while the piece ends at 1, so it becomes a new piece and the erased "b" stays intact.
    if (piece.buffer == typing_ && piece.offset + piece.length == offset &&
        starts_[before] + static_cast<Position>(piece.length) == position) {
      piece.length += text.size();
      for (std::size_t i = before + 1; i < starts_.size(); ++i) {
        starts_[i] += static_cast<Position>(text.size());
      }
      length_ += static_cast<Position>(text.size());
      return;
    }
  }
  InsertPiece(SplitAt(position), {typing_, offset, text.size()});
}

Position LengthOf(std::span<const Piece> pieces) {
  Position length = 0;
  for (const Piece& piece : pieces) length += static_cast<Position>(piece.length);
  return length;
}

void PieceTable::InsertPieces(Position position, const std::vector<Piece>& pieces) {
  std::size_t index = SplitAt(position);
  // Each insertion moves the following piece's start along, so the next one lands right behind it
  // and the order is kept.
  for (const Piece& piece : pieces) InsertPiece(index++, piece);
}

std::vector<Piece> PieceTable::Erase(Position position, Position length) {
  assert(position >= 0 && length >= 0 && position + length <= length_);
  if (length == 0) return {};
  // The front is cut first: a later cut only adds entries behind it, so first stays valid. Erasing
  // 4 units at 3 from one piece of 10 gives first 1 and end 2, and the middle piece is removed.
  const std::size_t first = SplitAt(position);
  const std::size_t end = SplitAt(position + length);
  std::vector<Piece> removed(
      std::make_move_iterator(pieces_.begin() + static_cast<std::ptrdiff_t>(first)),
      std::make_move_iterator(pieces_.begin() + static_cast<std::ptrdiff_t>(end)));
  pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                pieces_.begin() + static_cast<std::ptrdiff_t>(end));
  starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(first),
                starts_.begin() + static_cast<std::ptrdiff_t>(end));
  for (std::size_t i = first; i < starts_.size(); ++i) starts_[i] -= length;
  length_ -= length;
  return removed;
}

char16_t PieceTable::At(Position position) const {
  assert(position >= 0 && position < length_);
  const std::size_t index = PieceAt(position);
  return pieces_[index].View()[Size(position - starts_[index])];
}

void PieceTable::ForEachPiece(
    Position position, Position length,
    const std::function<bool(const Piece& piece, std::size_t from, std::size_t count, Position at)>&
        visit) const {
  position = std::clamp<Position>(position, 0, length_);
  // Clamped to position from below, so a negative length visits nothing.
  const Position end = std::clamp<Position>(position + length, position, length_);
  if (position == end) return;
  for (std::size_t index = PieceAt(position); index < pieces_.size() && position < end; ++index) {
    const Piece& piece = pieces_[index];
    // Nonzero for the first piece at most: after it, position is exactly the next piece's start.
    const auto from = Size(position - starts_[index]);
    const std::size_t count = std::min(piece.length - from, Size(end - position));
    if (!visit(piece, from, count, position)) return;
    position += static_cast<Position>(count);
  }
}

void PieceTable::ForEachRun(Position position, Position length,
                            const std::function<bool(Run run, Position at)>& visit) const {
  ForEachPiece(position, length,
               [&visit](const Piece& piece, std::size_t from, std::size_t count, Position at) {
                 return visit(piece.View().substr(from, count), at);
               });
}

std::u16string PieceTable::Read(Position position, Position length) const {
  std::u16string text;
  ForEachRun(position, length, [&text](Run run, Position) {
    run.AppendTo(text);
    return true;
  });
  return text;
}

std::vector<Piece> PieceTable::Pieces(Position position, Position length) const {
  std::vector<Piece> pieces;
  ForEachPiece(position, length,
               [&pieces](const Piece& piece, std::size_t from, std::size_t count, Position) {
                 // Sharing the buffer keeps these units readable after later edits to the table.
                 pieces.push_back({piece.buffer, piece.offset + from, count});
                 return true;
               });
  return pieces;
}

}  // namespace corvuna::text
