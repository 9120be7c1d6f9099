/*
 * Answers questions about a character's Unicode properties from constant tables, through one
 * shared lookup; mirrored characters have a sorted table of their own.
 */
#include "textview/Unicode.h"

#include <algorithm>
#include <iterator>

namespace corvuna::textview {
namespace {

struct CharacterProperties {
  BidiClass bidi;
  Category category;
  bool own_script;
  GraphemeBreak grapheme;
  WordBreak word;
  bool pictographic;
};

struct MirrorPair {
  char32_t character;
  char32_t mirrored;
};

#include "textview/UnicodeTables.inc"

const CharacterProperties& PropertiesOf(char32_t c) {
  if (c > 0x10FFFF) c = 0xFFFF;  // a noncharacter: unassigned, left to right
  // Two steps: the high bits choose a block of 256 entries, the low byte an entry in it, which
  // indexes the distinct property sets. U+05D0 reads entry 208 of the block that kBlockOf[5]
  // names.
  return kProperties[kPropertiesIn[std::size_t{kBlockOf[c >> 8]} * 256 + (c & 0xFF)]];
}

}  // namespace

BidiClass BidiClassOf(char32_t c) { return PropertiesOf(c).bidi; }

Category CategoryOf(char32_t c) { return PropertiesOf(c).category; }

bool HasOwnScript(char32_t c) { return PropertiesOf(c).own_script; }

GraphemeBreak GraphemeBreakOf(char32_t c) { return PropertiesOf(c).grapheme; }

WordBreak WordBreakOf(char32_t c) { return PropertiesOf(c).word; }

bool IsExtendedPictographic(char32_t c) { return PropertiesOf(c).pictographic; }

char32_t MirroredOf(char32_t c) {
  const auto* found = std::lower_bound(
      std::begin(kMirrors), std::end(kMirrors), c,
      [](const MirrorPair& pair, char32_t wanted) { return pair.character < wanted; });
  // The search gives the first pair not below c, which may be another character's, so equality is
  // checked.
  return found != std::end(kMirrors) && found->character == c ? found->mirrored : c;
}

const char* UnicodeVersion() { return kUnicodeVersion; }

}  // namespace corvuna::textview
