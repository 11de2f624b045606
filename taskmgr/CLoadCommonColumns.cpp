/*
 * Copies one storage row into a task's main object or full object. Both readers work purely by
 * position: each read moves the caller's column index on, so the order of the statements is the
 * column layout, and a column nobody wants must still be stepped over. Adding, dropping or
 * swapping a read shifts everything after it and has to go together with the load statements and
 * the column counts in the header.
 */
#include "taskmgr/CLoadCommonColumns.h"

#include <string>

#include "task/CTask.h"
#include "kernel/proxy/TaskProxyBlob.h"
#include "task/CTaskExtra.h"
#include "task/channel/TaskBlockList.h"
#include "taskmgr/LoadColumnBlobs.h"

namespace QzTessary {

namespace {

// Reads the columns of one row in order; a column outside the row reads as
// null (0).
class ColumnCursor {
 public:
  // The index is held by reference, so whatever the cursor consumes is already counted in the
  // caller's variable.
  ColumnCursor(const QzGlobal::CStorageValueVector& row, size_t& column) : row_(row), column_(column) {}

  // The bits are kept as they are: a stored -1 comes back as all ones, which callers compare as an
  // unsigned value.
  uint64_t U64() { return static_cast<uint64_t>(row_.GetInt64(column_++)); }
  uint32_t U32() { return static_cast<uint32_t>(row_.GetInt32(column_++)); }
  bool Flag() { return row_.GetInt64(column_++) != 0; }
  // Null for a null column.
  const char16_t* Text() { return row_.GetString(column_++); }
  void Skip() { ++column_; }

 private:
  const QzGlobal::CStorageValueVector& row_;
  size_t& column_;
};

// Clears as well as sets, so the row's value replaces an earlier one: flags 5 with bit 4 off gives
// 1, and other bits stay.
void SetBit(uint32_t& flags, uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// A null column leaves the field as it was, while an empty but non-null text is still handed to
// the setter.
template <class Setter>
void SetTextIfPresent(const char16_t* text, Setter setter) {
  if (text != nullptr) setter(std::u16string(text));
}

}  // namespace

void CLoadCommonColumns::ReadMain(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) {
  ColumnCursor cursor(row, column);
  TaskMainData& data = main->GetMainData();
  SetTextIfPresent(cursor.Text(), [&](const std::u16string& text) { main->SetSavePathField(text); });
  SetTextIfPresent(cursor.Text(), [&](const std::u16string& text) { main->SetNameField(text); });
  SetTextIfPresent(cursor.Text(), [&](const std::u16string& text) { main->SetDescriptionField(text); });
  cursor.Skip();  // OwnerProductId
  // Kept in a local because it is also the lower bound for the received size, whose column comes
  // later in the row.
  const uint64_t validSize = cursor.U64();
  main->SetTotalReceiveValidSizeField(validSize, TRUE);
  const uint64_t sendSize = cursor.U64();
  main->SetTotalSendSizeField(sendSize, FALSE);
  main->SetResourceSizeField(cursor.U64(), FALSE);
  SetBit(data.Flags, TaskMainData::kFileCreated, cursor.Flag());
  cursor.Skip();  // FileSafetyFlag
  main->SetAdditionalFlagsField(cursor.U32());
  main->SetCreationTimeValue(cursor.U64());
  main->SetCompletionTimeField(cursor.U64());
  main->SetDownloadingPeriodField(cursor.U64());
  // A background task's -1 lives in the record's flag, not in the time.
  const uint64_t recycleTime = cursor.U64();
  main->SetRemovingToRecycleTimeField(recycleTime == TaskMainData::kMockValue ? 0 : recycleTime);
  // Received can never be below what was received and verified.
  const uint64_t receiveSize = cursor.U64();
  // With 700 verified and 500 stored as received, 700 is set; with 900 stored, 900 is.
  main->SetTotalReceiveSizeField(receiveSize > validSize ? receiveSize : validSize, FALSE);
  const uint64_t uploadSize = cursor.U64();
  main->SetTotalSendSizeField(uploadSize, FALSE);
  data.Flags |= TaskMainData::kCommitted;
}

void CLoadCommonColumns::ReadFull(CTaskExtra* full, const QzGlobal::CStorageValueVector& row, size_t& column) {
  ColumnCursor cursor(row, column);
  TaskFullData& data = full->GetFullData();
  full->SetFailureErrorCodeField(cursor.U32());
  // BlobColumn gets the same index the cursor moves, so it starts at the column after the last one
  // read. Blob and cursor reads must therefore stay in this order.
  full->SetLoadedBlockList(ReadTaskBlockList(BlobColumn(row, column)));
  cursor.Skip();
  SetBit(data.Flags, TaskFullData::kOpenOnComplete, cursor.Flag());
  // The round trip through unsigned keeps the bits, so a stored negative value stays negative.
  data.SpecialType = static_cast<int32_t>(cursor.U32());
  // A damaged entry ends the reading; a password stored in the clear is
  // protected at the table's next write, not here, since reading posts nothing.
  TaskProxyBlob::Read(BlobColumn(row, column), full->GetProxyTable());
  cursor.Skip();
  CTaskExtra::ChannelSizes sizes{};
  // Takes one column per element of ChannelSizes, so changing that array's length moves every
  // column read below.
  for (uint64_t& size : sizes) size = cursor.U64();
  full->SetChannelReceiveSizes(sizes);
  SetBit(data.Flags, TaskFullData::kVipResourceEnableNecessary, cursor.Flag());
  data.ConsumedVipSize = cursor.U64();
  SetBit(data.Flags, TaskFullData::kForbidden, cursor.Flag());
  data.CreationRequestType = cursor.U32();
  full->LoadUserData(BlobColumn(row, column));
  cursor.Skip();
  full->SetStatusChangeTimeField(cursor.U64());
  SetTextIfPresent(cursor.Text(), [&](const std::u16string& text) { full->SetProductInfoField(text); });
  SetTextIfPresent(cursor.Text(), [&](const std::u16string& text) { full->SetOriginField(text); });
}

}  // namespace QzTessary
