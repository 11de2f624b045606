#pragma once

// The COM interfaces of a group task: IGroupTask (which begins with the ITask
// slots; declaration order is slot order) and the callback of its sub-task
// loads. Positions are places in the group's sub-task list, from 0. Methods
// named Is... answer S_OK for true and S_FALSE for false.
//
// Threads: owning thread only.

#include "tessary/ITask.h"
#include "tessary/ITaskMgr.h"

struct IGroupTask;

inline constexpr IID IID_IGroupTaskLoadSubTaskCallback =
    tessary::platform::MakeGuid("{3EB3A986-4336-4255-AF13-7F534B8BB97D}");

// ItemLoaded once for each sub-task of the range that reached the asked
// level, then Complete once.
struct IGroupTaskLoadSubTaskCallback : IUnknown {
  virtual HRESULT ItemLoaded(IGroupTask* group, ULONG cookie, ITask* task) = 0;
  virtual HRESULT Complete(IGroupTask* group, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IGroupTaskLoadSubTaskCallback() = default;
};

struct IGroupTask : ITask {
  // `position` 0xFFFFFFFF appends.
  virtual HRESULT InsertTask(ITaskBasic** tasks, ULONG count, ULONG position) = 0;
  virtual HRESULT Reserved23(ULONG a, ULONG b, ULONG c) = 0;
  virtual HRESULT Reserved24(ULONG a, ULONG b) = 0;
  virtual HRESULT GetSubTaskCount(ULONG* count) = 0;
  virtual HRESULT GetSubTask(ULONG position, ITaskBasic** task) = 0;
  // S_FALSE with 0xFFFFFFFF for a task that is no sub-task of this group.
  virtual HRESULT GetSubTaskIndex(ITaskBasic* task, ULONG* position) = 0;
  virtual HRESULT LoadSubTaskAsync(ULONG start, ULONG count, BOOL full, IGroupTaskLoadSubTaskCallback* callback,
                                   ULONG cookie) = 0;
  virtual HRESULT ResetDownloadSubTask(const ULONG* positions, ULONG count) = 0;
  // The chosen positions in ascending order; free with FreeDownloadSubTaskArray.
  virtual HRESULT GetDownloadSubTask(ULONG** positions, ULONG* count) = 0;
  virtual HRESULT FreeDownloadSubTaskArray(ULONG* positions) = 0;
  virtual HRESULT SetDownloadTask(ULONG position, BOOL download) = 0;
  virtual HRESULT IsDownloadTask(ULONG position) = 0;
  virtual HRESULT DownloadInOrder(BOOL inOrder) = 0;
  virtual HRESULT IsDownloadInOrder() = 0;
  virtual HRESULT SetDownloadingSubTaskCount(ULONG count) = 0;
  virtual HRESULT GetDownloadingSubTaskCount(ULONG* count) = 0;
  virtual HRESULT SetSmartMoveTimeout(ULONG seconds) = 0;
  virtual HRESULT GetSmartMoveTimeout(ULONG* seconds) = 0;
  virtual HRESULT GetSubTaskCountByStatus(ULONG status, ULONG* count) = 0;
  virtual HRESULT Reserved41() = 0;

 protected:
  ~IGroupTask() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IGroupTask>) { return IID_IGroupTask; }
constexpr IID InterfaceIdOf(std::type_identity<IGroupTaskLoadSubTaskCallback>) {
  return IID_IGroupTaskLoadSubTaskCallback;
}
