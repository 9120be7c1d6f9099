// The Unicode properties the view reads of a character, from tables made
// from the Unicode Character Database when the program is built
// (make_unicode_tables.py): the same data on every system, whatever its
// text engine knows.
#pragma once

#include <cstdint>

namespace corvuna::textview {

// The bidirectional classes of UAX #9.
enum class BidiClass : std::uint8_t {
  kL,
  kR,
  kAL,
  kEN,
  kES,
  kET,
  kAN,
  kCS,
  kNSM,
  kBN,
  kB,
  kS,
  kWS,
  kON,
  kLRE,
  kLRO,
  kRLE,
  kRLO,
  kPDF,
  kLRI,
  kRLI,
  kFSI,
  kPDI,
};

// The general categories.
enum class Category : std::uint8_t {
  kMn,
  kMc,
  kMe,
  kNd,
  kNl,
  kNo,
  kZs,
  kZl,
  kZp,
  kCc,
  kCf,
  kCs,
  kCo,
  kCn,
  kLu,
  kLl,
  kLt,
  kLm,
  kLo,
  kPc,
  kPd,
  kPs,
  kPe,
  kPi,
  kPf,
  kPo,
  kSm,
  kSc,
  kSk,
  kSo,
};

// The grapheme cluster and word break properties of UAX #29.
enum class GraphemeBreak : std::uint8_t {
  kOther,
  kCR,
  kLF,
  kControl,
  kExtend,
  kZWJ,
  kRegionalIndicator,
  kPrepend,
  kSpacingMark,
  kL,
  kV,
  kT,
  kLV,
  kLVT,
};
enum class WordBreak : std::uint8_t {
  kOther,
  kCR,
  kLF,
  kNewline,
  kExtend,
  kZWJ,
  kRegionalIndicator,
  kFormat,
  kKatakana,
  kHebrewLetter,
  kALetter,
  kSingleQuote,
  kDoubleQuote,
  kMidNumLet,
  kMidLetter,
  kMidNum,
  kNumeric,
  kExtendNumLet,
  kWSegSpace,
};

BidiClass BidiClassOf(char32_t c);
Category CategoryOf(char32_t c);
// Whether c belongs to a script of its own: not Common, Inherited or Unknown.
bool HasOwnScript(char32_t c);
// The character that mirrors c in right-to-left text (Bidi_Mirroring_Glyph),
// or c itself.
char32_t MirroredOf(char32_t c);
GraphemeBreak GraphemeBreakOf(char32_t c);
WordBreak WordBreakOf(char32_t c);
bool IsExtendedPictographic(char32_t c);
// The version of the Unicode Character Database the tables come from.
const char* UnicodeVersion();

}  // namespace corvuna::textview
