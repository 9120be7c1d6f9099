// The text box's keys on Qt, in one table: each key the desktop binds to
// moving, selecting or editing becomes a command (textview/TextCommand.h). The same table answers
// Qt's question whether a key is the box's own before any shortcut's.
#pragma once

#include <optional>

#include "textview/TextCommand.h"

class QKeyEvent;

namespace corvuna {

using textview::KeyCommand;
using textview::TextCommand;

// The command key stands for, if any.
std::optional<KeyCommand> CommandForKey(const QKeyEvent& key);
// Whether the box takes key before any shortcut: a command, or typing.
bool IsTextBoxKey(const QKeyEvent& key);
// The text key types, if it types any (printable, without Ctrl).
bool TypesText(const QKeyEvent& key);

}  // namespace corvuna
