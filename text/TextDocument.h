// The text box's model: the text exactly as it was typed, pasted or written
// (one sequence of UTF-16 code units, line breaks as they came), its lines,
// the selection and the undo history. Plain C++: the view over it is Qt.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/TextRun.h"
#include "text/LineIndex.h"
#include "text/PieceTable.h"
#include "text/UndoHistory.h"

namespace corvuna::text {

// One change of the text: at position, erased units gave way to written ones.
struct TextChange {
  Position position = 0;
  Position erased = 0;
  Position written = 0;
  bool new_storage = false;  // the whole text now lies in a buffer of its own
  // The erased units, for as long as the listener is told of the change.
  std::span<const Piece> erased_pieces;
};

// A stretch of the text, [start, end).
struct Span {
  Position start = 0;
  Position end = 0;

  Position Length() const { return end - start; }
  bool Contains(Position position) const { return position >= start && position < end; }
  friend bool operator==(const Span&, const Span&) = default;
};

// A selection with its direction: it extends from anchor, and the caret
// stands at caret.
struct Selection {
  Position anchor = 0;
  Position caret = 0;
};

class TextDocument {
 public:
  Position Length() const { return text_.Length(); }
  const PieceTable& Units() const { return text_; }
  const LineIndex& Lines() const { return lines_; }
  std::u16string Read(Position position, Position length) const {
    return text_.Read(position, length);
  }
  std::u16string ReadAll() const { return text_.Read(0, Length()); }
  // The pieces [position, position + length) lies in: the text as it is
  // now, whatever edits come after, without copying it.
  std::vector<Piece> Pieces(Position position, Position length) const {
    return text_.Pieces(position, length);
  }
  // The whole text as it lies in its pieces, one run after another; valid
  // until the next change. Nothing is copied.
  std::vector<Run> Runs() const;
  // Where line ends, before its line break.
  Position LineEnd(std::size_t line) const;

  Position Anchor() const { return anchor_; }
  Position Caret() const { return caret_; }
  bool HasSelection() const { return anchor_ != caret_; }
  Position SelectionStart() const { return std::min(anchor_, caret_); }
  Position SelectionEnd() const { return std::max(anchor_, caret_); }
  Span SelectedSpan() const { return {SelectionStart(), SelectionEnd()}; }
  std::u16string SelectedText() const {
    return Read(SelectionStart(), SelectionEnd() - SelectionStart());
  }
  void Select(Position anchor, Position caret);
  void Select(Selection selection) { Select(selection.anchor, selection.caret); }

  // Writes text in place of the selection; the caret ends after it.
  void ReplaceSelection(std::u16string_view text, EditKind kind);
  // The same, taking text's storage: for large pastes.
  void ReplaceSelection(std::u16string&& text, EditKind kind);
  // The same with units that owner keeps alive, without copying them.
  void ReplaceSelection(std::shared_ptr<const void> owner, std::u16string_view units,
                        EditKind kind);
  // The same with pieces (of this text, or of any other), whose storage the
  // text then shares.
  void ReplaceSelection(const std::vector<Piece>& pieces, EditKind kind);
  // Erases [from, to); the caret ends at from.
  void Erase(Position from, Position to, EditKind kind);
  // Writes text at position as one undo step; the selection keeps its place
  // in the text around it (a position at position stays before it).
  void Insert(Position position, std::u16string_view text);
  // Writes pieces (of this text, or of any other) at position, selected.
  void InsertPieces(Position position, std::vector<Piece> pieces);
  // Moves the text of from to position (a position of the text as it is
  // now), as one undo step, and selects it there. Nothing happens when
  // position lies within from.
  void Move(Span from, Position position);
  // Makes the text exactly text, taking its storage; an equal text changes
  // nothing. With history, undo gives back only what differed, and the
  // selection keeps its place in the text around the change; without, the
  // caret goes to the start.
  void SetText(std::u16string&& text);
  // The same with units of one byte each, Latin-1 (codec/TextRun.h).
  void SetLatin1Text(std::string&& units);
  // The same with a text of either width, or in parts of both.
  void SetCompactText(CompactText&& text);

  // Whether edits are recorded for undo; a read-only box keeps none.
  void KeepHistory(bool keep);
  // Forgets every edit so far: the text as it is has nothing to undo.
  void ClearHistory() { history_.Clear(); }
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  void Undo();
  void Redo();
  // The next edit will not merge into the last one.
  void SealHistory() { history_.Seal(); }

  // Told of every change, after it is made.
  void OnChange(std::function<void(const TextChange&)> listener) {
    listener_ = std::move(listener);
  }

 private:
  // Erases erase_length units at position, then lets write put the new
  // text there (write returns its length).
  template <typename Write>
  void Replace(Position position, Position erase_length, EditKind kind, Write&& write);
  std::vector<Piece> EraseUnits(Position position, Position length);
  // SetText for text of either width, which adopt puts in the table.
  template <typename Unit, typename Adopt>
  void SetWhole(std::basic_string_view<Unit> text, const Adopt& adopt);
  // Puts in the table, emptied, what adopt puts there, keeping no history.
  template <typename Adopt>
  void ReplaceAll(const Adopt& adopt);
  void Changed(const TextChange& change);
  void UndoOne(UndoAction& action);
  void RedoOne(UndoAction& action);

  PieceTable text_;
  LineIndex lines_;
  UndoHistory history_;
  bool keep_history_ = true;
  // The next recorded action goes with the last one, for undo and redo.
  bool with_previous_ = false;
  Position anchor_ = 0;
  Position caret_ = 0;
  std::function<void(const TextChange&)> listener_;
};

}  // namespace corvuna::text
