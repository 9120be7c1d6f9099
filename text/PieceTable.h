// The text of a text box: a sequence of pieces, each a run of an immutable
// buffer. Text set or pasted in bulk becomes a buffer of its own, in one
// byte a unit when every unit is below U+0100 (codec/TextRun.h), else without a
// copy of the caller's string; typing goes into small append-only buffers.
// An edit splits or trims pieces, so it costs its own size, wherever it is
// made and however long the text; erased pieces keep their buffers alive, so
// undo gives them back without copying them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/TextRun.h"

namespace corvuna::text {

using Position = std::int64_t;
using Run = TextRun;

// Units once written are never changed, so pieces may point into them. The
// owner keeps them alive: a string the text took over, a typing buffer, or
// whatever else the caller's text lives in.
struct TextBuffer {
  std::shared_ptr<const void> owner;
  const char16_t* data = nullptr;         // UTF-16 units,
  const unsigned char* latin1 = nullptr;  // or one byte a unit
  std::size_t size = 0;                   // the units written so far: a typing buffer grows

  Run Units() const { return latin1 != nullptr ? Run::Latin1(latin1, size) : Run({data, size}); }
};

struct Piece {
  std::shared_ptr<const TextBuffer> buffer;
  std::size_t offset = 0;
  std::size_t length = 0;

  Run View() const { return buffer->Units().substr(offset, length); }
};

// How many units pieces hold.
Position LengthOf(std::span<const Piece> pieces);

class PieceTable {
 public:
  Position Length() const { return length_; }

  // Replaces the whole text with text, taking its storage (or keeping it
  // in one byte a unit).
  void Adopt(std::u16string&& text);
  // The same with units of one byte each, Latin-1.
  void AdoptLatin1(std::string&& units);
  void Insert(Position position, std::u16string_view text);
  // Inserts text as a buffer of its own, taking its storage (or keeping it
  // in one byte a unit).
  void InsertAdopted(Position position, std::u16string&& text);
  void InsertAdoptedLatin1(Position position, std::string&& units);
  // Inserts units that owner keeps alive: without copying them, or, when
  // they are many and all below U+0100, a copy of them in one byte a unit
  // (owner is then let go).
  void InsertShared(Position position, std::shared_ptr<const void> owner,
                    std::u16string_view units);
  void InsertPieces(Position position, const std::vector<Piece>& pieces);
  // Removes [position, position + length) and returns it as pieces.
  std::vector<Piece> Erase(Position position, Position length);

  char16_t At(Position position) const;
  std::u16string Read(Position position, Position length) const;
  // The pieces of [position, position + length), trimmed to it.
  std::vector<Piece> Pieces(Position position, Position length) const;
  // Calls visit with each run of [position, position + length), in order,
  // as long as it returns true.
  void ForEachRun(Position position, Position length,
                  const std::function<bool(Run run, Position at)>& visit) const;
  // The same, with the piece each run lies in and where in it the run starts.
  void ForEachPiece(Position position, Position length,
                    const std::function<bool(const Piece& piece, std::size_t from,
                                             std::size_t count, Position at)>& visit) const;

 private:
  // The piece holding position (the one it starts, at a boundary).
  std::size_t PieceAt(Position position) const;
  // Makes a piece boundary at position; returns the index of the piece
  // that starts there (pieces_.size() at the end).
  std::size_t SplitAt(Position position);
  void InsertPiece(std::size_t index, Piece piece);
  void InsertBuffer(Position position, std::shared_ptr<TextBuffer> buffer);
  // Inserts text as a buffer of its own in UTF-16, taking its storage.
  void InsertWide(Position position, std::u16string&& text);
  void Restart();

  std::vector<Piece> pieces_;
  std::vector<Position> starts_;  // of each piece
  Position length_ = 0;
  // Typing is appended in place, within the string's capacity.
  std::shared_ptr<std::u16string> typing_units_;
  std::shared_ptr<TextBuffer> typing_;
};

}  // namespace corvuna::text
