/*
 * Detects once which kernels the processor can run and keeps the chosen one in an atomic pointer.
 * The first call to Active() or Use() triggers detection and the choice; later calls just load or
 * replace the pointer.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codec/kernels/Kernels.h"

namespace corvuna::kernels {
namespace {

// Order matters: Choose() takes the last entry as the best, so append kernels from slowest to
// fastest.
std::vector<const Kernel*> DetectSupported() {
  std::vector<const Kernel*> kernels = {&kScalar};
#if defined(__x86_64__) || defined(_M_X64)
  kernels.push_back(&kSse2);
#if defined(__GNUC__)
  // Needed in case a static initializer gets here before the runtime has detected the CPU.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) kernels.push_back(&kAvx2);
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2")) {
    kernels.push_back(&kAvx512);
  }
#endif
#endif
  return kernels;
}

const std::vector<const Kernel*>& SupportedKernels() {
  static const std::vector<const Kernel*> kernels = DetectSupported();
  return kernels;
}

// The best kernel, or the one CORVUNA_KERNEL names. A name this processor
// does not run ends the program: a typo would otherwise test or measure
// the best kernel under another's name.
const Kernel* Choose() {
  const auto& kernels = SupportedKernels();
  const char* wanted = std::getenv("CORVUNA_KERNEL");
  // An empty value counts as unset; back() is valid because kScalar is always listed.
  if (wanted == nullptr || *wanted == '\0') return kernels.back();
  std::string names;
  for (const Kernel* kernel : kernels) {
    if (std::string_view(kernel->name) == wanted) return kernel;
    names += names.empty() ? "" : ", ";
    names += kernel->name;
  }
  std::fprintf(stderr, "CORVUNA_KERNEL=%s: not a kernel this processor runs (%s)\n", wanted,
               names.c_str());
  std::exit(2);
}

std::atomic<const Kernel*>& Current() {
  // Even a first call through Use() runs Choose(), so a bad CORVUNA_KERNEL still exits.
  static std::atomic<const Kernel*> current{Choose()};
  return current;
}

}  // namespace

std::span<const Kernel* const> Supported() { return SupportedKernels(); }

const Kernel& Active() { return *Current().load(std::memory_order_relaxed); }

// Keeps only the address, so kernel must outlive its use.
void Use(const Kernel& kernel) { Current().store(&kernel, std::memory_order_relaxed); }

}  // namespace corvuna::kernels
