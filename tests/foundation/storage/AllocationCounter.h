#pragma once
// Counts what operator new hands out, so a test can hold the memory a
// structure costs to a figure: the blocks and bytes still held when asked
// (against the start of the scope) and the allocations made meanwhile. The
// binary that links this file has its global operator new replaced; the
// counts are process-wide, so measure only while no other thread allocates.

#include <cstddef>

namespace tessary::test {

class AllocationCounter {
 public:
  AllocationCounter();

  // Blocks and requested bytes allocated since the start and not yet freed.
  long LiveBlocks() const;
  long LiveBytes() const;
  // Calls of operator new since the start.
  long Allocations() const;

 private:
  long blocksAtStart_;
  long bytesAtStart_;
  long allocationsAtStart_;
};

}  // namespace tessary::test
