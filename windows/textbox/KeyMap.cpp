#include "windows/textbox/KeyMap.h"

#include <algorithm>
#include <iterator>

namespace corvuna::windows {
namespace {

using enum textview::TextCommand;
using textview::KeyCommand;
using textview::TextCommand;

enum Modifiers : unsigned { kNone = 0, kCtrl = 1, kShift = 2 };

struct Binding {
  WPARAM key;
  unsigned modifiers;  // exactly these, Alt never
  TextCommand command;
  bool extend;
};

// Moves come with and without Shift, which extends the selection.
constexpr Binding kMoves[] = {
    {VK_RIGHT, kNone, kNextCharacter, false}, {VK_LEFT, kNone, kPreviousCharacter, false},
    {VK_RIGHT, kCtrl, kNextWord, false},      {VK_LEFT, kCtrl, kPreviousWord, false},
    {VK_HOME, kNone, kLineStart, false},      {VK_END, kNone, kLineEnd, false},
    {VK_HOME, kCtrl, kTextStart, false},      {VK_END, kCtrl, kTextEnd, false},
    {VK_DOWN, kNone, kNextLine, false},       {VK_UP, kNone, kPreviousLine, false},
    {VK_NEXT, kNone, kNextPage, false},       {VK_PRIOR, kNone, kPreviousPage, false},
};

constexpr Binding kEdits[] = {
    {'A', kCtrl, kSelectAll, false},
    {'C', kCtrl, kCopy, false},
    {VK_INSERT, kCtrl, kCopy, false},
    {'X', kCtrl, kCut, false},
    {VK_DELETE, kShift, kCut, false},
    {'V', kCtrl, kPaste, false},
    {VK_INSERT, kShift, kPaste, false},
    {'Z', kCtrl, kUndo, false},
    {'Y', kCtrl, kRedo, false},
    {'Z', kCtrl | kShift, kRedo, false},
    {VK_RETURN, kNone, kNewLine, false},
    {VK_RETURN, kShift, kNewLine, false},
    {VK_BACK, kNone, kDeleteBack, false},
    {VK_BACK, kShift, kDeleteBack, false},
    {VK_DELETE, kNone, kDeleteForward, false},
    {VK_BACK, kCtrl, kDeleteWordBack, false},
    {VK_DELETE, kCtrl, kDeleteWordForward, false},
};

}  // namespace

std::optional<KeyCommand> CommandForKey(WPARAM key, bool ctrl, bool shift, bool alt) {
  // Alt+BackSpace undoes, as it does in every edit control.
  if (alt) {
    if (key == VK_BACK && !ctrl && !shift) return KeyCommand{kUndo, false};
    return std::nullopt;
  }
  const unsigned held = (ctrl ? kCtrl : kNone) | (shift ? kShift : kNone);
  for (const Binding& move : kMoves) {
    if (move.key == key && (move.modifiers | kShift) == (held | kShift)) {
      return KeyCommand{move.command, shift};
    }
  }
  const auto* found = std::find_if(std::begin(kEdits), std::end(kEdits), [&](const Binding& b) {
    return b.key == key && b.modifiers == held;
  });
  if (found == std::end(kEdits)) return std::nullopt;
  return KeyCommand{found->command, false};
}

}  // namespace corvuna::windows
