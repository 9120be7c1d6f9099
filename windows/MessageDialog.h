// The message dialog: the text, left-aligned and wrapped at half the
// screen's width, over one OK button; MAINICON and an empty title in a
// title bar whose only button is the close box; a border that cannot be
// resized; centred on the screen and modal over its owner. OK, Enter,
// Escape and the close box all close it.
#pragma once

#include <windows.h>

#include <string_view>

namespace corvuna::windows {

// Returns when the dialog is closed.
void ShowMessageDialog(HINSTANCE instance, HWND owner, std::u16string_view text);

}  // namespace corvuna::windows
