// A text in runs, cut where the input says, encodes and decodes exactly as
// the same text joined: the same units, or a bad escape at the same place;
// for half the inputs also with the seams of a long text (two halves at
// once, chunks measured, blocks copied) where the input says.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "Decoding.h"
#include "FuzzText.h"
#include "codec/Seams.h"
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
  // The first bytes say where to cut and where the seams go, the rest is
  // the text.
  constexpr std::size_t kSeamBytes = 3;
  if (size < 1 + kSeamBytes) return 0;
  const std::size_t cut_count = data[0] % 8;
  const bool seams = (data[0] & 8) != 0;
  const std::uint8_t* seam = data + 1;
  if (size < 1 + kSeamBytes + cut_count) return 0;
  const std::span<const std::uint8_t> seeds(data + 1 + kSeamBytes, cut_count);
  const std::size_t text_at = 1 + kSeamBytes + cut_count;
  const std::u16string text = FuzzText(data + text_at, size - text_at);
  const std::vector<std::u16string_view> runs = CutAt(text, seeds);
  PlaceSeams(seams ? Seams{.two_halves_from = 1,
                           .second_half_at = 1 + text.size() * seam[0] / 256,
                           .measure_chunk = 8 + seam[1] % 64u,
                           .copy_block = 2 + seam[2] % 64u}
                   : Seams{});
  FUZZ_CHECK(URIEncode(TextRuns(runs)) == URIEncode(text));
  FUZZ_CHECK(FormEncode(TextRuns(runs)) == FormEncode(text));
  FUZZ_CHECK(DecodeOf(TextRuns(runs)) == DecodeOf(std::u16string_view(text)));
  return 0;
}
