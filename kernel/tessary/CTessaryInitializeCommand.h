#pragma once

// The kernel's initialise command: on the storage worker it loads the
// Configuration table; back on the owning thread it hands the stored id
// counters to the task and category managers and completes the caller's
// callback. A later initialise command posted before delivery is absorbed
// and delivered after this one.
//
// When the table could not be loaded the counters are not known: the
// callback receives E_FAIL and the kernel does not count as started (it
// reports a fatal error instead), since new ids could collide with stored
// rows.
//
// Threads: made, delivered and deleted on the owning thread; Execute on the
// storage worker.

#include "foundation/command/CommandCallbackT.h"
#include "foundation/command/CommandCreatorT.h"
#include "foundation/command/CommandFlags.h"
#include "foundation/command/CommandMergingSimpleT.h"
#include "foundation/command/CommandShimT.h"
#include "foundation/storage/StorageSerialCommand.h"
#include "tessary/ITessary.h"

namespace QzGlobal {
class CConfigurationMgr;
}

namespace QzTessary {

class CTaskMgr;
class CCategoryMgr;

inline constexpr GUID TESSARY_INITIALIZE_COMMAND_GUID =
    tessary::platform::MakeGuid("{D3661A24-122B-42AD-A12D-40BCB22B7EE9}");

class CTessaryInitializeCommand final
    : public QzGlobal::CCommandMergingSimpleT<QzGlobal::CCommandCallbackT<
          QzGlobal::CCommandShimT<QzGlobal::CStorageSerialCommand, TESSARY_INITIALIZE_COMMAND_GUID>,
          ITessaryInitializeCallback, ITessary>>,
      public QzGlobal::CCommandCreatorT<CTessaryInitializeCommand> {
 public:
  CTessaryInitializeCommand(QzGlobal::CConfigurationMgr* configuration, CTaskMgr* taskMgr,
                            CCategoryMgr* categoryMgr);

  DWORD GetFlags() const override { return QzGlobal::COMMAND_FLAGS_MERGE_RUNNING; }
  BOOL Execute() override;
  HRESULT OnResult(HRESULT result) override;
  // The worker could not run the command: the callback learns it failed.
  void CompleteFailed();

 private:
  void Complete(HRESULT result);

  // Immutable after construction; the managers are members of the kernel
  // that outlives its commands (the command manager stops first).
  QzGlobal::CConfigurationMgr* const configuration_;
  CTaskMgr* const taskMgr_;
  CCategoryMgr* const categoryMgr_;
  bool completed_ = false;
};

}  // namespace QzTessary
