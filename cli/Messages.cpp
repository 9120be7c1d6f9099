/*
 * Builds the program's messages and makes file names fit to stand in them. Hidden is the base of
 * the quoting: it judges the character at the front of a string and tells how many bytes to step
 * over. HasHidden, NeedsQuotes and Quoted rely on it, and it relies on FirstCharacter to check the
 * UTF-8. Nothing is kept between calls.
 */
#include "cli/Messages.h"

#include <algorithm>
#include <cstring>

#include "cli/System.h"

namespace corvuna::cli {
namespace {

// A character of a name that a terminal would not show as it is: a
// control character, one that is not printable, or a byte that is not
// UTF-8.
bool Hidden(std::string_view bytes, std::size_t& length) {
  // bytes must not be empty. length is at least 1 on return, which keeps the callers' loops
  // moving; after a byte that is not UTF-8 they resume at the next one.
  const auto first = static_cast<unsigned char>(bytes.front());
  length = 1;
  if (first < 0x80) return first < 0x20 || first == 0x7F;
  const Utf8Character character = FirstCharacter(bytes);
  if (character.length == 0) return true;
  length = character.length;
  return CharacterWidth(character.code_point) < 0;
}

bool HasHidden(std::string_view name) {
  for (std::size_t i = 0, length = 0; i < name.size(); i += length) {
    if (Hidden(name.substr(i), length)) return true;
  }
  return false;
}

// Characters that a shell would read otherwise, anywhere, or first.
bool NeedsQuotes(std::string_view name) {
  // An empty name would vanish from the message without quotes. A shell treats ~ and # specially
  // at the front of a word, so "a#b" passes here.
  if (name.empty() || name.front() == '~' || name.front() == '#') return true;
  return name.find_first_of(" !\"$&'()*:;<=>?[\\]^`{|}") != std::string_view::npos ||
         HasHidden(name);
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
      // Three digits of 2, 3 and 3 bits: 0xFF gives \377 and 0x1B gives \033. The fixed width
      // keeps a following digit out of the escape.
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
  WriteStandardError(text);
}

void SayAt(std::string_view place, std::string_view message) {
  std::string text = "corvuna-cli:";
  text += place;
  text += ": ";
  text += message;
  text += '\n';
  WriteStandardError(text);
}

std::string ErrorText(int error) { return std::strerror(error); }

// bytes must not be empty, since the lead byte is read unchecked.
Utf8Character FirstCharacter(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};
  // The bounds of the first continuation byte exclude overlong forms,
  // surrogates and code points above U+10FFFF.
  std::size_t length = 0;
  unsigned char lowest = 0x80;
  unsigned char highest = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = lead == 0xE0 ? 0xA0 : 0x80;
    highest = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = lead == 0xF0 ? 0x90 : 0x80;
    highest = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {};
  }
  // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E2 82
  // AC the value goes 0x2, 0x82, 0x20AC.
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    // Reached only while the bytes so far are valid: E2 82 alone is cut short, but E2 41 is
    // malformed.
    if (i == bytes.size()) return {0, 0, true};
    if (byte(i) < lowest || byte(i) > highest) return {};
    code_point = code_point << 6 | (byte(i) & 0x3F);
    // The narrowed bounds hold for the second byte alone.
    lowest = 0x80;
    highest = 0xBF;
  }
  return {length, code_point};
}

std::string Quoted(std::string_view name) {
  if (!NeedsQuotes(name)) return std::string(name);
  const bool hidden = HasHidden(name);
  // Double quotes serve only when nothing in the name is special inside them: it's becomes "it's",
  // but a name that also has a $ takes the single quotes below.
  if (!hidden && name.find('\'') != std::string_view::npos &&
      name.find_first_of("\"$`\\!") == std::string_view::npos) {
    std::string quoted = "\"";
    quoted += name;
    quoted += '"';
    return quoted;
  }
  // Single quotes, closed around each hidden character's $'...'.
  std::string quoted = "'";
  // Whether a single quote is open at the end of quoted. A name of a, newline, b becomes
  // 'a'$'\n''b'.
  bool open = true;
  for (std::size_t i = 0, length = 0; i < name.size(); i += length) {
    if (Hidden(name.substr(i), length)) {
      if (open) quoted += '\'';
      quoted += "$'";
      for (std::size_t k = 0; k < length; ++k) {
        quoted += Escaped(static_cast<unsigned char>(name[i + k]));
      }
      quoted += '\'';
      open = false;
      continue;
    }
    if (!open) quoted += '\'';
    open = true;
    for (std::size_t k = 0; k < length; ++k) {
      // A single quote cannot stand inside single quotes, so the string is closed, an escaped
      // quote added and the string opened again.
      quoted += name[i + k] == '\'' ? std::string("'\\''") : std::string(1, name[i + k]);
    }
  }
  // After a hidden last character the quotes are already closed.
  if (open) quoted += '\'';
  return quoted;
}

std::string Shown(std::string_view name) {
  return HasHidden(name) ? Quoted(name) : std::string(name);
}

}  // namespace corvuna::cli
