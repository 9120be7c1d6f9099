#include "failure/Exception.h"

#include <new>
#include <stdexcept>

namespace corvuna {

std::string ExceptionMessage(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
      dynamic_cast<const std::length_error*>(&failure) != nullptr) {
    return std::string(kOutOfMemoryMessage);
  }
  return failure.what();
}

}  // namespace corvuna
