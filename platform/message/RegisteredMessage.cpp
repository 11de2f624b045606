/*
 * Gives out ids from one process-wide table: the name is folded to lower case, then looked up and,
 * if new, added under a single hold of the lock.
 */
#include "platform/message/RegisteredMessage.h"

#include <map>
#include <string>

#include "platform/thread/Mutex.h"

namespace {

constexpr UINT kFirstId = 0xC000;
constexpr UINT kLastId = 0xFFFF;

struct Table {
  tessary::platform::Mutex lock;
  // Names folded to lower case.
  std::map<std::u16string, UINT, std::less<>> ids TESSARY_GUARDED_BY(lock);
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: late threads may still register
  return *table;
}

}  // namespace

UINT RegisterWindowMessage(std::u16string_view name) {
  if (name.empty()) {
    return 0;
  }
  std::u16string key(name);
  for (char16_t& unit : key) {
    if (unit >= u'A' && unit <= u'Z') {
      unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
  }
  Table& table = TheTable();
  tessary::platform::MutexLock lock(table.lock);
  if (auto found = table.ids.find(key); found != table.ids.end()) {
    return found->second;
  }
  // Entries are never removed, so the size is the next free offset: the first name gets 0xC000,
  // the third 0xC002, and with 0x4000 names stored the result passes kLastId.
  UINT id = kFirstId + static_cast<UINT>(table.ids.size());
  if (id > kLastId) {
    return 0;
  }
  table.ids.emplace(std::move(key), id);
  return id;
}
