// A text in runs, cut where the input says, encodes and decodes exactly as
// the same text joined: the same units, or a bad escape at the same place.
// (Texts long enough to be worked on in two halves at once are too slow for
// a fuzzer; the unit tests build them from the tables' cases.)
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "Decoding.h"
#include "FuzzText.h"
#include "codec/UURIEncode.h"

namespace {

using corvuna::TextRuns;

// Runs that end at each cut, the cuts spread over the text by the seeds.
std::vector<std::u16string_view> CutAt(std::u16string_view text,
                                       std::span<const std::uint8_t> seeds) {
  std::vector<std::u16string_view> runs;
  std::size_t from = 0;
  for (const std::uint8_t seed : seeds) {
    const std::size_t cut = from + (text.size() - from) * seed / 512;
    runs.push_back(text.substr(from, cut - from));
    from = cut;
  }
  runs.push_back(text.substr(from));
  return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvuna;
  // The first bytes say where to cut, the rest is the text.
  if (size == 0) return 0;
  const std::size_t cut_count = data[0] % 8;
  if (size < 1 + cut_count) return 0;
  const std::span<const std::uint8_t> seeds(data + 1, cut_count);
  const std::u16string text = FuzzText(data + 1 + cut_count, size - 1 - cut_count);
  const std::vector<std::u16string_view> runs = CutAt(text, seeds);
  FUZZ_CHECK(URIEncode(TextRuns(runs)) == URIEncode(text));
  FUZZ_CHECK(FormEncode(TextRuns(runs)) == FormEncode(text));
  FUZZ_CHECK(DecodeOf(TextRuns(runs)) == DecodeOf(std::u16string_view(text)));
  return 0;
}
