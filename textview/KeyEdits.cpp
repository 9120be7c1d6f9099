/*
 * Turns an editing command into a single replacement or erasure in the document, with an edit kind
 * that tells typed deletions in either direction from other edits.
 */
#include "textview/KeyEdits.h"

#include "textview/Boundaries.h"

namespace corvuna::textview {

void EditByKey(TextCommand command, text::TextDocument& document, const Boundaries& boundaries) {
  using text::EditKind;
  // Handled before the selection check, because Enter puts the line break in the selection's place
  // instead of just erasing it.
  if (command == TextCommand::kNewLine) {
    document.SealHistory();
    document.ReplaceSelection(std::u16string_view(u"\r\n"), EditKind::kOther);
    return;
  }
  // The command is not looked at here, so callers must pass only editing commands: any other would
  // erase the selection too.
  if (document.HasSelection()) {
    document.Erase(document.SelectionStart(), document.SelectionEnd(), EditKind::kOther);
    return;
  }
  const text::Position caret = document.Caret();
  switch (command) {
    case TextCommand::kDeleteBack:
      return document.Erase(boundaries.PreviousCodePoint(caret), caret, EditKind::kDeletingBack);
    case TextCommand::kDeleteForward:
      return document.Erase(caret, boundaries.NextGrapheme(caret), EditKind::kDeletingForward);
    case TextCommand::kDeleteWordBack:
      return document.Erase(boundaries.PreviousWordStart(caret), caret, EditKind::kDeletingBack);
    case TextCommand::kDeleteWordForward:
      return document.Erase(caret, boundaries.NextWordStart(caret), EditKind::kDeletingForward);
    default:
      return;
  }
}

}  // namespace corvuna::textview
