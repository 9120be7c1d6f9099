// What the keys that change text do to it: Enter writes CR LF; the deleting
// keys take the selection, or else a code point back (an accent goes
// alone, a CR LF as one), a grapheme forward, or a word either way.
#pragma once

#include "text/TextDocument.h"
#include "textview/TextCommand.h"

namespace corvuna::textview {

class Boundaries;

// Carries out command, one of kNewLine and the deleting commands.
void EditByKey(TextCommand command, text::TextDocument& document, const Boundaries& boundaries);

}  // namespace corvuna::textview
