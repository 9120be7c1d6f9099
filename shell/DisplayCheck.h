// Qt ends a program whose window finds no display with an abort and a hint to
// reinstall it, which sends a person the wrong way. While Qt starts, this
// holds Qt's messages back; when the start fails for want of a display, it
// prints one line that says so and ends the program with status 1. Otherwise
// the held messages go on to Qt's own handler.
#pragma once

namespace corvuna {

class DisplayCheck {
 public:
  DisplayCheck();
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;
};

// The line printed when no display can be opened.
inline constexpr char kNoDisplayMessage[] =
    "corvuna: Corvuna is a desktop program and found no display to open its window on: "
    "start it in a desktop session, or set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) "
    "to a running display server.\n";

}  // namespace corvuna
