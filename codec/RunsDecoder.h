// The decoder of a text held in runs (TextRun.h's TextRuns): its parts
// decoded where they lie, a long text in two halves at once, into one byte
// a unit where all of the decoding is below U+0100 (a long decoding part by
// part); and what it shares with the decoder of one string. Throws
// EConvertError on a malformed escape.
#pragma once

#include <cstddef>
#include <string>

#include "codec/TextRun.h"

namespace corvuna {

CompactText DecodeRuns(TextRuns runs);

// A long decoding is held in parts of this many units, each in one byte a
// unit unless it holds a unit above U+00FF (MixedText).
inline constexpr std::size_t kDecodedPart = std::size_t{1} << 22;

// Escapes shrink a text to a third: gives back the room a decoding left
// unused.
void TrimDecoded(std::u16string& decoded);

}  // namespace corvuna
