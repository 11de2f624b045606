/*
 * Builds or maps a named shared section and turns its descriptor table into an array of direct
 * pointers that GetSection indexes. Create computes the layout, then maps and writes it; Open maps
 * an existing section and accepts it only after its header and descriptors pass the checks. Both
 * hold the named mutex throughout, so neither sees the other's half-finished work. Once one has
 * succeeded, further calls keep the existing mapping.
 */
#include "foundation/event/SectionMemory.h"

#include <cstring>

#include "platform/shm/NamedMutex.h"
#include "platform/shm/SharedSection.h"
#include "platform/thread/ThreadId.h"

namespace QzGlobal {
namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kDescriptorSize = 16;

// Part of the shared format: the fields fall on their natural alignment without padding, so the
// struct can be copied to and from the mapping byte for byte.
struct Header {
  DWORD totalSize;
  WORD version;
  WORD sectionCount;
  DWORD creatorThreadId;
  DWORD extraHeaderSize;
};
static_assert(sizeof(Header) == kHeaderSize);

struct Descriptor {
  WORD elementType;
  WORD elementCount;
  DWORD offset;
  DWORD size;
  DWORD reserved;
};
static_assert(sizeof(Descriptor) == kDescriptorSize);

// The 0 for an unknown type makes BuildSectionPointers refuse the descriptor, since its needed
// size is then 0.
size_t ElementSize(WORD elementType) {
  switch (elementType) {
    case SECTION_ELEMENT_UI4:
      return 4;
    case SECTION_ELEMENT_UI8:
      return 8;
    default:
      return 0;
  }
}

// Rounds up to a multiple of 8: 260 becomes 264, and 264 stays 264.
size_t AlignTo8(size_t offset) { return (offset + 7) & ~size_t{7}; }

// Releases the mutex when the scope ends.
class MutexOwnership {
 public:
  // Does not wait itself: construct it only after WaitForMutex has returned true, as the
  // destructor releases in any case.
  explicit MutexOwnership(tessary::platform::NamedMutex* mutex) : mutex_(mutex) {}
  ~MutexOwnership() { mutex_->Release(); }
  MutexOwnership(const MutexOwnership&) = delete;
  MutexOwnership& operator=(const MutexOwnership&) = delete;

 private:
  tessary::platform::NamedMutex* mutex_;
};

}  // namespace

CSectionMemory::CSectionMemory(std::u16string name, DWORD mutexWaitMs)
    : name_(std::move(name)), mutexWaitMs_(mutexWaitMs) {
  DWORD error = ERROR_SUCCESS;
  // The error code is not kept. A null mutex_ shows up later, when WaitForMutex makes Create and
  // Open fail.
  mutex_ = tessary::platform::NamedMutex::Open(name_ + u"Mutex", error);
}

CSectionMemory::~CSectionMemory() { Close(); }

void* CSectionMemory::Create(DWORD totalSize, DWORD extraHeaderSize, DWORD sectionCount,
                             const SectionDescription* table) {
  if (!WaitForMutex()) return nullptr;
  MutexOwnership owned(mutex_.get());
  // An existing mapping is returned as it is, without comparing it with the arguments.
  if (section_ != nullptr) return section_->data();
  // The header stores the count in 16 bits, where 65536 would become 0.
  if (sectionCount > 0xFFFF) return nullptr;

  // Place the sections first, so a table that does not fit creates nothing.
  std::vector<Descriptor> descriptors(sectionCount);
  // For the statistics table, 11 descriptors end at 16 + 0 + 176 = 192, where the first section
  // starts. Its 17 u32 values take 68 bytes up to 260, so the second section starts at 264.
  size_t offset = AlignTo8(kHeaderSize + extraHeaderSize + kDescriptorSize * sectionCount);
  for (DWORD i = 0; i < sectionCount; ++i) {
    size_t size = ElementSize(table[i].elementType) * table[i].elementCount;
    descriptors[i] = {table[i].elementType, table[i].elementCount, static_cast<DWORD>(offset),
                      static_cast<DWORD>(size), 0};
    offset = AlignTo8(offset + size);
  }
  if (offset > totalSize) return nullptr;

  DWORD error = ERROR_SUCCESS;
  section_ = tessary::platform::SharedSection::Create(name_ + u"FileMapping", totalSize, error);
  if (section_ == nullptr) return nullptr;
  auto* view = static_cast<unsigned char*>(section_->data());
  Header header{totalSize, kLayoutVersion, static_cast<WORD>(sectionCount), GetCurrentThreadId(), extraHeaderSize};
  std::memcpy(view, &header, sizeof header);
  std::memcpy(view + kHeaderSize + extraHeaderSize, descriptors.data(), kDescriptorSize * sectionCount);
  sections_.assign(sectionCount, nullptr);
  for (DWORD i = 0; i < sectionCount; ++i) sections_[i] = view + descriptors[i].offset;
  return view;
}

BOOL CSectionMemory::Open(DWORD expectedTotalSize, DWORD expectedExtraHeaderSize) {
  if (!WaitForMutex()) return FALSE;
  MutexOwnership owned(mutex_.get());
  if (section_ != nullptr) return TRUE;
  DWORD error = ERROR_SUCCESS;
  section_ = tessary::platform::SharedSection::Open(name_ + u"FileMapping", error);
  if (section_ == nullptr) return FALSE;
  Header header{};
  // Checked before the copy below, which would otherwise read past a smaller mapping.
  if (section_->size() < kHeaderSize) {
    Close();
    return FALSE;
  }
  std::memcpy(&header, section_->data(), sizeof header);
  // The claimed total must lie within the real mapping, because BuildSectionPointers uses it as
  // the limit for each descriptor.
  bool matches = (expectedTotalSize == 0 || header.totalSize == expectedTotalSize) &&
                 (expectedExtraHeaderSize == 0 || header.extraHeaderSize == expectedExtraHeaderSize) &&
                 header.totalSize <= section_->size();
  if (!matches || !BuildSectionPointers(expectedExtraHeaderSize)) {
    Close();
    return FALSE;
  }
  return TRUE;
}

void* CSectionMemory::GetSection(DWORD index) const { return index < sections_.size() ? sections_[index] : nullptr; }

void* CSectionMemory::GetView() const { return section_ != nullptr ? section_->data() : nullptr; }

bool CSectionMemory::WaitForMutex() { return mutex_ != nullptr && mutex_->Wait(mutexWaitMs_) == WAIT_OBJECT_0; }

// Reads the descriptors at 16 + E and checks every one against the mapping,
// which another process wrote.
bool CSectionMemory::BuildSectionPointers(DWORD extraHeaderSize) {
  auto* view = static_cast<unsigned char*>(section_->data());
  Header header{};
  std::memcpy(&header, view, sizeof header);
  size_t total = header.totalSize;
  size_t table = kHeaderSize + size_t{extraHeaderSize};
  if (table + kDescriptorSize * header.sectionCount > total) return false;
  // Filled locally and moved into sections_ only once all descriptors have passed, so a failure
  // publishes no partial list.
  std::vector<void*> sections(header.sectionCount, nullptr);
  for (WORD i = 0; i < header.sectionCount; ++i) {
    Descriptor descriptor{};
    std::memcpy(&descriptor, view + table + kDescriptorSize * i, sizeof descriptor);
    // The entry stays null but keeps its place, so later sections do not change their index.
    if (descriptor.offset == 0) continue;
    size_t needed = ElementSize(descriptor.elementType) * descriptor.elementCount;
    // Adding as size_t matters where it has 64 bits: in 32 bits, offset 0xFFFFFFF8 plus size 16
    // would wrap to 8 and pass the limit.
    if (needed == 0 || descriptor.size < needed || size_t{descriptor.offset} + descriptor.size > total) return false;
    sections[i] = view + descriptor.offset;
  }
  sections_ = std::move(sections);
  return true;
}

void CSectionMemory::Close() {
  // The pointers lead into the mapping, so they go before it does; pointers handed out earlier by
  // GetSection are invalid afterwards.
  sections_.clear();
  section_.reset();
}

}  // namespace QzGlobal
