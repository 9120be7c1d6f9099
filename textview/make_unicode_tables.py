"""Writes the Unicode properties the text view reads as C++ tables, from the Unicode
Character Database as Debian's unicode-data package installs it:

    python3 make_unicode_tables.py UCD_DIR OUT.inc

Each code point's bidirectional class, general category, whether its script is one of its
own (not Common, Inherited or Unknown), its grapheme and word break properties (UAX #29)
and whether it is extended pictographic, in two stages of 256 code points; and the
mirrored glyph of each character that has one. The same tables serve every system, so that
every text box cuts and orders its lines by the same data.
"""
import os
import re
import sys

UCD, OUT = sys.argv[1], sys.argv[2]
LIMIT = 0x110000

BIDI = ["L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS", "ON",
        "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"]
CATEGORY = ["Mn", "Mc", "Me", "Nd", "Nl", "No", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn",
            "Lu", "Ll", "Lt", "Lm", "Lo", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc",
            "Sk", "So"]
BIDI_NAMES = {"Left_To_Right": "L", "Right_To_Left": "R", "Arabic_Letter": "AL",
              "European_Number": "EN", "European_Separator": "ES", "European_Terminator": "ET",
              "Arabic_Number": "AN", "Common_Separator": "CS", "Nonspacing_Mark": "NSM",
              "Boundary_Neutral": "BN", "Paragraph_Separator": "B", "Segment_Separator": "S",
              "White_Space": "WS", "Other_Neutral": "ON"}
GRAPHEME = ["Other", "CR", "LF", "Control", "Extend", "ZWJ", "Regional_Indicator", "Prepend",
            "SpacingMark", "L", "V", "T", "LV", "LVT"]
WORD = ["Other", "CR", "LF", "Newline", "Extend", "ZWJ", "Regional_Indicator", "Format",
        "Katakana", "Hebrew_Letter", "ALetter", "Single_Quote", "Double_Quote", "MidNumLet",
        "MidLetter", "MidNum", "Numeric", "ExtendNumLet", "WSegSpace"]
LINE = re.compile(r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*([^#\s]+)")
MISSING = re.compile(r"^#\s*@missing:\s*([0-9A-F]+)\.\.([0-9A-F]+)\s*;\s*(\S+)")


def read(name, default, names=None, only=None):
    """Each code point's value of the property in file name, the file's @missing values
    for what it does not list, default beyond them; of a file of several properties, the
    one named only."""
    values = [default] * LIMIT
    listed = []
    with open(os.path.join(UCD, name), encoding="utf-8") as file:
        for line in file:
            missing = MISSING.match(line)
            if missing:
                first, last, value = int(missing[1], 16), int(missing[2], 16), missing[3]
                value = names.get(value, value) if names else value
                values[first:last + 1] = [value] * (last - first + 1)
                continue
            match = LINE.match(line)
            if match and (only is None or match[3] == only):
                listed.append((int(match[1], 16), int(match[2] or match[1], 16), match[3]))
    for first, last, value in listed:
        values[first:last + 1] = [value] * (last - first + 1)
    return values


bidi = read("extracted/DerivedBidiClass.txt", "L", BIDI_NAMES)
category = read("extracted/DerivedGeneralCategory.txt", "Cn")
script = read("Scripts.txt", "Unknown")
own_script = [value not in ("Common", "Inherited", "Unknown") for value in script]
grapheme = read("auxiliary/GraphemeBreakProperty.txt", "Other")
word = read("auxiliary/WordBreakProperty.txt", "Other")
pictographic = [value == "Extended_Pictographic"
                for value in read("emoji/emoji-data.txt", "", only="Extended_Pictographic")]

properties = []
index_of = {}
entries = []
for c in range(LIMIT):
    key = (BIDI.index(bidi[c]), CATEGORY.index(category[c]), own_script[c],
           GRAPHEME.index(grapheme[c]), WORD.index(word[c]), pictographic[c])
    if key not in index_of:
        index_of[key] = len(properties)
        properties.append(key)
    entries.append(index_of[key])
assert len(properties) < 256

blocks = []
block_of = {}
stage1 = []
for start in range(0, LIMIT, 256):
    block = tuple(entries[start:start + 256])
    if block not in block_of:
        block_of[block] = len(blocks)
        blocks.append(block)
    stage1.append(block_of[block])

mirrors = []
with open(os.path.join(UCD, "BidiMirroring.txt"), encoding="utf-8") as file:
    for line in file:
        match = re.match(r"^([0-9A-F]+);\s*([0-9A-F]+)", line)
        if match:
            mirrors.append((int(match[1], 16), int(match[2], 16)))
mirrors.sort()

version = "?"
with open(os.path.join(UCD, "extracted/DerivedBidiClass.txt"), encoding="utf-8") as file:
    version = re.search(r"DerivedBidiClass-([0-9.]+)\.txt", file.readline())[1]


def rows(values, per_row):
    return ",\n".join("    " + ", ".join(str(v) for v in values[i:i + per_row])
                      for i in range(0, len(values), per_row))


with open(OUT, "w", encoding="utf-8") as out:
    out.write(f"// Made from the Unicode Character Database {version} by\n"
              "// textview/make_unicode_tables.py when the program is built.\n\n")
    out.write(f"inline constexpr char kUnicodeVersion[] = \"{version}\";\n\n")
    out.write("inline constexpr CharacterProperties kProperties[] = {\n")
    out.write(",\n".join(
        f"    {{BidiClass::k{BIDI[b]}, Category::k{CATEGORY[g]}, {str(o).lower()}, "
        f"GraphemeBreak::k{GRAPHEME[gr].replace('_', '')}, WordBreak::k{WORD[w].replace('_', '')}, "
        f"{str(p).lower()}}}"
        for b, g, o, gr, w, p in properties))
    out.write("};\n\n")
    out.write(f"inline constexpr std::uint16_t kBlockOf[{len(stage1)}] = {{\n{rows(stage1, 16)}}};\n\n")
    flat = [v for block in blocks for v in block]
    out.write(f"inline constexpr std::uint8_t kPropertiesIn[{len(flat)}] = {{\n{rows(flat, 32)}}};\n\n")
    out.write(f"inline constexpr MirrorPair kMirrors[{len(mirrors)}] = {{\n")
    out.write(",\n".join(f"    {{0x{a:04X}, 0x{b:04X}}}" for a, b in mirrors))
    out.write("};\n")
