// The text box's keys, in one table: each key the platform binds to moving,
// selecting or editing becomes a command. The same table answers Qt's
// question whether a key is the box's own before any shortcut's.
#pragma once

#include <optional>

class QKeyEvent;

namespace corvuna {

enum class TextCommand {
  // Moves of the caret; with Shift they extend the selection.
  kNextCharacter,
  kPreviousCharacter,
  kNextWord,
  kPreviousWord,
  kLineStart,
  kLineEnd,
  kTextStart,
  kTextEnd,
  kNextLine,
  kPreviousLine,
  kNextPage,
  kPreviousPage,
  kSelectAll,
  // Edits.
  kCopy,
  kCut,
  kPaste,
  kUndo,
  kRedo,
  kNewLine,
  kDeleteBack,
  kDeleteForward,
  kDeleteWordBack,
  kDeleteWordForward,
};

struct KeyCommand {
  TextCommand command;
  bool extend = false;  // a move that extends the selection
};

// Whether command moves the caret or the selection, changing no text.
bool IsMove(TextCommand command);
// Whether command changes the text, so that a read-only box ignores it.
bool ChangesText(TextCommand command);

// The command key stands for, if any.
std::optional<KeyCommand> CommandForKey(const QKeyEvent& key);
// Whether the box takes key before any shortcut: a command, or typing.
bool IsTextBoxKey(const QKeyEvent& key);
// The text key types, if it types any (printable, without Ctrl).
bool TypesText(const QKeyEvent& key);

}  // namespace corvuna
