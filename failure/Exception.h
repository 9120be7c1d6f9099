// The failures the program raises, and a readable text for any failure. The
// codec, the window's commands and the layer over Qt all raise and show these.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvuna {

// The general failure: carries a message meant for the user, in UTF-8.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// A malformed percent escape met while decoding. Where the decoder knows
// it, the error carries where the escape's "%" stands in the decoded text,
// counted in the text's own units from 0.
class EConvertError : public Exception {
 public:
  explicit EConvertError(std::string message, std::optional<std::size_t> position = std::nullopt)
      : Exception(std::move(message)), position_(position) {}
  std::optional<std::size_t> Position() const noexcept { return position_; }

 private:
  std::optional<std::size_t> position_;
};

// A result too large to be held in memory.
class EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr std::string_view kOutOfMemoryMessage = "Out of memory";

// The text to show a person for a failure, in UTF-8. The standard library's
// own allocation failures carry implementation names ("std::bad_alloc",
// "basic_string::_M_create"), so they are all told as running out of memory.
std::string ExceptionMessage(const std::exception& failure);

// What the error display shows of a message (UTF-8): a full stop is added
// to one that does not end in one or in a character below it ("!", ")", a
// blank...). A UTF-8 text's last byte is above "." exactly when its last
// UTF-16 unit is, so either form decides alike.
std::string ErrorDisplayText(std::string message);

// The failure's class as a person reads it ("corvuna::EConvertError"), for
// the box of a failed start-up.
std::string ClassName(const std::exception& failure);

}  // namespace corvuna
