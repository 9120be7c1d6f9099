// The command line gives what the window's commands give, on the codec's
// whole table of cases, however its input is cut into blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodecCases.h"
#include "FakeControls.h"
#include "cli/Converter.h"
#include "codec/UURIEncode.h"
#include "codec/Utf8.h"
#include "commands/FormCommands.h"
#include "failure/Exception.h"

namespace corvuna::cli {
namespace {

struct Converted {
  bool ok = true;
  std::string bytes;  // written, before a malformed escape too
  std::uint64_t bad_escape_at = 0;
  std::uint64_t kept = 0;

  bool operator==(const Converted&) const = default;
};

void PrintTo(const Converted& c, std::ostream* os) {
  *os << "\"" << c.bytes << "\"";
  if (!c.ok) *os << ", bad escape at " << c.bad_escape_at;
  if (c.kept != 0) *os << ", " << c.kept << " kept";
}

// Converts input given in blocks of the sizes listed, then the rest.
Converted Convert(Operation operation, std::string_view input, std::vector<std::size_t> cuts = {},
                  ByteDecoder::Malformed malformed = ByteDecoder::Malformed::kStops) {
  Converter converter(operation, std::max<std::size_t>(input.size(), 1), malformed);
  Converted result;
  std::size_t at = 0;
  cuts.push_back(input.size());
  const auto add = [&](const Converter::Converted& out) {
    result.bytes += out.bytes;
    result.ok = !out.malformed;
    if (out.malformed) result.bad_escape_at = converter.BadEscapeAt();
    return result.ok;
  };
  for (const std::size_t cut : cuts) {
    const std::size_t size = std::min(cut, input.size() - at);
    if (!add(converter.Convert(input.substr(at, size)))) return result;
    at += size;
  }
  add(converter.Finish());
  result.kept = converter.KeptEscapes();
  return result;
}

// What the window's Encode gives for text with the type selected.
std::u16string WindowEncode(std::u16string_view text, bool url) {
  FakeControls controls;
  FormCommands commands(controls);
  controls.url_selected = url;
  controls.string_selected = !url;
  controls.input = text;
  commands.btnEncodeClick();
  return controls.output;
}

class CommandLineEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(CommandLineEncode, GivesTheWindowsEncoding) {
  const std::string bytes = Utf16ToUtf8(GetParam().text);
  for (const bool url : {true, false}) {
    const Converted converted =
        Convert(url ? Operation::kEncodeUrl : Operation::kEncodeString, bytes);
    ASSERT_TRUE(converted.ok);
    EXPECT_EQ(Utf8ToUtf16(converted.bytes), WindowEncode(GetParam().text, url)) << "url " << url;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineEncode, testing::ValuesIn(kEncodeCases));

// The raw type is the codec's plain encoding of the bytes, nothing before
// it, a space as %20: decoding it gives back the bytes, whatever they are.
TEST(CommandLineRaw, IsThePlainEncodingAndDecodesBackToTheBytes) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  for (const std::string& bytes : {std::string("http://a b+"), every_byte, std::string()}) {
    const Converted encoded = Convert(Operation::kEncodeRaw, bytes, {3, 1, 7});
    ASSERT_TRUE(encoded.ok);
    EXPECT_EQ(Utf8ToUtf16(encoded.bytes), URIEncodeUTF8(bytes));
    EXPECT_EQ(Convert(Operation::kDecode, encoded.bytes, {2, 5}).bytes, bytes);
  }
}

class CommandLineDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(CommandLineDecode, GivesTheWindowsDecodingAsBytes) {
  FakeControls controls;
  FormCommands commands(controls);
  controls.input = GetParam().encoded;
  commands.btnDecodeClick();
  const Converted converted = Convert(Operation::kDecode, Utf16ToUtf8(GetParam().encoded));
  ASSERT_TRUE(converted.ok);
  // Where the window shows U+FFFD the command line has the bytes themselves:
  // read as UTF-8 the same way, they are the window's text.
  EXPECT_EQ(Utf8ToUtf16(converted.bytes), controls.output);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineDecode, testing::ValuesIn(kDecodeCases));

class CommandLineMalformed : public testing::TestWithParam<std::u16string> {};

TEST_P(CommandLineMalformed, FailsWhereTheWindowFailsAtTheFirstBadPercent) {
  FakeControls controls;
  FormCommands commands(controls);
  controls.input = GetParam();
  EXPECT_THROW(commands.btnDecodeClick(), EConvertError);
  const std::string bytes = Utf16ToUtf8(GetParam());
  const Converted converted = Convert(Operation::kDecode, bytes);
  ASSERT_FALSE(converted.ok);
  // The first "%" not followed by two hex digits.
  std::size_t bad = 0;
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '%') continue;
    if (i + 2 >= bytes.size() || !hex(bytes[i + 1]) || !hex(bytes[i + 2])) {
      bad = i;
      break;
    }
    i += 2;
  }
  EXPECT_EQ(converted.bad_escape_at, bad);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineMalformed, testing::ValuesIn(kMalformedEscapes));

struct SplitCase {
  Operation operation;
  std::string input;
};

// Escapes and UTF-8 sequences across every block boundary, the URL rule's
// seven bytes too, and bad escapes where a block ends.
const SplitCase kSplits[] = {
    {Operation::kDecode, "%41%4a%C3%A9x%25%2541%F0%9F%98%80+%0D%0A"},
    {Operation::kDecode, "\xC3\xA9%e2%82%ac\xFF%ff"},
    {Operation::kDecode, "ok%4"},
    {Operation::kDecode, "ok%"},
    {Operation::kDecode, "%4g"},
    {Operation::kDecode, "%%41"},
    {Operation::kDecode, "ab%4%41%zz%"},
    {Operation::kEncodeUrl, "http://example.com/a b"},
    {Operation::kEncodeUrl, "http:/x"},
    {Operation::kEncodeUrl, "htt"},
    {Operation::kEncodeUrl, "caf\xC3\xA9 \xF0\x9F\x98\x80\r\n"},
    {Operation::kEncodeString, "a b+c\xC3\xA9\xFF\x00 z"},
};

// Wherever the blocks fall, the same bytes reach the output: before a
// malformed escape, all that was decoded before it and nothing after it.
TEST(CommandLine, EveryBlockBoundaryGivesTheSameResult) {
  for (const SplitCase& split : kSplits) {
    for (const auto malformed : {ByteDecoder::Malformed::kStops, ByteDecoder::Malformed::kKept}) {
      const Converted whole = Convert(split.operation, split.input, {}, malformed);
      for (std::size_t at = 0; at <= split.input.size(); ++at) {
        EXPECT_EQ(Convert(split.operation, split.input, {at}, malformed), whole)
            << split.input << " at " << at;
      }
      EXPECT_EQ(Convert(split.operation, split.input,
                        std::vector<std::size_t>(split.input.size(), 1), malformed),
                whole)
          << split.input << " a byte at a time";
    }
  }
}

TEST(CommandLine, WritesWhatCameBeforeAMalformedEscape) {
  EXPECT_EQ(Convert(Operation::kDecode, "ok%41 then %zz and more"),
            (Converted{false, "okA then ", 11, 0}));
  std::string long_input(300000, 'a');
  long_input += "%4";
  const Converted converted = Convert(Operation::kDecode, long_input, {131072, 131072});
  EXPECT_EQ(converted.bytes, std::string(300000, 'a'));
  EXPECT_EQ(converted.bad_escape_at, 300000U);
}

// --lenient: a "%" without two hex digits stays as it stands, as Python's
// urllib.parse.unquote_to_bytes and Perl's uri_unescape leave it, and is
// counted.
struct LenientCase {
  std::string input;
  std::string decoded;
  std::uint64_t kept;
};

const LenientCase kLenient[] = {
    {"%zz", "%zz", 1},
    {"%", "%", 1},
    {"a%", "a%", 1},
    {"ok%4", "ok%4", 1},
    {"%4g", "%4g", 1},
    {"%%41", "%A", 1},
    {"%%%", "%%%", 3},
    {"%C3%zz%A9", "\xC3%zz\xA9", 1},
    {"100% sure%21", "100% sure!", 1},
    {"%41%42", "AB", 0},
};

TEST(CommandLineLenient, KeepsMalformedEscapesAsTheyStand) {
  for (const LenientCase& c : kLenient) {
    for (std::size_t at = 0; at <= c.input.size(); ++at) {
      EXPECT_EQ(Convert(Operation::kDecode, c.input, {at}, ByteDecoder::Malformed::kKept),
                (Converted{true, c.decoded, 0, c.kept}))
          << c.input << " cut at " << at;
    }
  }
}

TEST(CommandLine, AnyBytesEncodeAndDecodeBackToThemselves) {
  std::string bytes;
  for (int i = 0; i < 3 * 256; ++i) bytes += static_cast<char>(i * 7);
  for (const Operation encode : {Operation::kEncodeUrl, Operation::kEncodeString}) {
    const Converted encoded = Convert(encode, bytes, {100, 1, 2, 300});
    const Converted decoded = Convert(Operation::kDecode, encoded.bytes, {5, 7, 11});
    ASSERT_TRUE(decoded.ok);
    // The URL type's prefix comes back, and the String type's spaces as "+".
    std::string expected = encode == Operation::kEncodeUrl ? "http://" + bytes : bytes;
    if (encode == Operation::kEncodeString)
      std::replace(expected.begin(), expected.end(), ' ', '+');
    EXPECT_EQ(decoded.bytes, expected);
  }
}

}  // namespace
}  // namespace corvuna::cli
