// The program's large blocks on huge pages. Encoding a 100 MB text writes
// hundreds of megabytes into fresh memory, and with 4 KiB pages the kernel
// takes a fault for every page: on a virtual machine that costs more than
// the encoding. Blocks of 4 MiB and more are therefore aligned to 2 MiB and
// marked for transparent huge pages, a fault per 2 MiB, where the kernel
// allows it (its "madvise" mode); elsewhere the mark does nothing.
//
// This replaces the global operator new of the program it is linked into:
// the corvuna executable and its benchmark, not the libraries.
#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

void* Allocate(std::size_t size) {
  if (size < kLargeBlock) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
  }
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  if (rounded < size) throw std::bad_alloc();
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block == nullptr) throw std::bad_alloc();
  madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Both kinds of block are returned to the C allocator.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
