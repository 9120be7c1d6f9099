#include "codec/TextParts.h"

#include "codec/Seams.h"
#include "codec/kernels/Tables.h"
#include "codec/kernels/Utf8Codec.h"

namespace corvuna {
namespace {

// The units a cut test reads on either side of the cut.
constexpr std::size_t kMargin = 2;

using kernels::IsHighSurrogate;
using kernels::IsLowSurrogate;

int HexValue(char16_t unit) { return unit < 0x80 ? kernels::kHexValue[unit] : -1; }

// Where the run may be cut, the last such place, or 0 when nowhere.
std::size_t LastCut(TextRun run, CutTest cuts_cleanly) {
  if (run.size() <= 2 * kMargin) return 0;
  for (std::size_t at = run.size() - kMargin - 1; at >= kMargin; --at) {
    if (cuts_cleanly(run, at)) return at;
  }
  return 0;
}

// The first such place, or 0 when nowhere.
std::size_t FirstCut(TextRun run, CutTest cuts_cleanly) {
  if (run.size() <= 2 * kMargin) return 0;
  for (std::size_t at = kMargin; at + kMargin < run.size(); ++at) {
    if (cuts_cleanly(run, at)) return at;
  }
  return 0;
}

}  // namespace

bool EncodingCutsCleanly(TextRun text, std::size_t at) {
  return !(IsHighSurrogate(text[at - 1]) && IsLowSurrogate(text[at]));
}

bool DecodingCutsCleanly(TextRun text, std::size_t at) {
  if (text[at - 1] == u'%' || text[at - 2] == u'%' || IsLowSurrogate(text[at])) return false;
  if (text[at] != u'%') return true;
  const int high = HexValue(text[at + 1]);
  const int low = HexValue(text[at + 2]);
  if ((high | low) < 0) return false;
  const int byte = high * 16 + low;
  return byte < 0x80 || byte >= 0xC0;
}

TextParts::TextParts(std::span<const TextRun> runs, CutTest cuts_cleanly)
    : cuts_cleanly_(cuts_cleanly) {
  // The units since the last cut, when they span runs.
  std::u16string pending;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    TextRun run = runs[i];
    if (run.empty()) continue;
    if (!pending.empty()) {
      const std::size_t cut = FirstCut(run, cuts_cleanly);
      if (cut == 0) {
        run.AppendTo(pending);
        continue;
      }
      run.substr(0, cut).AppendTo(pending);
      AddJoined(std::move(pending));
      pending.clear();
      run = run.substr(cut);
    }
    // The run starts where the text may be cut.
    const bool last = i + 1 == runs.size();
    const std::size_t cut = last ? run.size() : LastCut(run, cuts_cleanly);
    Add(run.substr(0, cut));
    run.substr(cut).AppendTo(pending);
  }
  if (!pending.empty()) AddJoined(std::move(pending));
}

std::size_t TextParts::CutNear(std::size_t position) {
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const TextPart part = parts_[i];
    if (position >= part.at + part.units.size()) continue;
    if (position <= part.at) return i;
    // The last place before position where the part may be cut, looked for
    // over a stretch that holds one in any text but a made-up one.
    constexpr std::size_t kSearch = 4096;
    const std::size_t offset = position - part.at;
    const std::size_t cut =
        LastCut(part.units.substr(0, std::min(offset + kMargin + 1, part.units.size()))
                    .substr(offset > kSearch ? offset - kSearch : 0),
                cuts_cleanly_);
    if (cut == 0) return i;
    const std::size_t at = (offset > kSearch ? offset - kSearch : 0) + cut;
    parts_[i].units = part.units.substr(0, at);
    parts_.insert(parts_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  {part.units.substr(at), part.at + at});
    return i + 1;
  }
  return parts_.size();
}

void TextParts::Add(TextRun units) {
  if (units.empty()) return;
  parts_.push_back({units, size_});
  size_ += units.size();
}

void TextParts::AddJoined(std::u16string&& units) {
  Add(std::u16string_view(joined_.emplace_back(std::move(units))));
}

bool InTwoHalves(const TextParts& text) { return text.Size() >= CurrentSeams().two_halves_from; }

std::size_t SplitInTwo(TextParts& text) {
  if (!InTwoHalves(text)) return text.Parts().size();
  const std::size_t second_half_at = CurrentSeams().second_half_at;
  return text.CutNear(second_half_at != 0 ? second_half_at : text.Size() / 2);
}

}  // namespace corvuna
