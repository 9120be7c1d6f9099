// What corvuna-cli says on standard error, one line each, as GNU tools say
// it: "corvuna-cli: " first, file names quoted as coreutils quote them.
#pragma once

#include <string>
#include <string_view>

namespace corvuna::cli {

void Say(std::string_view line);
// A message about a place in a file, in the GNU Coding Standards' form that
// editors' error parsers read: "corvuna-cli:FILE:LINE:COLUMN: message".
void SayAt(std::string_view place, std::string_view message);
// The text of an errno value.
std::string ErrorText(int error);
// name as coreutils show it in messages (in a UTF-8 locale): as it is when
// a shell would read it so, else in quotes (single, or double around a
// single quote), control characters and bytes that are not UTF-8 as
// $'\n' and $'\377'.
std::string Quoted(std::string_view name);
// name as it is, where every character of it shows; else Quoted.
std::string Shown(std::string_view name);

// The UTF-8 character that bytes start with: its length and code point;
// length 0 where the first byte begins none, and cut_short where the bytes
// end inside one that more bytes may complete.
struct Utf8Character {
  std::size_t length = 0;
  char32_t code_point = 0;
  bool cut_short = false;
};
Utf8Character FirstCharacter(std::string_view bytes);

}  // namespace corvuna::cli
