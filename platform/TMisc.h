// Hands links to the desktop, which opens them in the user's own programs.
#pragma once

#include <string_view>

namespace corvuna {

class TMisc {
 public:
  TMisc() = delete;

  // Hands sCommand (a web or mailto link) to the desktop and returns at once;
  // what the desktop makes of it is its own affair, so no result is examined.
  static void Open(std::u16string_view sCommand);
};

}  // namespace corvuna
