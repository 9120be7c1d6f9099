/*
 * Looks a key press up in one ordered table and gives the command of the first row that matches.
 * Rows come in two forms, the desktop's standard keys and explicit keys with modifier rules, and a
 * single matching function tells them apart. Keys without a command may still count as typing,
 * judged by the text they produce, and the box claims a key if either test accepts it.
 */
#include "textbox/KeyMap.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>

namespace corvuna {
namespace {

using enum TextCommand;

// A key is either one of the platform's standard keys, or a key with the
// modifiers it must not have (Enter with Shift still breaks the line).
struct Binding {
  // UnknownKey here marks a row that is matched by key and modifiers instead.
  QKeySequence::StandardKey standard;
  Qt::Key key;
  // All of these must be held.
  Qt::KeyboardModifiers required;
  // Any one of these held rules the row out; modifiers in neither set are ignored.
  Qt::KeyboardModifiers excluded;
  KeyCommand command;
};

// The key and modifier fields are fillers, which matching does not read for such a row. With
// extend set, the same movement command carries the selection along, so moving and selecting share
// one command.
constexpr Binding Standard(QKeySequence::StandardKey key, TextCommand command,
                           bool extend = false) {
  return {key, Qt::Key_unknown, {}, {}, {command, extend}};
}

// The standard key is left unknown, which sends matching to the key and modifiers. These rows do
// not extend the selection.
constexpr Binding Plain(Qt::Key key, Qt::KeyboardModifiers required, Qt::KeyboardModifiers excluded,
                        TextCommand command) {
  return {QKeySequence::UnknownKey, key, required, excluded, {command, false}};
}

// In order: the first binding that matches wins.
constexpr Binding kBindings[] = {
    Standard(QKeySequence::MoveToNextChar, kNextCharacter),
    Standard(QKeySequence::SelectNextChar, kNextCharacter, true),
    Standard(QKeySequence::MoveToPreviousChar, kPreviousCharacter),
    Standard(QKeySequence::SelectPreviousChar, kPreviousCharacter, true),
    Standard(QKeySequence::MoveToNextWord, kNextWord),
    Standard(QKeySequence::SelectNextWord, kNextWord, true),
    Standard(QKeySequence::MoveToPreviousWord, kPreviousWord),
    Standard(QKeySequence::SelectPreviousWord, kPreviousWord, true),
    Standard(QKeySequence::MoveToStartOfLine, kLineStart),
    Standard(QKeySequence::SelectStartOfLine, kLineStart, true),
    Standard(QKeySequence::MoveToStartOfBlock, kLineStart),
    Standard(QKeySequence::SelectStartOfBlock, kLineStart, true),
    Standard(QKeySequence::MoveToEndOfLine, kLineEnd),
    Standard(QKeySequence::SelectEndOfLine, kLineEnd, true),
    Standard(QKeySequence::MoveToEndOfBlock, kLineEnd),
    Standard(QKeySequence::SelectEndOfBlock, kLineEnd, true),
    Standard(QKeySequence::MoveToStartOfDocument, kTextStart),
    Standard(QKeySequence::SelectStartOfDocument, kTextStart, true),
    Standard(QKeySequence::MoveToEndOfDocument, kTextEnd),
    Standard(QKeySequence::SelectEndOfDocument, kTextEnd, true),
    Standard(QKeySequence::MoveToNextLine, kNextLine),
    Standard(QKeySequence::SelectNextLine, kNextLine, true),
    Standard(QKeySequence::MoveToPreviousLine, kPreviousLine),
    Standard(QKeySequence::SelectPreviousLine, kPreviousLine, true),
    Standard(QKeySequence::MoveToNextPage, kNextPage),
    Standard(QKeySequence::SelectNextPage, kNextPage, true),
    Standard(QKeySequence::MoveToPreviousPage, kPreviousPage),
    Standard(QKeySequence::SelectPreviousPage, kPreviousPage, true),
    Standard(QKeySequence::SelectAll, kSelectAll),
    Standard(QKeySequence::Copy, kCopy),
    Standard(QKeySequence::Cut, kCut),
    Standard(QKeySequence::Paste, kPaste),
    Standard(QKeySequence::Undo, kUndo),
    Standard(QKeySequence::Redo, kRedo),
    Plain(Qt::Key_Y, Qt::ControlModifier, Qt::ShiftModifier | Qt::AltModifier, kRedo),
    Plain(Qt::Key_Return, {}, Qt::ControlModifier | Qt::AltModifier, kNewLine),
    Plain(Qt::Key_Enter, {}, Qt::ControlModifier | Qt::AltModifier, kNewLine),
    Standard(QKeySequence::DeleteStartOfWord, kDeleteWordBack),
    Standard(QKeySequence::DeleteEndOfWord, kDeleteWordForward),
    Plain(Qt::Key_Backspace, {}, Qt::ControlModifier, kDeleteBack),
    Standard(QKeySequence::Delete, kDeleteForward),
};

bool Matches(const Binding& binding, const QKeyEvent& key) {
  if (binding.standard != QKeySequence::UnknownKey) return key.matches(binding.standard);
  const Qt::KeyboardModifiers modifiers = key.modifiers();
  // For the Ctrl+Y row, Ctrl+Y passes, but Ctrl+Shift+Y fails because Shift is excluded. Enter on
  // the keypad also carries the keypad modifier, which is in neither set, so it still breaks the
  // line.
  return key.key() == binding.key && (modifiers & binding.required) == binding.required &&
         !(modifiers & binding.excluded);
}

}  // namespace

std::optional<KeyCommand> CommandForKey(const QKeyEvent& key) {
  // Order matters where rows overlap: on a desktop that gives Alt+Backspace to undo, the undo row
  // is met before the Backspace row, which does not exclude Alt.
  const auto* found = std::find_if(std::begin(kBindings), std::end(kBindings),
                                   [&key](const Binding& b) { return Matches(b, key); });
  if (found == std::end(kBindings)) return std::nullopt;
  return found->command;
}

// Judges the characters produced rather than the key, so it follows the keyboard layout. One
// control character anywhere in the text makes the whole of it no typing.
bool TypesText(const QKeyEvent& key) {
  const QString typed = key.text();
  // The empty check is needed because all_of is true of an empty range, which would make a lone
  // Shift press count as typing. Tab (0x09), Escape (0x1B) and Delete (0x7F) fail the range test.
  return !typed.isEmpty() && !(key.modifiers() & Qt::ControlModifier) &&
         std::all_of(typed.begin(), typed.end(),
                     [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; });
}

// Both halves are needed: Return produces a control character and so is no typing, but has a row
// in the table, while a plain letter has no row and is taken as typing.
bool IsTextBoxKey(const QKeyEvent& key) { return CommandForKey(key) || TypesText(key); }

}  // namespace corvuna
