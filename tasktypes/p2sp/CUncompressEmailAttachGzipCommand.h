#pragma once

// The post-processing of a finished P2sp download that is a gzip-compressed
// e-mail attachment: inflates it beside itself on a thread of its own
// (GzipAttachmentInflater.h says how, and how it is bounded), then, on the
// owning thread, clears the task's socket-connect record, gives the task the
// inflated file's name and size when that worked, and lets it succeed either
// way, so the task never stays waiting.
//
// The command holds one reference on the task's full object until it is
// destroyed; while it lives the task's post-processing counts as running
// (GetRunWatch), so a second one is never started beside it.
//
// Threads: DoWork on the command's thread (it touches only the command's
// copies and the files); everything else on the owning thread.

#include <memory>
#include <string>

#include "foundation/command/CommandCreatorT.h"
#include "foundation/command/SimpleSingleThreadFreeCommandT.h"
#include "platform/com/ComPtr.h"
#include "task/CTaskExtra.h"
#include "tasktypes/p2sp/GzipAttachmentInflater.h"

namespace QzTessary {

inline constexpr GUID UNCOMPRESS_EMAIL_ATTACH_GZIP_COMMAND_GUID =
    tessary::platform::MakeGuid("{D334605B-4459-42AC-9882-918A26AC559D}");

class CUncompressEmailAttachGzipCommand final
    : public QzGlobal::CSimpleSingleThreadFreeCommandNoCallbackT<UNCOMPRESS_EMAIL_ATTACH_GZIP_COMMAND_GUID>,
      public QzGlobal::CCommandCreatorT<CUncompressEmailAttachGzipCommand> {
 public:
  // E_FAIL when `extra` has no main object; else copies SavePath and Name of
  // the main record and holds `extra` (letting go of one held before).
  HRESULT SetTask(CTaskExtra* extra);
  // Expires when the command is gone.
  std::weak_ptr<const void> GetRunWatch() const { return running_; }

  HRESULT DoWork() override;
  void InvokeCallback(HRESULT result) override;

 private:
  friend class QzGlobal::CCommandCreatorT<CUncompressEmailAttachGzipCommand>;
  CUncompressEmailAttachGzipCommand() = default;

  // Owning thread only, set before the command is posted.
  tessary::platform::ComPtr<CTaskExtra> extra_;
  std::u16string savePath_;
  std::u16string name_;
  std::shared_ptr<const void> running_ = std::make_shared<int>(0);
  // Written by DoWork, read by InvokeCallback after the thread ended.
  GzipAttachmentOutcome outcome_;
};

}  // namespace QzTessary
