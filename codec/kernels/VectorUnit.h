// What the kernels' loops (Loops.inl) need of an instruction set's vector
// unit. Each kernel's description is checked against it where the loops are
// compiled for it.
//
// For UTF-16: kUnits code units make a UnitVector; Load and Store move them.
// Masks over units carry two bits a unit (so a unit's index is a bit index
// over two), and kAllUnits marks every unit: Unreserved, Ascii, PlainUnits
// (neither "%" nor a surrogate). Classify gives the kinds that counting
// needs (UnitKinds: ascii_escape, below U+0080 and escaped; two_byte, U+0080
// to U+07FF; beyond_two, U+0800 and above, surrogates among them;
// high_surrogate, D800 to DBFF; low_surrogate, DC00 to DFFF), each as lanes
// of all ones where it holds, and PairHighs the high surrogates that a low
// one follows in the vector; Mask gives such lanes as a mask, and
// CountUnits adds one to each lane of counts where lanes hold. Utf8Units
// writes a vector's UTF-8 (or gives nullptr where it cannot), and may write
// kUtf8Slack bytes past it.
//
// Latin1 marks the units below U+0100, and StoreNarrowed stores the low
// bytes of a vector's units, kUnits bytes.
//
// For bytes: kBytes make a ByteVector, LoadBytes loads them, StoreBytes
// stores them as they are and StoreWidened as units, and masks with a bit a
// byte (kAllBytes for every byte) tell CopyableBytes, EscapedBytes,
// PercentBytes, OctalDigitBytes ("0" to "7") and HexDigitBytes; EscapeBytes
// escapes the kBytesEscaped bytes from a block on (a block at least), given
// where the block is and the mask of its bytes that change, and may read
// kByteSlack bytes past them and write as many past its output; EscapeIntoUnits escapes
// kEscapedBytes bytes into units, and may write kEscapeSlack units past them; CopyUnreserved copies
// whole vectors of unreserved bytes while there are any, and says how many. CountBits counts the
// bits of a mask of bytes.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "codec/kernels/Tables.h"

namespace corvuna::kernels {

template <typename Simd>
concept VectorUnit = requires(const char16_t* units, char16_t* out, const unsigned char* bytes,
                              unsigned char* latin1_out, char* bytes_out,
                              typename Simd::UnitVector v, typename Simd::ByteVector b,
                              SpaceAs space, const ByteEscapes& escapes,
                              const ByteEscapes8& escapes8, std::uint32_t mask) {
  { Simd::kUnits } -> std::convertible_to<std::size_t>;
  { Simd::kAllUnits } -> std::convertible_to<std::uint32_t>;
  { Simd::kBytes } -> std::convertible_to<std::size_t>;
  { Simd::kAllBytes } -> std::convertible_to<std::uint32_t>;
  { Simd::kEscapedBytes } -> std::convertible_to<std::size_t>;
  { Simd::kEscapeSlack } -> std::convertible_to<std::size_t>;
  { Simd::Load(units) } -> std::same_as<typename Simd::UnitVector>;
  Simd::Store(out, v);
  { Simd::Unreserved(v) } -> std::same_as<std::uint32_t>;
  { Simd::Ascii(v) } -> std::same_as<std::uint32_t>;
  { Simd::PlainUnits(v) } -> std::same_as<std::uint32_t>;
  { Simd::Latin1(v) } -> std::same_as<std::uint32_t>;
  Simd::StoreNarrowed(latin1_out, v);
  { Simd::Classify(v, space) } -> std::same_as<typename Simd::UnitKinds>;
  { Simd::PairHighs(Simd::Classify(v, space)) } -> std::same_as<typename Simd::UnitVector>;
  { Simd::Mask(v) } -> std::same_as<std::uint32_t>;
  { Simd::CountUnits(v, v) } -> std::same_as<typename Simd::UnitVector>;
  { Simd::EscapeIntoUnits(bytes, space, escapes, out) } -> std::same_as<char16_t*>;
  { Simd::kUtf8Slack } -> std::convertible_to<std::size_t>;
  { Simd::Utf8Units(v, bytes_out) } -> std::same_as<char*>;
  { Simd::LoadBytes(bytes) } -> std::same_as<typename Simd::ByteVector>;
  Simd::StoreWidened(out, b);
  { Simd::CopyableBytes(b) } -> std::same_as<std::uint32_t>;
  { Simd::EscapedBytes(b, space) } -> std::same_as<std::uint32_t>;
  { Simd::PercentBytes(b) } -> std::same_as<std::uint32_t>;
  { Simd::OctalDigitBytes(b) } -> std::same_as<std::uint32_t>;
  { Simd::HexDigitBytes(b) } -> std::same_as<std::uint32_t>;
  Simd::StoreBytes(bytes_out, b);
  { Simd::kBytesEscaped } -> std::convertible_to<std::size_t>;
  { Simd::kByteSlack } -> std::convertible_to<std::size_t>;
  { Simd::CountBits(mask) } -> std::same_as<std::size_t>;
  { Simd::CopyUnreserved(bytes, std::size_t{}, bytes_out) } -> std::same_as<std::size_t>;
  { Simd::EscapeBytes(bytes, b, mask, space, escapes8, bytes_out) } -> std::same_as<char*>;
};

// What decoding a block of escapes did: read is 0 when the block was left
// alone (an escape in it is malformed, or, for units, a unit is not ASCII).
struct EscapeBlock {
  std::size_t read;     // input taken: the block, less an escape its end cuts
  std::size_t written;  // bytes
  bool ascii;           // every byte written is below 0x80
};

struct Utf8Run {
  bool well_formed;     // else nothing was read or written
  std::size_t read;     // bytes
  std::size_t written;  // units
};

// A vector unit that also decodes escapes a block at a time:
// DecodeEscapeRuns decodes bytes from bytes[i] while its blocks can, and
// leaves i and the output where it stopped, outside any escape; it writes
// nothing past the output's end.
template <typename Simd>
concept EscapeBlockDecoder = VectorUnit<Simd> &&
    requires(const unsigned char* bytes, unsigned char*& bytes_out, std::size_t size,
             std::size_t& offset) {
  Simd::DecodeEscapeRuns(bytes, size, offset, bytes_out, bytes);
};

// One that also decodes units and reads UTF-8 a block at a time, in
// registers. DecodeEscapes takes kEscapeBlock units and leaves their bytes
// in a ByteBlock; of a ByteBlock's bytes, WidenBlock writes the first size
// as units, and nothing past them, BytesFrom drops the first few and Append
// puts some after others; ReadUtf8 writes the UTF-16 of the first size, up
// to a sequence that size cuts, when they are well formed, and exactly
// that; StoreBlock writes all kEscapeBlock, and LoadBlock reads as many.
template <typename Simd>
concept Utf8BlockReader = EscapeBlockDecoder<Simd> &&
    requires(const unsigned char* bytes, unsigned char* bytes_out, const char16_t* units,
             char16_t* out, typename Simd::ByteBlock& block, std::size_t size) {
  { Simd::kEscapeBlock } -> std::convertible_to<std::size_t>;
  { Simd::DecodeEscapes(units, block) } -> std::same_as<EscapeBlock>;
  Simd::WidenBlock(block, size, out);
  { Simd::BytesFrom(block, size) } -> std::same_as<typename Simd::ByteBlock>;
  { Simd::Append(block, size, block) } -> std::same_as<typename Simd::ByteBlock>;
  { Simd::ReadUtf8(block, size, out) } -> std::same_as<Utf8Run>;
  Simd::StoreBlock(bytes_out, block);
  { Simd::LoadBlock(bytes) } -> std::same_as<typename Simd::ByteBlock>;
};

// A vector unit may also read UTF-8 in blocks from memory: ReadUtf8Runs(
// bytes, size, i, out) reads whole well-formed sequences from bytes[i] into
// out while its blocks can, leaving i and out after the last, and says
// whether it stopped before a block it could not read (rather than for the
// end); it writes nothing past the UTF-16 of bytes[0, size).

}  // namespace corvuna::kernels
