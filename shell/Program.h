// What the shell's parts share: the program's name and the framework's
// default font.
#pragma once

#include <QFont>

namespace corvuna {

// The program's name, as desktops and screen readers know it.
inline constexpr char kProgramName[] = "Corvuna";

// The framework's default font: the desktop's family, at this size whatever
// size the desktop asks for. Set on each window, so that a desktop theme
// that sets the application's font later changes the family only.
QFont DefaultFont();

}  // namespace corvuna
