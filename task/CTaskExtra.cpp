#include "task/CTaskExtra.h"

#include "foundation/util/AssertionFailure.h"
#include "task/CTask.h"
#include "task/SetIfChanged.h"

namespace QzTessary {

CTaskExtra::~CTaskExtra() = default;

ULONG CTaskExtra::AddRef() { return ++refCount_; }

ULONG CTaskExtra::Release() {
  ULONG count = --refCount_;
  if (count == 0) delete this;
  return count;
}

void CTaskExtra::StartPostProcessing() {
  QzGlobal::RaiseAssertionFailure("IsPostProcessingPending()", "a task type without post-processing", __FILE__,
                                  __LINE__);
}

void CTaskExtra::SetTemporaryFlag(bool on) { flags_ = on ? (flags_ | kTemporary) : (flags_ & ~kTemporary); }

void CTaskExtra::SetPreDownloadFlag(bool on) {
  flags_ = on ? (flags_ | kPreDownload) : (flags_ & ~kPreDownload);
}

bool CTaskExtra::IsPersistent() const {
  return !IsTemporary() && !IsPreDownload() && main_ != nullptr && main_->IsCommitted();
}

bool CTaskExtra::SetStatusChangeTimeField(uint64_t stamp) {
  return SetIfChanged64(GetFullData().LastStatusChangeTime, stamp);
}

bool CTaskExtra::SetFailureErrorCodeField(uint32_t code) { return AssignIfChanged(GetFullData().FailureErrorCode, code); }

bool CTaskExtra::SetOpenOnCompleteFlag(BOOL on) {
  uint32_t& flags = GetFullData().Flags;
  uint32_t value = on ? (flags | TaskFullData::kOpenOnComplete) : (flags & ~TaskFullData::kOpenOnComplete);
  return AssignIfChanged(flags, value);
}

bool CTaskExtra::SetProductInfoField(const std::u16string& text) {
  return AssignIfChanged(GetFullData().ProductInfo, text);
}

bool CTaskExtra::SetOriginField(const std::u16string& text) { return AssignIfChanged(GetFullData().Origin, text); }

}  // namespace QzTessary
