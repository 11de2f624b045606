/*
 * Replaces the global allocation operators so that every block passes through one pair of
 * functions that keep process-wide counts. An AllocationCounter copies those counts when it is
 * built and later answers with the difference, so several counters can overlap without resetting
 * each other.
 */
#include "tests/foundation/storage/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> gLiveBlocks{0};
std::atomic<long> gLiveBytes{0};
std::atomic<long> gAllocations{0};

// Each block carries its requested size in front, so a free can be counted
// whichever delete form releases it.
constexpr size_t kHeader = alignof(std::max_align_t);

// For 24 bytes and a 16-byte header it takes 40 from malloc, stores 24 in front and returns the
// address 16 bytes in. The header is as long as the strictest basic alignment, so the returned
// pointer stays as well aligned as malloc's own.
void* Allocate(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  gLiveBytes.fetch_add(static_cast<long>(size), std::memory_order_relaxed);
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return block + kHeader;
}

void Free(void* pointer) {
  if (pointer == nullptr) return;
  // Steps back to the address malloc returned; only pointers made by Allocate have a size stored
  // there.
  unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
  gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  gLiveBytes.fetch_sub(static_cast<long>(*reinterpret_cast<size_t*>(block)), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Free(pointer); }

namespace tessary::test {

AllocationCounter::AllocationCounter()
    : blocksAtStart_(gLiveBlocks.load()), bytesAtStart_(gLiveBytes.load()), allocationsAtStart_(gAllocations.load()) {}

// Goes below zero when blocks allocated before the start are freed during the scope.
long AllocationCounter::LiveBlocks() const { return gLiveBlocks.load() - blocksAtStart_; }

long AllocationCounter::LiveBytes() const { return gLiveBytes.load() - bytesAtStart_; }

// Frees do not lower this count, so a block allocated and freed again still shows here.
long AllocationCounter::Allocations() const { return gAllocations.load() - allocationsAtStart_; }

}  // namespace tessary::test
