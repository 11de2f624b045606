#pragma once
// A named shared-memory section with a small header and a table of typed
// sections, which other processes open by name and read. Layout (little
// endian, offsets from the start of the mapping):
//   0 u32 total size, 4 u16 version 1, 6 u16 section count N,
//   8 u32 creating thread id, 12 u32 extra header size E,
//   16 E bytes of extra header, then N descriptors of 16 bytes
//   (u16 element type, u16 element count, u32 offset, u32 size, u32 0),
//   then the sections, each starting on a multiple of 8.
// Creation and opening are serialised across processes by the named mutex
// "<name>Mutex"; the mapping is named "<name>FileMapping". The counters
// themselves are written without locks: readers accept torn values.
//
// Threads: Create, Open and destruction on one thread (the owning thread);
// section pointers may be used from any thread once Create or Open succeeded.

#include <memory>
#include <string>
#include <vector>

#include "foundation/event/StatisticsLayout.h"
#include "tessary/WinTypes.h"

namespace tessary::platform {
class NamedMutex;
class SharedSection;
}  // namespace tessary::platform

namespace QzGlobal {

class CSectionMemory {
 public:
  static constexpr WORD kLayoutVersion = 1;
  // How long Create and Open wait for the named mutex; after that the section
  // stays closed, so a process that holds the mutex cannot stall this one.
  static constexpr DWORD kDefaultMutexWaitMs = 5000;

  // Keeps the name and opens (or creates) the mutex.
  explicit CSectionMemory(std::u16string name, DWORD mutexWaitMs = kDefaultMutexWaitMs);
  CSectionMemory(const CSectionMemory&) = delete;
  CSectionMemory& operator=(const CSectionMemory&) = delete;
  virtual ~CSectionMemory();

  // Creates the mapping (which must not exist yet), writes the header and
  // descriptors and zero-fills the sections. The view, or null on failure
  // (also when the sections do not fit in `totalSize`).
  void* Create(DWORD totalSize, DWORD extraHeaderSize, DWORD sectionCount, const SectionDescription* table);
  // Opens a mapping another process created. An expected size or E of 0 is
  // not checked. FALSE, with nothing mapped, when it cannot be opened, its
  // header differs from what is expected, or a descriptor points outside it.
  BOOL Open(DWORD expectedTotalSize, DWORD expectedExtraHeaderSize);

  // Section `index`, or null (not open, no such section, or offset 0).
  void* GetSection(DWORD index) const;
  // The start of the mapping, or null.
  void* GetView() const;

 private:
  bool WaitForMutex();
  bool BuildSectionPointers(DWORD extraHeaderSize);
  void Close();

  // Immutable after construction.
  const std::u16string name_;
  const DWORD mutexWaitMs_;
  std::unique_ptr<tessary::platform::NamedMutex> mutex_;
  // Set by Create or Open.
  std::unique_ptr<tessary::platform::SharedSection> section_;
  std::vector<void*> sections_;
};

}  // namespace QzGlobal
