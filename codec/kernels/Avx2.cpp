// The AVX2 kernel: sixteen units a vector. Only its own functions are
// compiled for AVX2, so nothing it shares can reach a CPU without it.
#include <immintrin.h>

#include <bit>

#include "codec/kernels/Steps.h"
#include "codec/kernels/X86.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace corvuna::kernels::avx2 {
namespace {

#include "codec/kernels/Avx2Simd.inl"

using Simd = Avx2Simd;

#include "codec/kernels/Loops.inl"

}  // namespace
}  // namespace corvuna::kernels::avx2

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

namespace corvuna::kernels {
const Kernel kAvx2 = avx2::MakeKernel("avx2");
}  // namespace corvuna::kernels
