// What corvuna-cli says on standard error, one line each, as GNU tools say
// it: "corvuna-cli: " first, file names quoted as coreutils quote them.
#pragma once

#include <string>
#include <string_view>

namespace corvuna::cli {

void Say(std::string_view line);
// The text of an errno value.
std::string ErrorText(int error);
// name as coreutils show it in messages: as it is when a shell would read
// it so, else in quotes (single, or double around a single quote), control
// characters as $'\n'.
std::string Quoted(std::string_view name);

}  // namespace corvuna::cli
