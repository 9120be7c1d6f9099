/*
 * Builds a font with only its pixel size set, so a window given it still inherits the rest.
 */
#include "shell/Program.h"

namespace corvuna {

QFont DefaultFont() {
  QFont size_only;
  size_only.setPixelSize(11);
  return size_only;
}

}  // namespace corvuna
