// Every kernel this processor runs gives exactly what the scalar one gives,
// at every length around the vector widths and with a bad escape anywhere.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "codec/Exception.h"
#include "codec/kernels/Kernels.h"

namespace corvuna::kernels {
namespace {

std::u16string Encode(const Kernel& kernel, std::u16string_view text, bool form) {
  // Room for the longest encoding, twelve units a unit.
  std::u16string out(text.size() * 12, u'\0');
  out.resize(static_cast<std::size_t>(
      kernel.encode_text(text.data(), text.size(), form, out.data()) - out.data()));
  return out;
}

std::u16string EncodeBytes(const Kernel& kernel, std::u16string_view text, bool form) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i]);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string out(bytes.size() * 3, u'\0');
  out.resize(static_cast<std::size_t>(kernel.encode_bytes(data, bytes.size(), form, out.data()) -
                                      out.data()));
  EXPECT_EQ(out.size(), bytes.size() + 2 * kernel.count_bytes(data, bytes.size(), form));
  return out;
}

std::optional<std::u16string> Decode(const Kernel& kernel, std::u16string_view text) {
  std::u16string out(text.size(), u'\0');
  try {
    out.resize(static_cast<std::size_t>(kernel.decode_text(text.data(), text.size(), out.data()) -
                                        out.data()));
  } catch (const EConvertError&) {
    return std::nullopt;
  }
  return out;
}

std::size_t Length(const TextCounts& counts, std::size_t size) {
  return size + 2 * counts.ascii_escapes + 5 * counts.two_byte + 8 * counts.three_byte +
         10 * counts.pairs;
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
      for (const bool form : {false, true}) {
        const std::u16string expected = Encode(kScalar, text, form);
        ASSERT_EQ(Encode(kernel, text, form), expected) << size << " form " << form;
        ASSERT_EQ(Length(kernel.count_text(text.data(), size, form), size), expected.size());
        ASSERT_EQ(EncodeBytes(kernel, text, form), EncodeBytes(kScalar, text, form));
      }
      ASSERT_EQ(Decode(kernel, text), Decode(kScalar, text)) << size;
      // Decoding an encoding goes through every escape path.
      const std::u16string encoded = Encode(kScalar, text, false);
      ASSERT_EQ(Decode(kernel, encoded), Decode(kScalar, encoded)) << size;
    }
  }
}

TEST_P(KernelTest, LongTextsMatch) {
  const Kernel& kernel = *GetParam();
  std::mt19937 random(99);
  for (int round = 0; round < 20; ++round) {
    const std::u16string text = RandomText(random, 1 + random() % 4096, round % 3);
    ASSERT_EQ(Encode(kernel, text, round % 2 == 0), Encode(kScalar, text, round % 2 == 0));
    const std::u16string encoded = Encode(kScalar, text, false);
    ASSERT_EQ(Decode(kernel, encoded), Decode(kScalar, encoded));
  }
}

TEST_P(KernelTest, ABadEscapeAnywhereFails) {
  const Kernel& kernel = *GetParam();
  const std::u16string plain(100, u'x');  // not a hex digit
  for (const std::u16string_view bad : {u"%", u"%4", u"%zz", u"%\u00E9A"}) {
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      std::u16string text = plain;
      text.insert(at, bad);
      ASSERT_EQ(Decode(kernel, text), std::nullopt) << "at " << at;
    }
  }
}

std::string KernelName(const testing::TestParamInfo<const Kernel*>& info) {
  return info.param->name;
}

INSTANTIATE_TEST_SUITE_P(Supported, KernelTest, testing::ValuesIn(Supported()), KernelName);

}  // namespace
}  // namespace corvuna::kernels
