// The codec's hot loops, in one implementation per instruction set, chosen
// once at run time. Every kernel gives the same results as the scalar one.
#pragma once

#include <cstddef>
#include <span>

namespace corvuna::kernels {

// What a text's encoding adds to one output unit per input unit, by kind.
struct TextCounts {
  std::size_t ascii_escapes = 0;  // +2 each: "%XX" for one unit
  std::size_t two_byte = 0;       // +5 each: six units for one
  std::size_t three_byte = 0;     // +8 each: nine units for one, lone surrogates included
  std::size_t pairs = 0;          // +10 each: twelve units for two
};

struct Kernel {
  const char* name;
  TextCounts (*count_text)(const char16_t* text, std::size_t size, bool form);
  // Writes the encoding, whose exact length the counts give; returns its end.
  char16_t* (*encode_text)(const char16_t* text, std::size_t size, bool form, char16_t* out);
  // The number of escaped bytes.
  std::size_t (*count_bytes)(const unsigned char* bytes, std::size_t size, bool form);
  char16_t* (*encode_bytes)(const unsigned char* bytes, std::size_t size, bool form, char16_t* out);
  // Writes the decoded text into room for size units and returns its end;
  // throws EConvertError on a malformed escape.
  char16_t* (*decode_text)(const char16_t* text, std::size_t size, char16_t* out);
};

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
