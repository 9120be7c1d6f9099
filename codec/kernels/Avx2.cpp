// The AVX2 kernel: sixteen units a vector.
#include <immintrin.h>

#include <bit>

#include "codec/kernels/Escapes.h"
#include "codec/kernels/VectorUnit.h"
#include "codec/kernels/X86.h"

#define CORVUNA_KERNEL_TARGET "avx2"
#include "codec/kernels/TargetBegin.h"

namespace corvuna::kernels::avx2 {
namespace {

#include "codec/kernels/Avx2Simd.inl"

using Simd = Avx2Simd;

// Checked before the loops are included, so a step missing from Simd stops the build here.
static_assert(EscapeBlockDecoder<Simd>, "the AVX2 kernel decodes escapes a block at a time");

#include "codec/kernels/Loops.inl"

}  // namespace
}  // namespace corvuna::kernels::avx2

#include "codec/kernels/TargetEnd.h"

namespace corvuna::kernels {
// MakeKernel lies in an unnamed namespace, so this file's loops stay its own; the qualified name
// still reaches it.
const Kernel kAvx2 = avx2::MakeKernel("avx2");
}  // namespace corvuna::kernels
