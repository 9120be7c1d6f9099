// The codec's table of cases: what texts encode to and decode from, and the
// escapes that are malformed. The codec's tests and the command line's share
// them, so that both are held to the same results.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace corvuna {

// One text with its expected result from each encoder. The strings are UTF-16 and need not be well
// formed: a case may hold a lone surrogate or U+0000. A text with U+0000 in it must be built with
// a count, since construction from a bare literal stops at the first zero unit.
struct EncodeCase {
  std::u16string text;
  std::u16string uri;   // URIEncode
  // Differs from uri in spaces alone: "a+b c" is a%2Bb+c here and a%2Bb%20c there.
  std::u16string form;  // FormEncode
  // Must not be null, as PrintTo streams it.
  const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EncodeCase; a failed case is then reported by its reason.
inline void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.why; }

// Escapes stand for UTF-8 bytes, not UTF-16 units. U+20AC is one unit but the bytes E2 82 AC, so
// it takes nine units encoded. U+1F600 is the pair D83D DE00, which is joined before it is encoded
// as F0 9F 98 80. A half without its partner is encoded as U+FFFD, bytes EF BF BD.
inline const EncodeCase kEncodeCases[] = {
    {u"", u"", u"", "empty text"},
    {u"a b", u"a%20b", u"a+b", "space"},
    {u"a  b", u"a%20%20b", u"a++b", "each space on its own"},
    {u"+", u"%2B", u"%2B", "a plus is escaped, so every + of a form result is a space"},
    {u"a+b c", u"a%2Bb%20c", u"a%2Bb+c", "plus and space together"},
    {u"%", u"%25", u"%25", "percent"},
    {u"%20", u"%2520", u"%2520", "an escape in the text is not a space"},
    {u"-._~", u"-._~", u"-._~", "unreserved marks"},
    {u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "letters and digits"},
    {u"!*'()", u"%21%2A%27%28%29", u"%21%2A%27%28%29", "reserved in older RFCs too"},
    {u"\r\n\t", u"%0D%0A%09", u"%0D%0A%09", "controls, two upper-case digits"},
    {std::u16string(1, u'\0'), u"%00", u"%00", "U+0000 neither ends nor vanishes"},
    {std::u16string(u"a\0b", 3), u"a%00b", u"a%00b", "text goes on after U+0000"},
    {u"http://", u"http%3A%2F%2F", u"http%3A%2F%2F", "no URI syntax is kept"},
    {u"\u00E9", u"%C3%A9", u"%C3%A9", "two UTF-8 bytes"},
    {u"\u00A0", u"%C2%A0", u"%C2%A0", "a no-break space is no space"},
    {u"\u20AC", u"%E2%82%AC", u"%E2%82%AC", "three UTF-8 bytes"},
    {u"\U0001F600", u"%F0%9F%98%80", u"%F0%9F%98%80", "a surrogate pair is one code point"},
    {u"\x7F", u"%7F", u"%7F", "DEL"},
    {std::u16string(1, char16_t{0xD83D}), u"%EF%BF%BD", u"%EF%BF%BD", "lone high surrogate"},
    {std::u16string(1, char16_t{0xDE00}), u"%EF%BF%BD", u"%EF%BF%BD", "lone low surrogate"},
    {std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, u"%EF%BF%BD%EF%BF%BD",
     u"%EF%BF%BD%EF%BF%BD", "a pair in the wrong order is two lone surrogates"},
    {std::u16string{char16_t{0xD83D}, u'x'}, u"%EF%BF%BDx", u"%EF%BF%BDx",
     "the text goes on after a lone surrogate"},
    {u"\uFFFF", u"%EF%BF%BF", u"%EF%BF%BF", "last BMP code point"},
    {u"\U0010FFFF", u"%F4%8F%BF%BF", u"%F4%8F%BF%BF", "last code point"},
};

// The replacement character, as a single unit. Parentheses repeat it, so std::u16string(2, kFFFD)
// is two of them; braces list units, so a count written in braces would become a character of the
// text.
inline constexpr char16_t kFFFD = 0xFFFD;

// An input that decodes without an error. Bytes that are not valid UTF-8 belong here too, as they
// turn into U+FFFD; inputs whose escapes are themselves broken go into kMalformedEscapes.
struct DecodeCase {
  std::u16string encoded;
  std::u16string text;
  const char* why;
};

inline void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.why; }

// The number of U+FFFD follows how far a sequence was valid. E2 82 is a good start cut short, so
// it gives one. In E0 80 80 the second byte may not follow E0, so each of the three bytes is
// replaced on its own; ED A0 and F4 90 fail in the same way. Literal characters never complete an
// escaped sequence: %C3 before a literal U+00A9 gives U+FFFD and then U+00A9, whereas %C3%A9 gives
// U+00E9.
inline const DecodeCase kDecodeCases[] = {
    {u"", u"", "empty"},
    {u"abc", u"abc", "nothing to decode"},
    {u"a\r\nb\tc", u"a\r\nb\tc", "line breaks and tabs pass"},
    {u"%41", u"A", "escape"},
    {u"%4a", u"J", "lower-case digit"},
    {u"%4A", u"J", "upper-case digit"},
    {u"%4a%4A", u"JJ", "cases mixed"},
    {u"%414", u"A4", "a third digit is text"},
    {u"%25", u"%", "escaped percent"},
    {u"%2541", u"%41", "decoded bytes are not scanned again"},
    {u"+", u"+", "plus stays plus"},
    {u"a+b", u"a+b", "plus stays plus between letters"},
    {u"a%20b", u"a b", "escaped space"},
    {u"a%2Bb", u"a+b", "escaped plus"},
    {u"%C3%A9", u"\u00E9", "two-byte sequence"},
    {u"%c3%a9", u"\u00E9", "two-byte sequence, lower case"},
    {u"%E2%82%AC", u"\u20AC", "three-byte sequence"},
    {u"%F0%9F%98%80", u"\U0001F600", "four bytes give a surrogate pair"},
    {u"\u00E9", u"\u00E9", "non-ASCII text passes"},
    {u"\u00E9%20\u00E9", u"\u00E9 \u00E9", "text and escapes side by side"},
    {u"%C3\u00A9", std::u16string{kFFFD, u'\u00A9'}, "a literal character ends a lead byte"},
    {u"\u00E9%A9", std::u16string{u'\u00E9', kFFFD}, "a stray continuation after text"},
    {u"%FF", std::u16string(1, kFFFD), "byte that never begins a sequence"},
    {u"%C3", std::u16string(1, kFFFD), "sequence cut short by the end"},
    {u"x%C3y", std::u16string{u'x', kFFFD, u'y'}, "sequence cut short by a character"},
    {u"%80", std::u16string(1, kFFFD), "stray continuation byte"},
    {u"%E2%82", std::u16string(1, kFFFD), "one replacement for a cut three-byte sequence"},
    {u"%C0%80", std::u16string(2, kFFFD), "overlong: C0 never begins a sequence"},
    {u"%E0%80%80", std::u16string(3, kFFFD), "overlong three-byte form"},
    {u"%ED%A0%80", std::u16string(3, kFFFD), "an encoded surrogate"},
    {u"%F4%90%80%80", std::u16string(4, kFFFD), "above U+10FFFF"},
    {u"%F0%9F%98", std::u16string(1, kFFFD), "a cut four-byte sequence"},
    {u"%F0%9F%98%F0%9F%98%80", std::u16string{kFFFD, u'\xD83D', u'\xDE00'},
     "the byte that cuts a sequence starts the next"},
    {u"%00", std::u16string(1, u'\0'), "U+0000"},
    {u"a%00b", std::u16string(u"a\0b", 3), "text goes on after U+0000"},
    {u"abc%00", std::u16string(u"abc\0", 4), "U+0000 at the end"},
    {std::u16string(1, char16_t{0xD800}), std::u16string(1, kFFFD), "lone surrogate in the input"},
};

// Each holds a "%" not followed by two hex digits.
inline const std::vector<std::u16string> kMalformedEscapes = {
    u"%",
    u"abc%",
    u"%4",
    u"abc%4",
    u"%41%",
    u"a%",
    u"abc%%%",
    u"%zz",
    u"%G0",
    u"%%41",
    u"% 41",
    u"%+1",
    u"%-1",
    u"%0x",
    u"%x4",
    u"%\u00E91",
    u"%4\u00E9",
    u"%\U0001F600",
    std::u16string(u"%\0"
                   "0",
                   3),
    u"%41%4",
    u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa%%%%%%%%%%%%%%",
    u"\U0001F600%zz",
    u"\u00E9\r\n%41 %4g",
    std::u16string(100, u'\u00E9') + u"%C3%A9%2" + std::u16string(100, u'x')};

}  // namespace corvuna
