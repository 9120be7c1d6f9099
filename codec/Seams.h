// Where the codec cuts a long text to work on it in pieces: two halves at
// once on two cores, chunks decoded in cache, parts a long decoding is held
// in, blocks copied while nothing needs escaping. The pieces' results, one after another, are the
// whole text's, wherever the seams fall; tests move them so that a short text puts one at every
// place that matters.
#pragma once

#include <cstddef>

namespace corvuna {

// The most units of a long text decoded at a time.
inline constexpr std::size_t kMaxDecodeChunk = 8192;

// A long decoding is held in parts of this many units, each in one byte a
// unit unless it holds a unit above U+00FF (MixedText).
inline constexpr std::size_t kDecodedPart = std::size_t{1} << 22;

struct Seams {
  // From this length on, a text is worked on in two halves at once: a
  // fraction of a millisecond to start a thread, against a few
  // milliseconds of work that a second core halves.
  std::size_t two_halves_from = std::size_t{1} << 20;
  // Where the second half begins (at the last clean cut before it); 0 for
  // the middle.
  std::size_t second_half_at = 0;
  // Units of a long text decoded at a time into scratch memory: few enough
  // that it stays in cache. From 8 to kMaxDecodeChunk.
  std::size_t decode_chunk = kMaxDecodeChunk;
  // Units in each part of a long decoding (at least 1).
  std::size_t decoded_part = kDecodedPart;
  // Units counted and copied at a time while nothing needs escaping: few
  // enough that the copy reads them from cache.
  std::size_t copy_block = 4096;
};

const Seams& CurrentSeams() noexcept;

// For tests: later calls cut where seams say, until they are placed again.
// Not while a call runs.
void PlaceSeams(const Seams& seams) noexcept;

}  // namespace corvuna
