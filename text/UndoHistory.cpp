/*
 * The actions before done_ are in effect, those from it on are undone. Undone and Redone only move
 * that index and hand out the action, while Record first cuts off the undone tail and then merges
 * or appends. Undo, redo and Clear also seal the history, so the next edit recorded never grows an
 * action from before them.
 */
#include "text/UndoHistory.h"

#include <cassert>
#include <iterator>

namespace corvuna::text {
namespace {

// Whether next goes on where last stopped, in the same kind of edit.
bool GoesOn(const UndoAction& last, const UndoAction& next) {
  if (last.kind != next.kind) return false;
  switch (next.kind) {
    case EditKind::kTyping:
      // Typing over a selection may begin a run but not continue one, so only next must have
      // erased nothing. After 3 units written at 10, it must stand at 13.
      return next.erased == 0 && next.position == last.position + last.written;
    case EditKind::kDeletingBack:
      return last.written == 0 && next.position + next.erased == last.position;
    case EditKind::kDeletingForward:
      return last.written == 0 && next.position == last.position;
    case EditKind::kOther:
      return false;
  }
  return false;
}

void Append(std::vector<Piece>& to, std::vector<Piece>&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

void UndoHistory::Record(UndoAction action) {
  actions_.erase(actions_.begin() + static_cast<std::ptrdiff_t>(done_), actions_.end());
  if (!sealed_ && !actions_.empty() && !action.with_previous && GoesOn(actions_.back(), action)) {
    UndoAction& last = actions_.back();
    last.written += action.written;
    last.erased += action.erased;
    // What BackSpace erases lies before what last erased, so its pieces go in front and the
    // position moves down. The selection kept is still that from before the run.
    if (action.kind == EditKind::kDeletingBack) {
      Append(action.erased_pieces, std::move(last.erased_pieces));
      last.erased_pieces = std::move(action.erased_pieces);
      last.position = action.position;
    } else {
      Append(last.erased_pieces, std::move(action.erased_pieces));
    }
  } else {
    actions_.push_back(std::move(action));
  }
  done_ = actions_.size();
  sealed_ = actions_.back().kind == EditKind::kOther;
}

UndoAction& UndoHistory::Undone() {
  assert(CanUndo());
  sealed_ = true;
  // The reference points into actions_ and holds only until the next Record or Clear.
  return actions_[--done_];
}

UndoAction& UndoHistory::Redone() {
  assert(CanRedo());
  sealed_ = true;
  return actions_[done_++];
}

void UndoHistory::Clear() {
  actions_.clear();
  done_ = 0;
  sealed_ = true;
}

}  // namespace corvuna::text
