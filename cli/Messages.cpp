#include "cli/Messages.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace corvuna::cli {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Characters that a shell would read otherwise, anywhere, or first.
bool NeedsQuotes(std::string_view name) {
  if (name.empty() || name.front() == '~' || name.front() == '#') return true;
  for (const char c : name) {
    if (IsControl(static_cast<unsigned char>(c)) ||
        std::strchr(" !\"$&'()*:;<=>?[\\]^`{|}", c) != nullptr) {
      return true;
    }
  }
  return false;
}

std::string Escaped(unsigned char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default: {
      char octal[5];
      octal[0] = '\\';
      octal[1] = static_cast<char>('0' + (c >> 6));
      octal[2] = static_cast<char>('0' + ((c >> 3) & 7));
      octal[3] = static_cast<char>('0' + (c & 7));
      octal[4] = '\0';
      return octal;
    }
  }
}

}  // namespace

void Say(std::string_view line) {
  std::string text = "corvuna-cli: ";
  text += line;
  text += '\n';
  static_cast<void>(!write(STDERR_FILENO, text.data(), text.size()));
}

std::string ErrorText(int error) { return std::strerror(error); }

std::string Quoted(std::string_view name) {
  if (!NeedsQuotes(name)) return std::string(name);
  const bool controls = std::any_of(
      name.begin(), name.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
  if (!controls && name.find('\'') != std::string_view::npos &&
      name.find_first_of("\"$`\\!") == std::string_view::npos) {
    std::string quoted = "\"";
    quoted += name;
    quoted += '"';
    return quoted;
  }
  std::string quoted = "'";
  for (const char c : name) {
    if (c == '\'') {
      quoted += "'\\''";
    } else if (IsControl(static_cast<unsigned char>(c))) {
      quoted += "'$'";
      quoted += Escaped(static_cast<unsigned char>(c));
      quoted += "''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace corvuna::cli
