// Every kernel this processor runs gives exactly what the scalar one gives,
// at every length around the vector widths and with a bad escape anywhere,
// writing into output of exactly the length it takes (KernelRuns.h).
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "KernelRuns.h"
#include "codec/kernels/Kernels.h"
#include "codec/kernels/Utf8Codec.h"

namespace corvuna::kernels {
namespace {

std::string LowBytes(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i]);
  return bytes;
}

// Text drawn from the units that take each path: plain, escaped, spaces,
// "%" with digits, two- and three-byte units, pairs and lone surrogates.
std::u16string RandomText(std::mt19937& random, std::size_t size, int flavour) {
  static const std::u16string kPlain = u"abcXYZ019-._~";
  static const std::u16string kOther = u" +%/?&=\r\n\t\0";
  std::u16string text;
  while (text.size() < size) {
    const auto pick = random() % 100;
    if (flavour == 0 || pick < 60) {
      text += kPlain[random() % kPlain.size()];
    } else if (pick < 75) {
      text += kOther[random() % kOther.size()];
    } else if (pick < 80) {
      text += u"%4a";
    } else if (pick < 86) {
      text += static_cast<char16_t>(0x80 + random() % 0x780);
    } else if (pick < 92) {
      text += static_cast<char16_t>(0x800 + random() % 0xD000);
    } else if (pick < 97) {
      text += static_cast<char16_t>(0xD800 + random() % 0x400);
      text += static_cast<char16_t>(0xDC00 + random() % 0x400);
    } else {
      text += static_cast<char16_t>(0xD800 + random() % 0x800);
    }
  }
  text.resize(size);  // may cut a pair in two, leaving a lone surrogate at the end
  return text;
}

class KernelTest : public testing::TestWithParam<const Kernel*> {};

TEST_P(KernelTest, MatchesTheScalarKernel) {
  const Kernel& kernel = *GetParam();
  std::mt19937 random(1234);
  for (std::size_t size = 0; size < 300; ++size) {
    for (int flavour = 0; flavour < 3; ++flavour) {
      const std::u16string text = RandomText(random, size, flavour);
      for (const SpaceAs space : {SpaceAs::kEscape, SpaceAs::kPlus}) {
        const std::u16string expected = EncodeText(kScalar, text, space);
        ASSERT_EQ(EncodeText(kernel, text, space), expected)
            << size << " plus " << (space == SpaceAs::kPlus);
        ASSERT_EQ(EncodedLength(kernel.count_text(text.data(), size, space), size),
                  expected.size());
        const std::string bytes = LowBytes(text);
        ASSERT_EQ(EncodeBytes(kernel, bytes, space), EncodeBytes(kScalar, bytes, space));
        ASSERT_EQ(EncodeToBytes(kernel, bytes, space),
                  LowBytes(EncodeBytes(kScalar, bytes, space)));
      }
      for (const bool last : {false, true}) {
        const std::string bytes = LowBytes(text);
        ASSERT_EQ(DecodeBytes(kernel, bytes, last), DecodeBytes(kScalar, bytes, last)) << size;
        const std::string encoded = LowBytes(EncodeText(kScalar, text, SpaceAs::kEscape));
        ASSERT_EQ(DecodeBytes(kernel, encoded, last), DecodeBytes(kScalar, encoded, last)) << size;
      }
      ASSERT_EQ(Utf16ToUtf8(kernel, text), Utf16ToUtf8(kScalar, text)) << size;
      ASSERT_EQ(DecodeText(kernel, text), DecodeText(kScalar, text)) << size;
      // Decoding an encoding goes through every escape path.
      const std::u16string encoded = EncodeText(kScalar, text, SpaceAs::kEscape);
      ASSERT_EQ(DecodeText(kernel, encoded), DecodeText(kScalar, encoded)) << size;
    }
  }
}

TEST_P(KernelTest, LongTextsMatch) {
  const Kernel& kernel = *GetParam();
  std::mt19937 random(99);
  for (int round = 0; round < 20; ++round) {
    const std::u16string text = RandomText(random, 1 + random() % 4096, round % 3);
    const SpaceAs space = round % 2 == 0 ? SpaceAs::kPlus : SpaceAs::kEscape;
    ASSERT_EQ(EncodeText(kernel, text, space), EncodeText(kScalar, text, space));
    ASSERT_EQ(Utf16ToUtf8(kernel, text), Utf16ToUtf8(kScalar, text));
    const std::u16string encoded = EncodeText(kScalar, text, SpaceAs::kEscape);
    ASSERT_EQ(DecodeText(kernel, encoded), DecodeText(kScalar, encoded));
  }
}

// Texts are encoded a block of units at a time, never cutting a pair: a
// pair, a lone half and a character of each UTF-8 length at every place
// around the first blocks' ends.
TEST_P(KernelTest, EncodesAcrossBlockEnds) {
  const Kernel& kernel = *GetParam();
  for (std::size_t before = 1000; before < 1050; ++before) {
    for (const std::u16string_view tail :
         {u"\U0001F600\U0001F600 x", u"\xD83D\u00E9\u65E5 ", u"\xDE00\xD83Dz\U0001F680"}) {
      std::u16string text(before, u'a');
      text += tail;
      text += std::u16string(1024, u'\u0436');
      text += tail;
      ASSERT_EQ(EncodeText(kernel, text, SpaceAs::kEscape),
                EncodeText(kScalar, text, SpaceAs::kEscape))
          << before;
      ASSERT_EQ(Utf16ToUtf8(kernel, text), Utf16ToUtf8(kScalar, text)) << before;
    }
  }
}

// Escaped bytes of every kind a UTF-8 reader tells apart: whole sequences
// of each length, leads with the narrower ranges after them (E0, ED, F0, F4),
// continuations alone, leads cut short, bytes that are never UTF-8; among
// ASCII, literal and escaped, and now and then a literal character beyond it.
std::u16string RandomEscapedUtf8(std::mt19937& random, std::size_t size) {
  static const std::vector<std::u16string_view> kTokens = {u"a",
                                                           u"Z",
                                                           u"-",
                                                           u"%41",
                                                           u"%2F",
                                                           u"%C3%A9",
                                                           u"%DF%BF",
                                                           u"%E6%97%A5",
                                                           u"%E0%A0%80",
                                                           u"%ED%9F%BF",
                                                           u"%EF%BF%BD",
                                                           u"%F0%9F%98%80",
                                                           u"%F4%8F%BF%BF",
                                                           u"%E0%9F%BF",
                                                           u"%ED%A0%80",
                                                           u"%F0%8F%BF%BF",
                                                           u"%F4%90%80%80",
                                                           u"%C0%AF",
                                                           u"%C1%BF",
                                                           u"%F5%80%80%80",
                                                           u"%FF",
                                                           u"%80",
                                                           u"%BF",
                                                           u"%C3",
                                                           u"%E6%97",
                                                           u"%F0%9F%98",
                                                           u"%e6%97%a5",
                                                           u"\u00E9",
                                                           u"\u65E5",
                                                           u"\U0001F600"};
  std::u16string text;
  while (text.size() < size) text += kTokens[random() % kTokens.size()];
  text.resize(size);  // may cut an escape, which then fails
  return text;
}

TEST_P(KernelTest, EscapedUtf8OfEveryKindMatches) {
  const Kernel& kernel = *GetParam();
  std::mt19937 random(77);
  for (std::size_t size = 0; size < 400; ++size) {
    for (int round = 0; round < 4; ++round) {
      const std::u16string text = RandomEscapedUtf8(random, size);
      ASSERT_EQ(DecodeText(kernel, text), DecodeText(kScalar, text)) << size;
      const std::string bytes = LowBytes(text);
      ASSERT_EQ(DecodeBytes(kernel, bytes, true), DecodeBytes(kScalar, bytes, true)) << size;
    }
  }
}

// UTF-8 of every kind, whole, cut and ill-formed, read as one byte at a
// time reads it, into output of exactly that length.
TEST_P(KernelTest, ReadsUtf8AsReadingAByteAtATimeDoes) {
  const Kernel& kernel = *GetParam();
  std::mt19937 random(78);
  for (std::size_t size = 0; size < 400; ++size) {
    for (int round = 0; round < 4; ++round) {
      const std::string escaped = LowBytes(RandomEscapedUtf8(random, size));
      std::string bytes = DecodeBytes(kScalar, escaped, true).out;
      if (round == 2) {
        // Well formed throughout, so that blocks read in registers meet
        // sequences of every length cut by their ends.
        static const std::string_view kWhole[] = {"a",
                                                  "\xC3\xA9",
                                                  "\xE6\x97\xA5",
                                                  "\xF0\x9F\x98\x80",
                                                  "\xED\x9F\xBF",
                                                  "\xF4\x8F\xBF\xBF"};
        bytes.clear();
        while (bytes.size() < size) bytes += kWhole[random() % std::size(kWhole)];
      }
      if (round == 3) {
        for (char& byte : bytes) byte = static_cast<char>(random());
      }
      std::u16string expected(bytes.size(), u'\0');
      Utf8Reader reader(expected.data());
      reader.Bytes(BytesOf(bytes), bytes.size());
      expected.resize(static_cast<std::size_t>(reader.Finish() - expected.data()));
      Output<char16_t> out(expected.size());
      ASSERT_EQ(out.Written(kernel.utf8_to_utf16(BytesOf(bytes), bytes.size(), out.data())),
                expected)
          << size << " round " << round;
    }
  }
}

// Texts longer than a decoder's chunks, which end only where the text may
// be cut: escapes of every kind across where a chunk would end, stretches
// with no such place (escapes of continuation bytes only), characters
// beyond ASCII in some chunks, and a bad escape at each place around the
// first chunk's end.
TEST_P(KernelTest, LongTextsDecodeInChunksAsWhole) {
  const Kernel& kernel = *GetParam();
  std::mt19937 random(79);
  std::vector<std::u16string> texts;
  for (int round = 0; round < 6; ++round) texts.push_back(RandomEscapedUtf8(random, 20000));
  std::u16string continuations;
  while (continuations.size() < 20000) continuations += u"%80%BF";
  texts.push_back(u"%E6" + continuations + u"x%E6%97%A5");
  std::u16string ascii_escapes;
  while (ascii_escapes.size() < 12000) ascii_escapes += u"ab%20%C3%A9";
  texts.push_back(ascii_escapes);
  for (const std::u16string& text : texts) {
    ASSERT_EQ(DecodeText(kernel, text), DecodeText(kScalar, text)) << text.size();
  }
  for (std::size_t at = 3960; at < 4120; ++at) {
    std::u16string broken = ascii_escapes;
    broken.insert(at, u"%g");
    ASSERT_EQ(DecodeText(kernel, broken), DecodeText(kScalar, broken)) << at;
  }
}

TEST_P(KernelTest, ABadEscapeAnywhereFailsThere) {
  const Kernel& kernel = *GetParam();
  // Good escapes before the bad one, so that the vector paths meet it too.
  std::u16string plain;
  for (int i = 0; i < 40; ++i) plain += i % 3 == 0 ? u"%41" : u"x";
  for (const std::u16string_view bad : {u"%", u"%4", u"%zz", u"%\u00E9A", u"%%41"}) {
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      const bool inside_escape =
          (at >= 1 && plain[at - 1] == u'%') || (at >= 2 && plain[at - 2] == u'%');
      if (inside_escape) continue;
      std::u16string text = plain;
      text.insert(at, bad);
      const Decoding<std::u16string> decoded = DecodeText(kernel, text);
      ASSERT_EQ(decoded.status, DecodeStatus::kBadEscape) << "at " << at;
      ASSERT_EQ(decoded.read, at) << "at " << at;
      // The same for bytes; where the escape is merely cut by the end, a
      // block that is not the last says so.
      const std::string bytes = LowBytes(text);
      const Decoding<std::string> last = DecodeBytes(kernel, bytes, true);
      ASSERT_EQ(last.status, DecodeStatus::kBadEscape) << "at " << at;
      ASSERT_EQ(last.read, at) << "at " << at;
      const bool cut = at + bad.size() == text.size() && (bad == u"%" || bad == u"%4");
      const Decoding<std::string> more = DecodeBytes(kernel, bytes, false);
      ASSERT_EQ(more.status, cut ? DecodeStatus::kCutShort : DecodeStatus::kBadEscape) << at;
      ASSERT_EQ(more.read, at) << "at " << at;
    }
  }
}

TEST_P(KernelTest, WidensAndNarrowsEveryUnitBelowU0100) {
  const Kernel& kernel = *GetParam();
  std::mt19937 random(5);
  for (std::size_t size = 0; size < 300; ++size) {
    std::string latin1(size, '\0');
    for (char& byte : latin1) byte = static_cast<char>(random());
    std::u16string units;
    for (const char byte : latin1) units += static_cast<char16_t>(static_cast<unsigned char>(byte));
    ASSERT_EQ(Widen(kernel, latin1), units) << size;
    ASSERT_EQ(Narrow(kernel, units), latin1) << size;
  }
}

// A vector of units may be narrowed only whole, and a signed or saturating
// pack turns a unit above U+00FF into a byte: each such unit, in every lane,
// must stop the narrowing at itself.
TEST_P(KernelTest, NarrowingStopsAtTheFirstUnitAboveU00FF) {
  const Kernel& kernel = *GetParam();
  std::mt19937 random(6);
  constexpr std::array<char16_t, 7> kWide = {0x100, 0x1FF, 0x7FFF, 0x8000, 0xD800, 0xFF00, 0xFFFF};
  for (const char16_t wide : kWide) {
    for (std::size_t size = 1; size < 100; ++size) {
      std::u16string units(size, u'\0');
      for (char16_t& unit : units) unit = static_cast<char16_t>(random() % 0x100);
      const std::size_t at = random() % size;
      units[at] = wide;
      if (random() % 2 == 0) units[at + (size - at) / 2] = wide;  // another after it, or itself
      ASSERT_EQ(Narrow(kernel, units), Narrow(kScalar, units)) << size << " at " << at;
      ASSERT_EQ(Narrow(kernel, units).size(), at) << size << " at " << at;
    }
  }
}

// Whether a text's escapes all stand for ASCII, so that its decoding is
// one unit a byte: a "%" anywhere in a block or by a block's end, followed
// by what makes it one or by what does not.
TEST_P(KernelTest, CountsEscapesOnlyWhenAllStandForAscii) {
  const Kernel& kernel = *GetParam();
  struct Case {
    std::string_view escape;
    bool ascii;
  };
  constexpr std::array<Case, 12> kCases = {{{"%41", true},
                                            {"%7f", true},
                                            {"%7F", true},
                                            {"%00", true},
                                            {"%80", false},
                                            {"%C3", false},
                                            {"%8a", false},
                                            {"%4", false},
                                            {"%", false},
                                            {"%4g", false},
                                            {"%%41", false},
                                            {"%g1", false}}};
  const std::string plain(70, 'x');
  for (const Case& test : kCases) {
    // An ordinary escape first, so that the blocks meet one before it too.
    for (std::size_t at = 3; at <= plain.size(); ++at) {
      std::string text = "%2F" + plain.substr(3);
      text.insert(at, test.escape);
      ASSERT_EQ(kernel.count_ascii_escapes(BytesOf(text), text.size()),
                test.ascii ? 2 : kNotAsciiEscapes)
          << test.escape << " at " << at;
    }
  }
  std::mt19937 random(8);
  for (std::size_t size = 0; size < 300; ++size) {
    const std::string encoded =
        LowBytes(EncodeText(kScalar, RandomText(random, size, 2), SpaceAs::kEscape));
    ASSERT_EQ(kernel.count_ascii_escapes(BytesOf(encoded), encoded.size()),
              kScalar.count_ascii_escapes(BytesOf(encoded), encoded.size()))
        << size;
  }
}

std::string KernelName(const testing::TestParamInfo<const Kernel*>& info) {
  return info.param->name;
}

INSTANTIATE_TEST_SUITE_P(Supported, KernelTest, testing::ValuesIn(Supported()), KernelName);

}  // namespace
}  // namespace corvuna::kernels
