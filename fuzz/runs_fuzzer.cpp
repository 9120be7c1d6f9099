// A text in runs of either width, cut where the input says, encodes and
// decodes exactly as the same text joined: the same units, held in one byte
// a unit where they can be, or a bad escape at the same place; for half the
// inputs also with the seams of a long text (two halves at once, chunks
// measured, blocks copied) where the input says.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "Decoding.h"
#include "FuzzText.h"
#include "HeldRuns.h"
#include "codec/Seams.h"
#include "codec/UURIEncode.h"

namespace {

// Cuts spread over a text of size units by the seeds.
std::vector<std::size_t> CutsAt(std::size_t size, std::span<const std::uint8_t> seeds) {
  std::vector<std::size_t> cuts;
  std::size_t from = 0;
  for (const std::uint8_t seed : seeds) {
    from += (size - from) * seed / 512;
    cuts.push_back(from);
  }
  return cuts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvuna;
  // The first bytes say where to cut, in which widths, whether the text is
  // read a byte a unit (so that its runs can be Latin-1) and where the
  // seams go; the rest is the text.
  constexpr std::size_t kSeamBytes = 4;
  if (size < 1 + kSeamBytes) return 0;
  const std::size_t cut_count = data[0] % 8;
  const bool seams = (data[0] & 8) != 0;
  constexpr Widths kWidths[] = {Widths::kUtf16, Widths::kLatin1WhereItCan,
                                Widths::kEveryOtherWhereItCan};
  const Widths widths = kWidths[(data[0] >> 4) % 4 % 3];
  const bool byte_a_unit = (data[0] & 0x40) != 0;
  const std::uint8_t* seam = data + 1;
  if (size < 1 + kSeamBytes + cut_count) return 0;
  const std::span<const std::uint8_t> seeds(data + 1 + kSeamBytes, cut_count);
  const std::size_t text_at = 1 + kSeamBytes + cut_count;
  const std::u16string text = byte_a_unit ? std::u16string(data + text_at, data + size)
                                          : FuzzText(data + text_at, size - text_at);
  const HeldRuns runs(text, CutsAt(text.size(), seeds), widths);
  PlaceSeams(seams ? Seams{.two_halves_from = 1,
                           .second_half_at = 1 + text.size() * seam[0] / 256,
                           .decode_chunk = 8 + seam[1] % 64u,
                           .decoded_part = 1 + seam[3] % 64u,
                           .copy_block = 2 + seam[2] % 64u}
                   : Seams{});
  FUZZ_CHECK(Unpacked(URIEncode(runs)) == URIEncode(text));
  FUZZ_CHECK(Unpacked(FormEncode(runs)) == FormEncode(text));
  FUZZ_CHECK(DecodeOf(TextRuns(runs)) == DecodeOf(std::u16string_view(text)));
  return 0;
}
