/*
 * Keeps the configuration rows in a map and turns changes into statement parameters for the caller
 * to run. Initialize stores the manager and three statement ids, Load fills the map through the
 * select, and from then on GetValue and SetValue work on the map alone. SetValue never executes
 * anything itself.
 */
#include "foundation/storage/ConfigurationMgr.h"

#include "foundation/storage/StorageStatementMgr.h"

namespace QzGlobal {

BOOL CConfigurationMgr::Initialize(CStorageStatementMgr* manager, int32_t selectId, int32_t insertId,
                                   int32_t updateId) {
  if (initialized_ || manager == nullptr) return FALSE;
  manager_ = manager;
  selectId_ = selectId;
  insertId_ = insertId;
  updateId_ = updateId;
  initialized_ = TRUE;
  return TRUE;
}

BOOL CConfigurationMgr::Load() {
  if (!initialized_ || loaded_) return FALSE;
  CStorageStatementParameter select(selectId_);
  if (!manager_->Execute(&select)) return FALSE;
  // Columns are key, value, text. A row with a null key is skipped, a null text becomes empty, and
  // if a key occurs twice the later row wins.
  for (size_t i = 0; i < select.GetResultRowCount(); ++i) {
    const CStorageValueVector* row = select.GetResultRow(static_cast<int64_t>(i));
    const char16_t* key = row->GetString(0);
    if (key == nullptr) continue;
    const char16_t* text = row->GetString(2);
    values_[key] = {row->GetInt64(1), text != nullptr ? text : u""};
  }
  loaded_ = TRUE;
  return TRUE;
}

BOOL CConfigurationMgr::GetValue(const char16_t* key, int64_t* value) const {
  owner_.DCheckCalledOnOwningThread();
  // A null key means the empty name, here and in SetValue. When nothing is found, *value is left
  // untouched.
  auto found = values_.find(key != nullptr ? key : u"");
  if (found == values_.end()) return FALSE;
  *value = found->second.value;
  return TRUE;
}

std::unique_ptr<CStorageStatementParameter> CConfigurationMgr::MakeInsert(const std::u16string& key, int64_t value,
                                                                         const std::u16string& text) const {
  auto insert = std::make_unique<CStorageStatementParameter>(insertId_);
  insert->Values().SetString(0, key);
  insert->Values().SetInt64(1, value);
  insert->Values().SetString(2, text);
  return insert;
}

std::unique_ptr<CStorageStatementParameter> CConfigurationMgr::SetValue(const char16_t* key, int64_t value,
                                                                       const std::u16string& text) {
  owner_.DCheckCalledOnOwningThread();
  std::u16string name(key != nullptr ? key : u"");
  auto found = values_.find(name);
  if (found == values_.end()) {
    values_[name] = {value, text};
    return MakeInsert(name, value, text);
  }
  // With 7 stored, setting 8 returns an update; setting 8 again with the same text returns null,
  // and there is nothing to run.
  if (found->second.value == value && found->second.text == text) return nullptr;
  found->second = {value, text};
  auto update = std::make_unique<CStorageStatementParameter>(updateId_);
  // The order differs from MakeInsert: the key comes last here, first there. Both must match the
  // placeholders of their statements.
  update->Values().SetInt64(0, value);
  update->Values().SetString(1, text);
  update->Values().SetString(2, name);
  update->SetFallback(MakeInsert(name, value, text));
  return update;
}

}  // namespace QzGlobal
