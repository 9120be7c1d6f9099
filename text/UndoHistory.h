// Undo and redo as a list of actions: at a position, what was erased and
// how much was written. Erased text is kept as pieces, written text stays in
// the document until it is undone, so the history copies no text. Typing
// and deleting in one run merge into one action.
#pragma once

#include <cstddef>
#include <vector>

#include "text/PieceTable.h"

namespace corvuna::text {

// How an edit came about; consecutive edits of one kind, each going on where
// the last stopped, undo as one.
enum class EditKind { kTyping, kDeletingBack, kDeletingForward, kOther };

struct UndoAction {
  EditKind kind = EditKind::kOther;
  Position position = 0;
  // What the action erased: how many units, and the pieces they lay in.
  Position erased = 0;
  std::vector<Piece> erased_pieces;
  // What it wrote: how many units, and, once undone, the pieces.
  Position written = 0;
  std::vector<Piece> written_pieces;
  // The selection before the action, given back by undo.
  Position anchor_before = 0;
  Position caret_before = 0;
  // Undone and redone together with the action before it, as the writing
  // of moved text goes with its erasing.
  bool with_previous = false;
};

class UndoHistory {
 public:
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < actions_.size(); }

  // Records an action, merging it into the last one where it goes on with it.
  void Record(UndoAction action);
  // The next action to undo or redo, which the caller then carries out.
  UndoAction& Undone();
  UndoAction& Redone();
  // Whether the next action to redo goes with the one just redone.
  bool NextRedoneGoesWithLast() const { return CanRedo() && actions_[done_].with_previous; }
  // The next edit starts an action of its own.
  void Seal() { sealed_ = true; }
  void Clear();

 private:
  std::vector<UndoAction> actions_;
  std::size_t done_ = 0;
  bool sealed_ = true;
};

}  // namespace corvuna::text
