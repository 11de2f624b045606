#pragma once

// The remover of a task that downloads one file, SavePath/Name: the file
// itself once the task succeeded, else the two temporary files beside it,
// whose names the type gives. The P2sp and Emule removers.
//
// Threads: as CDestroyTaskProcessor.

#include "taskmgr/destroy/CDestroyTaskProcessor.h"

namespace QzTessary {

class CDestroySingleFileTaskProcessor : public CDestroyTaskProcessor {
 public:
  // `pathStatements`: the one-task and several-task path statements of the type.
  CDestroySingleFileTaskProcessor(CTaskBasic* task, int32_t singlePathStatement, int32_t batchPathStatement);

  BOOL OnQueryRow(int32_t statementId, const QzGlobal::CStorageValueVector& row, size_t& column) override;
  void RemoveFiles(ETaskFileDeleteOperation operation) override;

 protected:
  // The data and configuration files of an unfinished download at `path`.
  virtual void MakeTempFileNames(const std::u16string& path, std::u16string& data,
                                 std::u16string& configuration) const = 0;

 private:
  const int32_t singlePathStatement_;
  const int32_t batchPathStatement_;
};

class CDestroyP2spTaskProcessor final : public CDestroySingleFileTaskProcessor {
 public:
  explicit CDestroyP2spTaskProcessor(CTaskBasic* task) : CDestroySingleFileTaskProcessor(task, 191, 192) {}

 protected:
  void MakeTempFileNames(const std::u16string& path, std::u16string& data,
                         std::u16string& configuration) const override;
};

class CDestroyEmuleTaskProcessor final : public CDestroySingleFileTaskProcessor {
 public:
  explicit CDestroyEmuleTaskProcessor(CTaskBasic* task) : CDestroySingleFileTaskProcessor(task, 193, 194) {}

 protected:
  void MakeTempFileNames(const std::u16string& path, std::u16string& data,
                         std::u16string& configuration) const override;
};

}  // namespace QzTessary
