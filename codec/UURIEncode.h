// Percent-encoding of text and back, as URIs escape bytes: "%" and two
// hexadecimal digits for every byte outside RFC 3986's unreserved characters.
//
// Text is UTF-16; it is encoded through its UTF-8 form. Results are new texts.
//
// Failures (failure/Exception.h): every function may throw EOutOfMemory (or
// std::bad_alloc) when its result cannot be held; URIDecode and
// URIDecodeInto also throw EConvertError on a malformed escape. A function
// that throws leaves its arguments as they were; the Into functions may have
// written part of out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codec/DecodeError.h"
#include "codec/TextRun.h"

namespace corvuna {

// Every byte outside A-Z a-z 0-9 - . _ ~ becomes "%XX", upper-case hex.
std::u16string URIEncode(std::u16string_view text);
std::u16string URIEncodeUTF8(std::string_view bytes);

// As above, except that a space becomes "+" instead of "%20".
std::u16string FormEncode(std::u16string_view text);
std::u16string FormEncodeUTF8(std::string_view bytes);

// The same, for a caller that sizes its own string: the exact length of the
// encoding (throws EOutOfMemory when no string could hold it), then the
// encoding written into out, which has room for it (throws nothing).
std::size_t URIEncodedLength(std::u16string_view text);
void URIEncodeInto(std::u16string_view text, char16_t* out) noexcept;
std::size_t FormEncodedLength(std::u16string_view text);
void FormEncodeInto(std::u16string_view text, char16_t* out) noexcept;

// Turns each escape ("%" and two hex digits of either case) back into its
// byte and reads the bytes as UTF-8, ill-formed parts becoming U+FFFD. "+" is
// left alone. Throws EConvertError on the first "%" not followed by two hex
// digits, with that "%"'s position in text.
std::u16string URIDecode(std::u16string_view text);
// The same into out, which has room for text.size() units (a decoding is
// never longer); returns the decoded length.
std::size_t URIDecodeInto(std::u16string_view text, char16_t* out);

// A text held in runs (TextRun.h): these read it as one text without
// joining or widening it, and give what the functions above give for the
// joined text, in one byte a unit where it can be (the encodings always); a
// decoding error's position counts from the start of the first run.
CompactText URIEncode(TextRuns text);
CompactText FormEncode(TextRuns text);
CompactText URIDecode(TextRuns text);

// How many units of text, from the "%" at percent, the decoder read as a
// malformed escape: the "%" and the characters that hold the next two bytes
// of the text's UTF-8 form, fewer at the text's end.
std::size_t MalformedEscapeLength(std::u16string_view text, std::size_t percent) noexcept;

// The number of "%" bytes. Throws nothing.
std::size_t CountPercentSigns(std::string_view bytes) noexcept;

}  // namespace corvuna
