/*
 * Gives a caught exception's message as UTF-16: its own for the codec's exceptions, one fixed text
 * for failed allocations and excessive lengths, what() for others.
 */
#include "codec/Exception.h"

#include <new>
#include <stdexcept>

#include "codec/Utf8.h"

namespace corvuna {

std::u16string ExceptionMessage(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) {
    return Utf8ToUtf16(own->Message());
  }
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
      dynamic_cast<const std::length_error*>(&failure) != nullptr) {
    return Utf8ToUtf16(kOutOfMemoryMessage);
  }
  return Utf8ToUtf16(failure.what());
}

}  // namespace corvuna
