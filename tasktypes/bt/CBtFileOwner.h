#pragma once

// What a Bt file asks of the task extra that owns it: the task's main
// object and the task's file-table entry at the file's position. The extra
// clears each file's link to it before it goes. Owning thread only.

#include <cstdint>

struct ITaskExtra;

namespace QzTessary {

class CTask;
class CTaskExtra;

class CBtFileOwner {
 public:
  // The main object of the task, or null while it is not loaded.
  virtual CTask* GetOwnerTask() const = 0;
  // The full object itself, which the file's operator reports to.
  virtual CTaskExtra& GetOwnerFullObject() = 0;
  virtual ITaskExtra& GetOwnerTaskExtra() = 0;
  // Whether the file-table entry at `position` is selected for download.
  virtual bool IsFileDownloadSelected(uint32_t position) const = 0;
  // The torrent index of the entry at `position`; all ones outside the table.
  virtual uint32_t GetFileTorrentIndex(uint32_t position) const = 0;

 protected:
  ~CBtFileOwner() = default;
};

}  // namespace QzTessary
