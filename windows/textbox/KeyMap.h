// The text box's keys on Windows, in one table, as Windows' edit control
// and Notepad bind them: each becomes a command (textview/TextCommand.h).
#pragma once

#include <windows.h>

#include <optional>

#include "textview/TextCommand.h"

namespace corvuna::windows {

// The command a key pressed with the modifiers held now stands for, if any.
std::optional<textview::KeyCommand> CommandForKey(WPARAM key, bool ctrl, bool shift, bool alt);

}  // namespace corvuna::windows
