// The codec's hot loops, in one implementation per instruction set, chosen
// once at run time. Every kernel gives the same results as the scalar one.
// Kernels are pure functions: they throw nothing and say what happened.
#pragma once

#include <cstddef>
#include <span>

#include "codec/kernels/Tables.h"

namespace corvuna::kernels {

// How many input units of each kind a text's encoding escapes. Each unit
// gives at least one output unit; each kind adds its weight to that.
struct TextCounts {
  static constexpr std::size_t kAsciiEscapeWeight = 2;  // "%XX" for one unit
  static constexpr std::size_t kTwoByteWeight = 5;      // six units for one
  static constexpr std::size_t kThreeByteWeight = 8;    // nine units for one
  static constexpr std::size_t kPairWeight = 10;        // twelve units for two

  std::size_t ascii_escapes = 0;
  std::size_t two_byte = 0;
  std::size_t three_byte = 0;  // lone surrogates included: they become U+FFFD
  std::size_t pairs = 0;

  bool operator==(const TextCounts&) const = default;
};

// kCutShort: the input ends inside an escape that may go on in the next
// block ("%" or "%4" at the end); only a block that is not the last says so.
enum class DecodeStatus { kDecoded, kBadEscape, kCutShort };

struct DecodeResult {
  DecodeStatus status = DecodeStatus::kDecoded;
  // All of the input; with kBadEscape the position of the first "%" that
  // is not followed by two hex digits; with kCutShort that of the "%" whose
  // escape the block cuts short.
  std::size_t read = 0;
  // What was written; for bytes also when the decoding stopped early.
  std::size_t written = 0;
};

// What every kernel keeps to: it writes nothing at or past the end of the
// output it is given, whatever its vectors' widths. An encoder is given
// exactly the room its encoding takes; the text decoder writes its decoding
// and nothing after it; the byte decoder is given the end of its output.
// Where the output ends, the last block is stored masked or finished a unit
// at a time; no caller needs room to spare.
struct Kernel {
  const char* name;
  TextCounts (*count_text)(const char16_t* text, std::size_t size, SpaceAs space);
  // Writes the encoding, whose exact length the counts give; returns its end.
  char16_t* (*encode_text)(const char16_t* text, std::size_t size, SpaceAs space, char16_t* out);
  // The number of escaped bytes.
  std::size_t (*count_bytes)(const unsigned char* bytes, std::size_t size, SpaceAs space);
  char16_t* (*encode_bytes)(const unsigned char* bytes, std::size_t size, SpaceAs space,
                            char16_t* out);
  // Writes the decoding (never longer than the text); on a bad escape, at
  // most the decoding of the text before it.
  DecodeResult (*decode_text)(const char16_t* text, std::size_t size, char16_t* out);
  // Bytes to bytes, for streams: the escapes as ASCII, exactly, returning
  // the end; and the bytes that escapes stand for, unchecked as UTF-8, into
  // out up to out_end, which leaves room for them (size bytes always do). A
  // block that is not the last may end inside an escape (kCutShort).
  char* (*encode_to_bytes)(const unsigned char* bytes, std::size_t size, SpaceAs space, char* out);
  DecodeResult (*decode_bytes)(const unsigned char* bytes, std::size_t size, bool last,
                               unsigned char* out, const unsigned char* out_end);
  // The number of escapes in bytes when every "%" begins the escape of a
  // byte below 0x80, so that their decoding is one unit a byte (of a text
  // one byte a unit, as well); else kNotAsciiEscapes.
  std::size_t (*count_ascii_escapes)(const unsigned char* bytes, std::size_t size);
  // The UTF-16 of bytes, each maximal ill-formed part one U+FFFD; writes
  // exactly that (never more units than bytes) and returns its end.
  char16_t* (*utf8_to_utf16)(const unsigned char* bytes, std::size_t size, char16_t* out);
  // The UTF-8 of text, each lone surrogate EF BF BD (U+FFFD); writes
  // exactly that (never more than three bytes a unit) and returns its end.
  char* (*utf16_to_utf8)(const char16_t* text, std::size_t size, char* out);
  // Text of one byte a unit (Latin-1) and UTF-16, the one into the other:
  // every unit widened, and the units before the first that is not below
  // U+0100 (all of them when none is) narrowed, returning how many.
  void (*widen)(const unsigned char* latin1, std::size_t size, char16_t* out);
  std::size_t (*narrow)(const char16_t* text, std::size_t size, unsigned char* out);
};

inline constexpr std::size_t kNotAsciiEscapes = static_cast<std::size_t>(-1);

extern const Kernel kScalar;
#if defined(__x86_64__) || defined(_M_X64)
extern const Kernel kSse2;
extern const Kernel kAvx2;
extern const Kernel kAvx512;
#endif

// The kernels this processor runs, the scalar one first.
std::span<const Kernel* const> Supported();

// The kernel in use: the fastest supported one, unless the environment
// variable CORVUNA_KERNEL names another ("scalar", "sse2", "avx2", "avx512").
const Kernel& Active();

// Makes every later call use kernel; for tests and benchmarks.
void Use(const Kernel& kernel);

}  // namespace corvuna::kernels
