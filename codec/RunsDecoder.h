// The decoder of a text held in runs (TextRun.h's TextRuns): its parts
// decoded where they lie, a long text in two halves at once, into one byte
// a unit where all of the decoding is below U+0100 (a long decoding part by
// part); and what it shares with the decoder of one string. Throws
// EConvertError on a malformed escape.
#pragma once

#include <cstddef>
#include <string>

#include "codec/Seams.h"
#include "codec/TextRun.h"

namespace corvuna {

CompactText DecodeRuns(TextRuns runs);

// Escapes shrink a text to a third: gives back the room a decoding left
// unused.
void TrimDecoded(std::u16string& decoded);

}  // namespace corvuna
