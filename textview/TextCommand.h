// What a person asks of the text box by key or menu, whatever the system
// calls the key: each front end's key map turns its keys into these.
#pragma once

namespace corvuna::textview {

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
constexpr bool IsMove(TextCommand command) { return command <= TextCommand::kSelectAll; }
// Whether command changes the text, so that a read-only box ignores it.
constexpr bool ChangesText(TextCommand command) {
  return command != TextCommand::kCopy && command != TextCommand::kCut && !IsMove(command);
}

}  // namespace corvuna::textview
