/*
 * Turns the position of a malformed escape into the thrown EConvertError.
 */
#include "codec/DecodeError.h"

#include <string>

#include "failure/Exception.h"

namespace corvuna {

void ThrowInvalidEscape(std::size_t percent) {
  throw EConvertError(std::string(kInvalidEscapeMessage), percent);
}

}  // namespace corvuna
