// Where a byte of an input stands, for a message about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/System.h"

namespace corvuna::cli {

// "LINE:COLUMN" of the byte at offset, as the GNU Coding Standards count
// them for editors: both from 1, a line ending with a line feed, the column
// in a terminal's columns (tab stops every 8, a wide character two, one
// that joins the one before none); a control character counts two and a
// byte that is not UTF-8 four, as editors draw them (^M, \377). Nothing for
// an input that cannot be read again (a pipe): only a failed run pays for
// reading it.
std::optional<std::string> LineAndColumn(Input& input, std::uint64_t offset);

}  // namespace corvuna::cli
