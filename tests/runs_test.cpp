// A text in several runs, as a text box holds it, gives what the same text
// joined gives: the codec cuts it only where that changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CodecCases.h"
#include "Decoding.h"
#include "HeldRuns.h"
#include "codec/RunsDecoder.h"
#include "codec/Seams.h"
#include "codec/TextParts.h"
#include "codec/UURIEncode.h"
#include "codec/Utf8.h"
#include "codec/kernels/Kernels.h"
#include "failure/Exception.h"

namespace corvuna {
namespace {

constexpr Widths kAllWidths[] = {Widths::kUtf16, Widths::kLatin1WhereItCan,
                                 Widths::kEveryOtherWhereItCan};

std::string WidthsName(Widths widths) {
  switch (widths) {
    case Widths::kUtf16:
      return "UTF-16 runs";
    case Widths::kLatin1WhereItCan:
      return "Latin-1 runs where they can be";
    case Widths::kEveryOtherWhereItCan:
      return "every other run Latin-1";
  }
  return {};
}

void ExpectTheSameAsJoined(std::u16string_view text, const std::vector<std::size_t>& cuts) {
  std::string where = "cut at";
  for (const std::size_t cut : cuts) where += " " + std::to_string(cut);
  for (const Widths widths : kAllWidths) {
    const HeldRuns runs(text, cuts, widths);
    EXPECT_EQ(Unpacked(URIEncode(runs)), URIEncode(text)) << where << ", " << WidthsName(widths);
    EXPECT_EQ(Unpacked(FormEncode(runs)), FormEncode(text)) << where << ", " << WidthsName(widths);
    EXPECT_EQ(DecodeOf(TextRuns(runs)), DecodeOf(text)) << where << ", " << WidthsName(widths);
  }
}

std::vector<std::u16string> TableTexts() {
  std::vector<std::u16string> texts;
  for (const EncodeCase& c : kEncodeCases) texts.push_back(c.text + c.uri);
  for (const DecodeCase& c : kDecodeCases) texts.push_back(c.encoded + u"ab" + c.encoded);
  for (const std::u16string& malformed : kMalformedEscapes) texts.push_back(u"%C3" + malformed);
  return texts;
}

TEST(TextRuns, EveryCutOfTheTableTextsInThreeRuns) {
  for (const std::u16string& text : TableTexts()) {
    for (std::size_t i = 0; i <= text.size(); ++i) {
      for (std::size_t j = i; j <= text.size(); ++j) ExpectTheSameAsJoined(text, {i, j});
    }
  }
}

// Texts made of what the cuts must not break: escapes of every kind of
// byte, cut escapes, literal surrogates and pairs, in runs of any length.
TEST(TextRuns, RandomTextsInManyRuns) {
  const std::u16string high(1, char16_t{0xD83D});
  const std::u16string low(1, char16_t{0xDE00});
  const std::u16string_view kHigh = high;
  const std::u16string_view kLow = low;
  const std::u16string_view pieces[] = {
      u"%",         u"%4",     u"%41", u"%C3",  u"%A9",         u"%E2%82", u"%AC",
      u"%F0%9F",    u"%98%80", u"%80", u"%FF",  u"%zz",         u"a",      u"+",
      u" ",         u"\u00E9", kHigh,  kLow,    u"\U0001F600",  u"%ED%A0", u"4",
      u"%e2%82%ac", u"xyz%20", u"%%",  u"\r\n", u"%C3%A9%C3%A9"};
  std::mt19937 random(21);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    const std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    std::vector<std::size_t> cuts;
    const std::size_t run_count = random() % 8;
    for (std::size_t i = 0; i < run_count; ++i) cuts.push_back(random() % (text.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    ExpectTheSameAsJoined(text, cuts);
  }
}

// Whether part lies inside run's own units.
bool LiesIn(TextRun part, TextRun run) {
  if (part.IsLatin1() != run.IsLatin1()) return false;
  if (part.IsLatin1()) {
    return part.Latin1Units() >= run.Latin1Units() &&
           part.Latin1Units() < run.Latin1Units() + run.size();
  }
  return part.Utf16().data() >= run.Utf16().data() &&
         part.Utf16().data() < run.Utf16().data() + run.size();
}

// A long text in runs is read where it lies: only a few units around each
// cut between runs are copied.
TEST(TextRuns, CopiesOnlyAroundTheCuts) {
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"caf\u00E9 %E6%97%A5%F0%9F%98%80 \U0001F600 ";
  std::u16string latin1_text;
  for (int i = 0; i < 2000; ++i) latin1_text += u"caf\u00E9 %E6%97%A5%F0%9F%98%80 na\u00EFve ";
  for (const std::u16string& whole : {text, latin1_text}) {
    for (const CutTest test : {EncodingCutsCleanly, DecodingCutsCleanly}) {
      for (std::size_t first = 1000; first < 1040; ++first) {
        const HeldRuns runs(whole, std::vector<std::size_t>{first, first + 5000},
                            Widths::kEveryOtherWhereItCan);
        const TextParts parts(runs, test);
        std::size_t in_runs = 0;
        for (const TextPart& part : parts.Parts()) {
          const bool in_a_run = std::any_of(runs.Runs().begin(), runs.Runs().end(),
                                            [&](TextRun run) { return LiesIn(part.units, run); });
          if (in_a_run) {
            in_runs += part.units.size();
          } else {
            EXPECT_LE(part.units.size(), 32U) << "a copied part at " << part.at;
          }
        }
        EXPECT_EQ(parts.Size(), whole.size());
        EXPECT_GE(in_runs, whole.size() - 64);
      }
    }
  }
}

// A long text of the table's cases one after another (an "x" between them,
// so that no two of them run into each other), whose encodings and
// decodings are the cases' results one after another.
struct LongText {
  std::u16string text, uri, form, encoded, decoded;
};

// Of the cases for which keep is true.
template <typename Keep>
LongText LongTextOf(const Keep& keep) {
  LongText long_text;
  std::mt19937 random(3);
  while (long_text.text.size() < (std::size_t{3} << 20)) {
    const EncodeCase& e = kEncodeCases[random() % std::size(kEncodeCases)];
    const DecodeCase& d = kDecodeCases[random() % std::size(kDecodeCases)];
    if (!keep(e.text) || !keep(d.text)) continue;
    long_text.text += e.text + u"x";
    long_text.uri += e.uri + u"x";
    long_text.form += e.form + u"x";
    long_text.encoded += d.encoded + u"x";
    long_text.decoded += d.text + u"x";
  }
  return long_text;
}

bool IsLatin1(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit <= 0xFF; });
}

// Long enough to be worked on in two halves at once, in runs of either
// width, and decoded to a text of either width.
TEST(TextRuns, ALongTextGivesWhatItsCasesGiveOneAfterAnother) {
  for (const LongText& whole :
       {LongTextOf([](std::u16string_view) { return true; }),
        LongTextOf([](std::u16string_view text) { return IsLatin1(text); })}) {
    const std::size_t size = whole.text.size();
    for (const std::vector<std::size_t>& cuts :
         {std::vector<std::size_t>{}, {1}, {size / 2 - 1}, {1000, 2000000, 2000001}}) {
      for (const Widths widths : kAllWidths) {
        const std::string where = WidthsName(widths) + (IsLatin1(whole.text) ? ", Latin-1" : "");
        EXPECT_EQ(Unpacked(URIEncode(HeldRuns(whole.text, cuts, widths))), whole.uri) << where;
        EXPECT_EQ(Unpacked(FormEncode(HeldRuns(whole.text, cuts, widths))), whole.form) << where;
        EXPECT_EQ(DecodeOf(TextRuns(HeldRuns(whole.encoded, cuts, widths))),
                  (Decoded{whole.decoded, std::nullopt}))
            << where;
      }
    }
  }
}

// A long decoding with a unit above U+00FF here and there holds only the
// parts around them in UTF-16, the rest a byte a unit, and reads as the
// whole decoding: units wide at its start, at its end, on either side of
// where two parts meet, in both halves.
TEST(TextRuns, ALongDecodingHoldsOnlyThePartsAroundWideUnitsInUtf16) {
  const std::u16string good = u"caf%C3%A9 %41+";
  const std::u16string decoded_good = u"caf\u00E9 A+";
  const std::size_t repeats = kDecodedPart * 5 / 2 / decoded_good.size();
  std::u16string text;
  std::u16string decoded;
  for (std::size_t i = 0; i < repeats; ++i) {
    text += good;
    decoded += decoded_good;
  }
  // Where the "c" of the repetition holding decoded unit at is.
  const auto repetition = [&](std::size_t at) { return at / decoded_good.size(); };
  const std::size_t last = repeats - 1;
  for (const std::vector<std::size_t>& wide : {std::vector<std::size_t>{0},
                                               {last},
                                               {repetition(kDecodedPart) - 1},
                                               {repetition(kDecodedPart)},
                                               {repetition(kDecodedPart / 2), last * 99 / 100}}) {
    std::u16string encoded = text;
    std::u16string expected = decoded;
    for (auto k = wide.rbegin(); k != wide.rend(); ++k) {  // from the end: the text grows
      encoded.replace(*k * good.size(), 1, u"%E2%82%AC");  // "c" made a euro sign
      expected.replace(*k * decoded_good.size(), 1, u"\u20AC");
    }
    const std::size_t cuts[] = {text.size() / 3};
    const CompactText result = URIDecode(HeldRuns(encoded, cuts, Widths::kEveryOtherWhereItCan));
    ASSERT_TRUE(std::holds_alternative<MixedText>(result)) << wide.front();
    const std::optional<std::u16string> got = Unpacked(result);
    ASSERT_TRUE(got.has_value()) << "a part in UTF-16 needs none, at " << wide.front();
    const auto differs = std::mismatch(got->begin(), got->end(), expected.begin(), expected.end());
    EXPECT_EQ(differs.first - got->begin(), static_cast<std::ptrdiff_t>(expected.size()))
        << "decoded otherwise, at " << wide.front() << " (of " << got->size() << " units)";
    std::size_t utf16_units = 0;
    for (const auto& part : std::get<MixedText>(result).parts) {
      if (const auto* utf16 = std::get_if<std::u16string>(&part)) utf16_units += utf16->size();
    }
    EXPECT_LE(utf16_units, 2 * kDecodedPart * wide.size()) << wide.front();
  }
}

// One unit above U+00FF anywhere in a decoding of one part, in either
// half, keeps all of it in UTF-16; with none, it is held a byte a unit.
TEST(TextRuns, ADecodingIsHeldInOneByteAUnitUnlessAUnitAnywhereIsWider) {
  const std::u16string good = u"caf%C3%A9 %41+";
  std::u16string text;
  while (text.size() < (std::size_t{3} << 20)) text += good;
  const std::u16string decoded_good = u"caf\u00E9 A+";
  std::u16string decoded;
  for (std::size_t i = 0; i < text.size() / good.size(); ++i) decoded += decoded_good;
  const std::size_t size = text.size();
  const auto at = [&](std::size_t around) { return around / good.size() * good.size(); };
  for (const std::size_t wide :
       {std::size_t{0}, at(size / 2) - good.size(), at(size / 2), at(size - 1), size}) {
    std::u16string encoded = text;
    std::u16string expected = decoded;
    if (wide < size) {
      encoded.replace(wide, 3, u"%E2%82%AC");  // "c" made a euro sign
      expected.replace(wide / good.size() * decoded_good.size(), 3, u"\u20AC");
    }
    for (const Widths widths : kAllWidths) {
      const std::size_t cuts[] = {size / 3};
      const CompactText result = URIDecode(HeldRuns(encoded, cuts, widths));
      EXPECT_EQ(std::holds_alternative<Latin1Text>(result), wide == size) << wide;
      EXPECT_EQ(ToUtf16(result), expected) << wide << " " << WidthsName(widths);
    }
  }
}

// Latin-1 beyond ASCII, two bytes of UTF-8 a unit, in stretches long
// enough that a count of them must carry (thousands in a row).
TEST(TextRuns, LongStretchesOfLatin1BeyondAsciiEncodeAsTheirUtf8) {
  for (const std::size_t size : {7U, 8U, 2039U, 2040U, 2041U, 6149U, 20000U}) {
    for (const char16_t unit : {u'\u00E9', u'\u00FF', u'\u0080'}) {
      const std::u16string text = std::u16string(size, unit) + u"a b" + std::u16string(size, unit);
      for (const Widths widths : kAllWidths) {
        const std::size_t cuts[] = {size / 2, size + 1};
        EXPECT_EQ(Unpacked(URIEncode(HeldRuns(text, cuts, widths))), URIEncode(text)) << size;
        EXPECT_EQ(Unpacked(FormEncode(HeldRuns(text, cuts, widths))), FormEncode(text)) << size;
      }
    }
  }
}

// A long text with few escapes or none, literal Latin-1 beyond ASCII and
// "+" among them: stretches with no escape are their own decoding.
TEST(TextRuns, ALongTextWithFewEscapesDecodesToItself) {
  const std::u16string plain = u"caf\u00E9+na\u00EFve ";
  std::u16string text;
  while (text.size() < (std::size_t{3} << 20)) text += plain;
  const std::size_t size = text.size();
  for (const std::size_t escape : {size, std::size_t{0}, size / 2, size - plain.size()}) {
    std::u16string encoded = text;
    std::u16string expected = text;
    if (escape < size) {
      encoded.replace(escape, 1, u"%E2%82%AC");  // "c" made a euro sign
      expected.replace(escape, 1, u"\u20AC");
    }
    for (const Widths widths : kAllWidths) {
      const std::size_t cuts[] = {size / 3, size / 3 + 1};
      const CompactText result = URIDecode(HeldRuns(encoded, cuts, widths));
      EXPECT_EQ(std::holds_alternative<Latin1Text>(result), escape == size) << escape;
      EXPECT_EQ(ToUtf16(result), expected) << escape << " " << WidthsName(widths);
    }
  }
}

// A long text of literal Latin-1 and escapes of ASCII only decodes once,
// straight into one byte a unit; an escape that is bad or stands for more
// than ASCII anywhere, or a run that is UTF-16, and it decodes the other
// way, to the same result. Runs are cut inside escapes.
TEST(TextRuns, ALongTextOfAsciiEscapesGivesWhatTheJoinedTextGives) {
  const std::u16string good = u"caf\u00E9%20na\u00EFve%2F%7e+";
  std::u16string text;
  while (text.size() < (std::size_t{3} << 20)) text += good;
  const std::size_t size = text.size();
  const auto at = [&](std::size_t around) { return around / good.size() * good.size(); };
  struct Change {
    std::size_t at;
    std::u16string_view escape;  // put in place of "caf"
  };
  const Change changes[] = {{size, u""},
                            {at(size / 4), u"%zz"},
                            {at(size * 3 / 4), u"%C3%A9"},
                            {at(size / 2), u"%80"},
                            {at(size - 1), u"%4"},
                            {0, u"\u20AC"}};
  for (const Change& change : changes) {
    std::u16string encoded = text;
    if (change.at < size) encoded.replace(change.at, 3, change.escape);
    // Inside an escape near a third of the way, and two units on.
    const std::size_t escape = encoded.find(u'%', size / 3);
    for (const std::vector<std::size_t>& cuts :
         {std::vector<std::size_t>{}, {escape + 1}, {escape + 2, escape + 4}}) {
      for (const Widths widths : kAllWidths) {
        EXPECT_EQ(DecodeOf(TextRuns(HeldRuns(encoded, cuts, widths))), DecodeOf(encoded))
            << change.escape.size() << " at " << change.at << ", " << WidthsName(widths);
      }
    }
  }
}

TEST(TextRuns, ALongTextReportsItsFirstBadEscape) {
  const std::u16string good = u"%E6%97%A5 caf%C3%A9 ";
  std::u16string text;
  while (text.size() < (std::size_t{3} << 20)) text += good;
  // At the start of a repetition, where "%zz" takes the place of "%E6".
  const auto at = [&](std::size_t around) { return around / good.size() * good.size(); };
  const std::size_t size = text.size();
  for (const std::vector<std::size_t>& bad :
       {std::vector<std::size_t>{at(size / 4)},
        {at(size * 3 / 4)},
        {at(size / 4), at(size * 3 / 4)},
        {at(size / 2) - good.size(), at(size / 2), at(size / 2) + good.size()},
        {at(size - 1)}}) {
    std::u16string broken = text;
    for (const std::size_t where : bad) broken.replace(where, 3, u"%zz");
    for (const std::vector<std::size_t>& cuts :
         {std::vector<std::size_t>{}, {bad.front() + 1}, {bad.front() + 2, bad.back() + 1}}) {
      for (const Widths widths : kAllWidths) {
        EXPECT_EQ(DecodeOf(TextRuns(HeldRuns(broken, cuts, widths))).error, bad.front())
            << WidthsName(widths);
      }
    }
  }
}

// A long text is measured a few thousand units at a time before it is
// decoded, each stretch ending where decoding cuts cleanly. Escapes of
// bytes that continue a sequence give no such place: a short run of them
// moves a stretch's end back, a long one makes the text decode the other
// way; either gives what the joined text gives, bad escapes included.
TEST(TextRuns, ALongTextWithStretchesThatCannotBeCut) {
  const std::u16string good = u"%E6%97%A5 caf%C3%A9 ";
  std::u16string text;
  while (text.size() < (std::size_t{3} << 20)) text += good;
  const auto continuations = [](std::size_t count) {
    std::u16string run;
    for (std::size_t i = 0; i < count; ++i) run += u"%80";
    return run;
  };
  for (const std::size_t count : {std::size_t{1000}, std::size_t{5000}}) {
    for (const std::size_t where : {std::size_t{100000}, text.size() / 2 + 7, text.size() - 20}) {
      for (const bool broken : {false, true}) {
        const std::size_t at = where / good.size() * good.size();
        std::u16string long_text = text;
        long_text.insert(at, continuations(count));
        if (broken) long_text.replace(at + 3 * count - 3, 3, u"%8z");
        const Decoded expected = DecodeOf(std::u16string_view(long_text));
        for (const std::vector<std::size_t>& cuts :
             {std::vector<std::size_t>{}, {at + count}, {1000, at + 3 * count + 1}}) {
          for (const Widths widths : kAllWidths) {
            EXPECT_EQ(DecodeOf(TextRuns(HeldRuns(long_text, cuts, widths))), expected)
                << count << " escapes at " << at << (broken ? ", the last one bad, " : ", ")
                << WidthsName(widths);
          }
        }
      }
    }
  }
}

// Each kernel in turn, and seams placed by the test, for as long as it lives.
class Placed {
 public:
  Placed(const kernels::Kernel& kernel, const Seams& seams) {
    kernels::Use(kernel);
    PlaceSeams(seams);
  }
  ~Placed() {
    kernels::Use(kernel_);
    PlaceSeams(seams_);
  }
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;

 private:
  const kernels::Kernel& kernel_ = kernels::Active();
  const Seams seams_ = CurrentSeams();
};

struct Results {
  std::optional<std::u16string> uri, form;
  Decoded decoded;
  bool operator==(const Results&) const = default;
};

Results ResultsOf(TextRuns runs) {
  return {Unpacked(URIEncode(runs)), Unpacked(FormEncode(runs)), DecodeOf(runs)};
}

// What a text gives through the entry points for one string.
Results ResultsOf(std::u16string_view text) {
  return {URIEncode(text), FormEncode(text), DecodeOf(text)};
}

// A short text with every kind of place a seam can fall: inside an escape,
// between the escapes of one character of two, three and four bytes, inside
// a literal pair, in stretches of escaped ASCII and of plain text long
// enough for the vector kernels' blocks, at the text's end.
std::u16string TextWithEveryKindOfPlace() {
  std::u16string text = u"ab%41%C3%A9c\U0001F600d%F0%9F%98%80%E2%82%AC \u00E9\u65E5+";
  for (int i = 0; i < 24; ++i) text += u"%2F";
  text += u"%e6%97%a5";
  for (int i = 0; i < 70; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  text += u"%F0%9F%98%80\U0001F600%C3%A9";
  for (int i = 0; i < 24; ++i) text += u"%3A";
  return text;
}

// The runs entry points against the string entry points, each kernel with
// the halves, the decoded chunks, the decoding's parts and the copied blocks
// cut at every place of a short text, as a long text cuts them; the runs
// themselves cut there too, a pair among them split in two.
TEST(TextRuns, SeamsAtEveryPlaceGiveWhatTheWholeTextGives) {
  const std::u16string good = TextWithEveryKindOfPlace();
  std::u16string bad = good;
  bad.replace(bad.size() - 40, 3, u"%4z");
  for (const std::u16string& text : {good, bad}) {
    const Results expected = ResultsOf(std::u16string_view(text));
    for (const kernels::Kernel* kernel : kernels::Supported()) {
      for (std::size_t at = 1; at < text.size(); ++at) {
        const std::size_t chunk = 8 + at % 23;
        const Placed placed(*kernel, {.two_halves_from = 1,
                                      .second_half_at = at,
                                      .decode_chunk = chunk,
                                      .decoded_part = 1 + at % 13,
                                      .copy_block = 2 + at % 7});
        const std::string where = std::string(kernel->name) + ", seams at " + std::to_string(at) +
                                  ", chunk " + std::to_string(chunk) +
                                  (&text == &bad ? ", a bad escape" : "");
        EXPECT_EQ(ResultsOf(std::u16string_view(text)), expected) << where;
        for (const Widths widths : kAllWidths) {
          const std::vector<std::size_t> one_cut = {at}, two_cuts = {at - 1, at + 1};
          EXPECT_EQ(ResultsOf(HeldRuns(text, one_cut, widths)), expected)
              << where << ", " << WidthsName(widths);
          EXPECT_EQ(ResultsOf(HeldRuns(text, two_cuts, widths)), expected)
              << where << ", " << WidthsName(widths);
        }
      }
    }
  }
}

std::u16string Fixture(const char* name) {
  std::ifstream file(std::string(CORVUNA_TEST_DATA) + "/" + name, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_FALSE(bytes.empty()) << name;
  return Utf8ToUtf16(bytes);
}

// Texts of mixed scripts a little over a megabyte, where the halves' seams
// once lost units or wrote past the decoding: encoded, then decoded back
// through the runs, by every kernel, whole and in runs.
TEST(TextRuns, TheSeamFixturesComeBackExactly) {
  for (const char* name : {"seam-1100k.txt", "seam-1600k.txt"}) {
    const std::u16string text = Fixture(name);
    const std::u16string encoded = URIEncode(text);
    const std::u16string form = FormEncode(text);
    for (const kernels::Kernel* kernel : kernels::Supported()) {
      const Placed placed(*kernel, {});
      for (const std::vector<std::size_t>& cuts :
           {std::vector<std::size_t>{}, {encoded.size() / 2 + 1}, {1000, encoded.size() - 64}}) {
        for (const Widths widths : kAllWidths) {
          const std::string where =
              std::string(name) + ", " + kernel->name + ", " + WidthsName(widths);
          EXPECT_EQ(DecodeOf(TextRuns(HeldRuns(encoded, cuts, widths))),
                    (Decoded{text, std::nullopt}))
              << where;
          EXPECT_EQ(Unpacked(URIEncode(HeldRuns(text, cuts, widths))), encoded) << where;
          EXPECT_EQ(Unpacked(FormEncode(HeldRuns(text, cuts, widths))), form) << where;
        }
      }
    }
  }
}

// Around the length from which a text is worked on in two halves: the
// encoding of a fixture, cut to just under, at and over it.
TEST(TextRuns, TextsAroundTheTwoHalvesLength) {
  const std::u16string encoded = URIEncode(Fixture("seam-1100k.txt"));
  const std::size_t two_halves_from = CurrentSeams().two_halves_from;
  for (const std::size_t size : {two_halves_from - 1, two_halves_from, two_halves_from + 1}) {
    // Not inside an escape, which would only make both a bad escape.
    std::size_t end = size;
    while (encoded[end - 1] == u'%' || encoded[end - 2] == u'%') --end;
    const std::u16string_view text = std::u16string_view(encoded).substr(0, end);
    for (const Widths widths : kAllWidths) {
      EXPECT_EQ(ResultsOf(HeldRuns(text, {}, widths)), ResultsOf(text))
          << end << ", " << WidthsName(widths);
    }
  }
}

}  // namespace
}  // namespace corvuna
