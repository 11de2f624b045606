/*
 * Turns a definition's template into SQL, prepares it, binds a row and runs it. Execute drives
 * this: Bind builds and prepares only when Prepared() is empty, then the derived class's Run does
 * the work. splicePoints_ decides the lifetime of the statements: without splice points they stay
 * prepared for later calls, with them the text depends on the parameter, so they are finalized
 * after each call.
 */
#include "foundation/storage/StorageStatement.h"

#include <string_view>

#include "foundation/storage/SqliteStatement.h"
#include "foundation/storage/StorageStatementMgr.h"

namespace QzGlobal {

namespace {

// _wtoi: leading blanks, an optional sign, then digits.
int32_t ReadDecimal(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    // Clamping at every digit keeps the next multiplication far inside 64 bits: "9999999999" reads
    // as 2147483647, and with a minus as -2147483647. Text without digits reads as 0.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

void AppendDecimal(std::u16string& out, int64_t value) {
  std::string digits = std::to_string(value);
  out.append(digits.begin(), digits.end());
}

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Accepts an integer such as -12 or a blob literal such as X'0AFF'. X'ABC' fails for its odd digit
// count, and blanks, a plus sign or a decimal point fail as well.
bool IsLiteralItem(std::u16string_view item) {
  if (item.size() >= 3 && (item[0] == u'X' || item[0] == u'x') && item[1] == u'\'' && item.back() == u'\'') {
    std::u16string_view hex = item.substr(2, item.size() - 3);
    for (char16_t c : hex)
      if (!IsHex(c)) return false;
    return hex.size() % 2 == 0;
  }
  // Only one minus is dropped, so "-" alone fails as empty and "--1", which would start an SQL
  // comment, fails at its second minus.
  if (!item.empty() && item[0] == u'-') item.remove_prefix(1);
  if (item.empty()) return false;
  for (char16_t c : item)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Whether the text just before `offset` opens an IN list.
bool OpensInList(std::u16string_view sql, size_t offset) {
  std::u16string_view before = sql.substr(0, offset);
  while (!before.empty() && before.back() == u' ') before.remove_suffix(1);
  if (before.empty() || before.back() != u'(') return false;
  before.remove_suffix(1);
  while (!before.empty() && before.back() == u' ') before.remove_suffix(1);
  // The space is part of the match, so "id IN (" counts and "JOIN (" does not.
  return before.size() >= 3 && before.substr(before.size() - 3) == u" IN";
}

}  // namespace

bool IsLiteralList(std::u16string_view text) {
  // An empty list passes, because SQLite accepts IN ().
  if (text.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(u',', start);
    if (!IsLiteralItem(text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start)))
      return false;
    if (comma == std::u16string_view::npos) return true;
    // After a trailing comma the next item is empty and fails, so "1," is refused just like
    // "1,,2".
    start = comma + 1;
  }
}

// Replaces what stands between two dollar signs: nothing gives a single $, ?N marks a splice
// point, :name gives the mapped table name, and a bare name gives a constant. An unknown constant
// expands to nothing.
std::u16string CStorageStatement::ExpandTemplate(const char16_t* text, std::vector<SplicePoint>* splicePoints) const {
  std::u16string out;
  std::u16string_view rest(text != nullptr ? text : u"");
  while (!rest.empty()) {
    size_t open = rest.find(u'$');
    size_t close = open == std::u16string_view::npos ? open : rest.find(u'$', open + 1);
    // A dollar sign without a partner is plain text, so the rest is copied as it stands.
    if (close == std::u16string_view::npos) {
      out.append(rest);
      break;
    }
    out.append(rest.substr(0, open));
    std::u16string_view name = rest.substr(open + 1, close - open - 1);
    rest.remove_prefix(close + 1);
    if (name.empty()) {
      out.push_back(u'$');
    } else if (name[0] == u'?') {
      int32_t key = ReadDecimal(name.substr(1));
      // The offset counts in the expanded output, not in the template: "a IN ($?3$)" becomes "a IN
      // ()" with offset 6 and key 3. Without a list to fill, the marker just disappears.
      if (splicePoints != nullptr && key != 0) splicePoints->push_back({out.size(), key});
    } else if (name[0] == u':') {
      std::u16string logical(name.substr(1));
      const char16_t* physical = manager_->LookupTableName(logical.c_str());
      // A table without a mapping keeps its logical name.
      out.append(physical != nullptr ? std::u16string_view(physical) : std::u16string_view(logical));
    } else if (const StorageConstantDef* constant = manager_->FindConstant(name)) {
      if (constant->isText) {
        if (constant->text != nullptr) out.append(constant->text);
      } else {
        AppendDecimal(out, constant->number);
      }
    }
  }
  return out;
}

BOOL CStorageStatement::BuildSql(const CStorageStatementParameter* parameter) {
  // Expanded at every build, so a table mapping made by verification after
  // a failed first try is seen by the retry.
  splicePoints_.clear();
  std::u16string skeleton = ExpandTemplate(definition_->templateText, &splicePoints_);
  if (splicePoints_.empty()) {
    sql_ = std::move(skeleton);
    return TRUE;
  }
  sql_.clear();
  size_t copied = 0;
  for (const SplicePoint& point : splicePoints_) {
    const char16_t* text = parameter->GetTextParameter(point.key);
    // A missing text fails the build, while an empty one splices in nothing.
    if (text == nullptr) return FALSE;
    // Lists of ids and hashes are spliced raw, so only literals may pass.
    if (OpensInList(skeleton, point.offset) && !IsLiteralList(text)) return FALSE;
    // Offsets were recorded in ascending order, so this length is never negative. With "a IN ()",
    // offset 6 and text "4,5", this copies "a IN (", the next line adds the list, and the tail
    // after the loop adds ")".
    sql_.append(skeleton, copied, point.offset - copied);
    // The caller's text may name tables and constants too, but splice markers in it are dropped,
    // so splicing goes one level deep.
    sql_.append(ExpandTemplate(text, nullptr));
    copied = point.offset;
  }
  sql_.append(skeleton, copied, std::u16string::npos);
  return TRUE;
}

BOOL CStorageStatement::BindRow(QzCommon::CSqliteStatement& statement, const CStorageValueVector& row) {
  // Reused statements keep their bindings: clear them, and refuse a row
  // that does not reach every parameter, so no value of an earlier call is
  // ever used.
  if (!statement.ClearBindings()) return FALSE;
  // A longer row fails as well, since SQLite refuses to bind a position past the last parameter.
  // The row size therefore has to equal the count of every statement it is bound to.
  if (row.Size() < static_cast<size_t>(statement.ParameterCount())) return FALSE;
  for (size_t i = 0; i < row.Size(); ++i) {
    const CStorageValue* value = row.Get(i);
    if (value == nullptr) return FALSE;
    int position = static_cast<int>(i + 1);
    BOOL bound = TRUE;
    switch (value->GetType()) {
      case CStorageValue::Null: bound = statement.BindNull(position); break;
      case CStorageValue::Int32: bound = statement.BindInt(position, value->GetInt32()); break;
      case CStorageValue::Int64: bound = statement.BindInt64(position, value->GetInt64()); break;
      case CStorageValue::Double: bound = statement.BindDouble(position, value->GetDouble()); break;
      case CStorageValue::String: {
        int length = 0;
        const char16_t* text = value->GetStringEx(&length);
        bound = statement.BindText(position, text, length);
        break;
      }
      case CStorageValue::Blob: {
        size_t size = 0;
        const uint8_t* data = value->GetBlob(&size);
        // A blob value without data is stored as NULL.
        bound = data != nullptr ? statement.BindBlob(position, data, static_cast<int>(size))
                                : statement.BindNull(position);
        break;
      }
    }
    if (!bound) return FALSE;
  }
  return TRUE;
}

BOOL CStorageStatement::Bind(CStorageStatementParameter* parameter) {
  if (Prepared().empty()) {
    if (!BuildSql(parameter) || !Prepare()) {
      // Leaves nothing prepared, so the next call builds the text afresh.
      FinalizeAll();
      return FALSE;
    }
  }
  // Prepared() is asked again because the list above was empty before Prepare filled it.
  for (QzCommon::CSqliteStatement* statement : Prepared())
    if (!BindRow(*statement, parameter->Values())) return FALSE;
  return TRUE;
}

BOOL CStorageStatement::Execute(CStorageStatementParameter* parameter) {
  uint64_t start = manager_->ReadTimestamp();
  if (!Bind(parameter)) {
    // A spliced text must never stay prepared for the next call.
    if (!splicePoints_.empty()) FinalizeAll();
    return FALSE;
  }
  parameter->SetSucceeded(Run(parameter));
  if (!splicePoints_.empty()) FinalizeAll();
  // The time covers building, preparing and binding as well as the run. A failed run is recorded
  // too, a failed bind is not.
  manager_->RecordExecution(definition_->id, manager_->ReadTimestamp() - start);
  return parameter->IsSucceeded();
}

}  // namespace QzGlobal
