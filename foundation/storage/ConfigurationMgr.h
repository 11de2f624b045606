#pragma once
// The named counters of the Configuration table (KeyName, ValueBigint,
// ValueString): loaded once into a map, read from the map, and changed by
// statement parameters that the caller runs inside the storage command that
// stores the row whose id the counter counts, so counter and row are saved
// together.
//
// Threads: Load on the storage worker before any other use (the kernel's
// initialise command); GetValue and SetValue on the owning thread after that
// command has completed. Nothing is locked.

#include <map>
#include <memory>
#include <string>

#include "foundation/storage/StorageStatementParameter.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzGlobal {

class CStorageStatementMgr;

class CConfigurationMgr {
 public:
  CConfigurationMgr() = default;
  CConfigurationMgr(const CConfigurationMgr&) = delete;
  CConfigurationMgr& operator=(const CConfigurationMgr&) = delete;
  virtual ~CConfigurationMgr() = default;

  // FALSE when already initialised or without a manager.
  BOOL Initialize(CStorageStatementMgr* manager, int32_t selectId, int32_t insertId, int32_t updateId);
  // Reads the whole table once; FALSE before Initialize, a second time, or
  // when the select fails (the manager then stays unloaded).
  BOOL Load();
  BOOL IsLoaded() const { return loaded_; }
  BOOL GetValue(const char16_t* key, int64_t* value) const;
  // Null when the key already holds this value and text. Otherwise a new
  // parameter the caller owns: an insert (key, value, text) for a key not
  // held, else an update (value, text, key) that inserts instead when it
  // finds no row, so a counter whose earlier insert was rolled back is
  // still stored with the row that uses it. The map takes the value at
  // once; a write that fails leaves it ahead of the table, never behind.
  std::unique_ptr<CStorageStatementParameter> SetValue(const char16_t* key, int64_t value, const std::u16string& text);

 private:
  struct Entry {
    int64_t value = 0;
    std::u16string text;
  };
  std::unique_ptr<CStorageStatementParameter> MakeInsert(const std::u16string& key, int64_t value,
                                                         const std::u16string& text) const;

  tessary::platform::OwningThreadChecker owner_;
  CStorageStatementMgr* manager_ = nullptr;
  int32_t selectId_ = -1;
  int32_t insertId_ = -1;
  int32_t updateId_ = -1;
  BOOL initialized_ = FALSE;
  BOOL loaded_ = FALSE;
  std::map<std::u16string, Entry> values_;
};

}  // namespace QzGlobal
