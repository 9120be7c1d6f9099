/*
 * Turns a failure into text by its dynamic type, so a reference to the base class is enough.
 */
#include "failure/Exception.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace corvuna {

std::string ExceptionMessage(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
      dynamic_cast<const std::length_error*>(&failure) != nullptr) {
    return std::string(kOutOfMemoryMessage);
  }
  return failure.what();
}

std::string ErrorDisplayText(std::string message) {
  // Without the cast, a signed char would put bytes from 0x80 up below "."; "Done" gains a stop,
  // "Done!" does not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

std::string ClassName(const std::exception& failure) {
  const char* name = typeid(failure).name();
#if defined(__GNUG__)
  int status = 0;
  // The demangled name comes from malloc, so free must release it.
  const std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  if (status == 0 && readable) return readable.get();
#endif
  return name;
}

}  // namespace corvuna
