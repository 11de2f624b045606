#pragma once

// One file of a BitTorrent task (IBtFile): its place in the torrent, its
// status and verified size as the engine reports them, its content hashes
// once computed, and the persistence of its received size. Its task extra
// owns it and addresses it by position; the link back is not counted and is
// cleared when the extra goes, after which the file answers as detached
// (E_FAIL, all ones or an empty name). Owning thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/com/ComObject.h"
#include "platform/thread/OwningThreadChecker.h"
#include "tasktypes/bt/CBtTaskFileOperator.h"
#include "tasktypes/bt/IBtFile.h"

namespace QzGlobal {
class CCommandMgr;
}

namespace QzTessary {

class CBtFileOwner;
class CBtTaskFileOperator;
class CTask;

class CBtFile : public tessary::platform::ObjectRoot, public IBtFile {
 public:
  using Object = tessary::platform::ComObject<CBtFile>;
  using Hash = std::array<uint8_t, 20>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  enum Flags : uint32_t {
    kCidPresent = 1u << 0,
    kGcidPresent = 1u << 1,
    kSyncedSinceLoad = 1u << 2,
    kReceivedSizePersisted = 1u << 3,
  };

  // ---- The owning extra.
  void Attach(CBtFileOwner* owner, uint32_t position);
  // The owner goes: the operator, which refers to it, goes with it.
  void Detach();
  CBtFileOwner* GetOwnerExtra() const { return extra_; }
  CTask* GetOwnerTask() const;
  bool IsDownloadSelected() const;
  uint32_t GetPrimitiveIndexValue() const;

  // ---- Fields, filled from the torrent at creation or from a stored row.
  // True when it changed.
  bool SetFileNameField(const std::u16string& name) { return std::exchange(fileName_, name) != name; }
  // Ends the path in exactly one separator (a path of separators only
  // becomes empty); true when it changed.
  bool SetFilePathField(const std::u16string& path);
  bool SetFileSizeField(uint64_t size) { return std::exchange(fileSize_, size) != size; }
  void SetFileOffsetField(uint64_t offset) { fileOffset_ = offset; }
  uint64_t GetFileOffsetField() const { return fileOffset_; }
  // True when it changed.
  bool SetStatusField(uint32_t status) { return std::exchange(status_, status) != status; }
  uint32_t GetStatusField() const { return status_; }
  uint64_t GetFileSizeField() const { return fileSize_; }
  uint64_t GetReceivedSizeField() const { return receivedSize_; }
  const std::u16string& GetFileNameField() const { return fileName_; }
  const std::u16string& GetFilePathField() const { return filePath_; }
  // A new size is not persisted yet; true when it changed.
  bool SetReceivedSizeField(uint64_t size);
  // A size read back from the file's row: persisted already.
  void LoadReceivedSizeField(uint64_t size) {
    receivedSize_ = size;
    flags_ |= kReceivedSizePersisted;
  }
  void SetP2spTransferingField(bool transfering) { p2spTransfering_ = transfering ? 1 : 0; }
  uint32_t GetFlags() const { return flags_; }
  // Whether the engine's status was taken since the file was loaded.
  bool IsSynced() const { return (flags_ & kSyncedSinceLoad) != 0; }
  void MarkSynced() { flags_ |= kSyncedSinceLoad; }
  void ClearSynced() { flags_ &= ~kSyncedSinceLoad; }
  // Bit n: property n (0 the CID, 1 the GCID) reported since the engine
  // task was made.
  uint32_t GetReportedMask() const { return reportedMask_; }
  void MarkReported(uint32_t bit) { SetReportedBit(bit, true); }
  void SetReportedBit(uint32_t bit, bool on) {
    if (bit < 32) reportedMask_ = on ? (reportedMask_ | (1u << bit)) : (reportedMask_ & ~(1u << bit));
  }

  // Stores the hash and marks it present; false for a null hash or one
  // equal to the hash present.
  bool SetCidField(const uint8_t* cid) { return SetHash(cid, kCidPresent, cid_); }
  bool SetGcidField(const uint8_t* gcid) { return SetHash(gcid, kGcidPresent, gcid_); }
  std::optional<Hash> GetCidField() const;
  std::optional<Hash> GetGcidField() const;

  // Posts the received size through `commands` once per new size, when the
  // file's task is loaded with a task manager.
  void PersistReceivedSize(QzGlobal::CCommandMgr* commands);

  HRESULT GetTask(IBtTask** task) override;
  HRESULT GetIndex(ULONG* index) override;
  HRESULT GetPrimitiveIndex(ULONG* index) override;
  HRESULT IsDownloadFile() override;
  HRESULT IsP2spTransfering() override;
  HRESULT GetFileName(BSTR* name) override;
  HRESULT GetCurrentFileName(BSTR* name) override;
  HRESULT GetFilePath(BSTR* path) override;
  HRESULT GetFileSize(ULONGLONG* size) override;
  HRESULT GetCid(BYTE* cid) override;
  HRESULT GetGcid(BYTE* gcid) override;
  HRESULT GetStatus(ULONG* status) override;
  HRESULT GetReceiveValidSize(ULONGLONG* size) override;
  // Made on first use; E_FAIL for a detached file.
  HRESULT GetFileOperator(ITaskFileOperator** fileOperator) override;

  // The file's operator, made on first use; null when detached or when it
  // cannot be made.
  CBtTaskFileOperator* EnsureFileOperator();
  // The operator when made, else null; no creation.
  CBtTaskFileOperator* GetFileOperatorObject() const { return fileOperator_.Get(); }

 private:
  bool SetHash(const uint8_t* value, uint32_t flag, Hash& hash);
  // The name on disk below the task's folder, when it is there as a file.
  std::u16string CurrentFileName() const;

  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  // Owning thread only.
  uint64_t fileSize_ = 0;
  uint64_t fileOffset_ = 0;
  uint64_t receivedSize_ = 0;
  uint32_t status_ = kBtFileUnreported;
  uint32_t position_ = 0;
  std::u16string filePath_;
  std::u16string fileName_;
  Hash cid_{};
  Hash gcid_{};
  uint32_t flags_ = kReceivedSizePersisted;
  uint32_t p2spTransfering_ = 0;
  uint32_t reportedMask_ = 0;
  CBtFileOwner* extra_ = nullptr;
  tessary::platform::ComPtr<tessary::platform::ComObject<CBtTaskFileOperator>> fileOperator_;
};

}  // namespace QzTessary
