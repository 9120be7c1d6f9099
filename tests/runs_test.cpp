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
#include "codec/Seams.h"
#include "codec/TextParts.h"
#include "codec/UURIEncode.h"
#include "codec/Utf8.h"
#include "codec/kernels/Kernels.h"
#include "failure/Exception.h"

namespace corvuna {
namespace {

std::vector<std::u16string_view> CutAt(std::u16string_view text,
                                       const std::vector<std::size_t>& cuts) {
  std::vector<std::u16string_view> runs;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    cut = std::min(cut, text.size());
    runs.push_back(text.substr(from, cut - from));
    from = cut;
  }
  runs.push_back(text.substr(from));
  return runs;
}

void ExpectTheSameAsJoined(std::u16string_view text, const std::vector<std::size_t>& cuts) {
  const std::vector<std::u16string_view> runs = CutAt(text, cuts);
  std::string where = "cut at";
  for (const std::size_t cut : cuts) where += " " + std::to_string(cut);
  EXPECT_EQ(URIEncode(runs), URIEncode(text)) << where;
  EXPECT_EQ(FormEncode(runs), FormEncode(text)) << where;
  EXPECT_EQ(DecodeOf(runs), DecodeOf(text)) << where;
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

// A long text in runs is read where it lies: only a few units around each
// cut between runs are copied.
TEST(TextRuns, CopiesOnlyAroundTheCuts) {
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"caf\u00E9 %E6%97%A5%F0%9F%98%80 \U0001F600 ";
  for (const CutTest test : {EncodingCutsCleanly, DecodingCutsCleanly}) {
    for (std::size_t first = 1000; first < 1040; ++first) {
      const std::vector<std::u16string_view> runs = CutAt(text, {first, first + 5000});
      const TextParts parts(runs, test);
      std::size_t in_runs = 0;
      for (const TextPart& part : parts.Parts()) {
        const bool in_a_run = std::any_of(runs.begin(), runs.end(), [&](std::u16string_view run) {
          return part.units.data() >= run.data() && part.units.data() < run.data() + run.size();
        });
        if (in_a_run) {
          in_runs += part.units.size();
        } else {
          EXPECT_LE(part.units.size(), 32U) << "a copied part at " << part.at;
        }
      }
      EXPECT_EQ(parts.Size(), text.size());
      EXPECT_GE(in_runs, text.size() - 64);
    }
  }
}

// Long enough to be worked on in two halves at once: the table's cases one
// after another (an "x" between them, so that no two of them run into each
// other), whose results are the cases' results one after another.
TEST(TextRuns, ALongTextGivesWhatItsCasesGiveOneAfterAnother) {
  std::u16string text, uri, form, encoded, decoded;
  std::mt19937 random(3);
  while (text.size() < (std::size_t{3} << 20)) {
    const EncodeCase& e = kEncodeCases[random() % std::size(kEncodeCases)];
    text += e.text + u"x";
    uri += e.uri + u"x";
    form += e.form + u"x";
    const DecodeCase& d = kDecodeCases[random() % std::size(kDecodeCases)];
    encoded += d.encoded + u"x";
    decoded += d.text + u"x";
  }
  for (const std::vector<std::size_t>& cuts :
       {std::vector<std::size_t>{}, {1}, {text.size() / 2 - 1}, {1000, 2000000, 2000001}}) {
    EXPECT_EQ(URIEncode(CutAt(text, cuts)), uri);
    EXPECT_EQ(FormEncode(CutAt(text, cuts)), form);
    EXPECT_EQ(DecodeOf(CutAt(encoded, cuts)), (Decoded{decoded, std::nullopt}));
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
      EXPECT_EQ(DecodeOf(CutAt(broken, cuts)).error, bad.front());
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
        for (const std::vector<std::size_t>& cuts :
             {std::vector<std::size_t>{}, {at + count}, {1000, at + 3 * count + 1}}) {
          EXPECT_EQ(DecodeOf(CutAt(long_text, cuts)), DecodeOf(std::u16string_view(long_text)))
              << count << " escapes at " << at << (broken ? ", the last one bad" : "");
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
  std::u16string uri, form;
  Decoded decoded;
  bool operator==(const Results&) const = default;
};

Results ResultsOf(TextRuns runs) { return {URIEncode(runs), FormEncode(runs), DecodeOf(runs)}; }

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
// the halves, the measured chunks and the copied blocks cut at every place
// of a short text, as a long text cuts them; the runs themselves cut there
// too, a pair among them split in two.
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
                                      .measure_chunk = chunk,
                                      .copy_block = 2 + at % 7});
        const std::string where = std::string(kernel->name) + ", seams at " + std::to_string(at) +
                                  ", chunk " + std::to_string(chunk) +
                                  (&text == &bad ? ", a bad escape" : "");
        EXPECT_EQ(ResultsOf(std::u16string_view(text)), expected) << where;
        EXPECT_EQ(ResultsOf(CutAt(text, {at})), expected) << where;
        EXPECT_EQ(ResultsOf(CutAt(text, {at - 1, at + 1})), expected) << where;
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
        const std::string where = std::string(name) + ", " + kernel->name;
        EXPECT_EQ(DecodeOf(CutAt(encoded, cuts)), (Decoded{text, std::nullopt})) << where;
        EXPECT_EQ(URIEncode(CutAt(text, cuts)), encoded) << where;
        EXPECT_EQ(FormEncode(CutAt(text, cuts)), form) << where;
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
    const std::vector<std::u16string_view> runs = {text};
    EXPECT_EQ(ResultsOf(TextRuns(runs)), ResultsOf(text)) << end;
  }
}

}  // namespace
}  // namespace corvuna
