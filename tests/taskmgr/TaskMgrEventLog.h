/*
 * Turns event calls from the task manager and its basic tasks into text that a test can compare
 * with an expected list. The handlers end in one of two Log overloads: the plain one appends to
 * events, while the one given a task writes text and id to taskEvents and then calls the plain
 * one. Destroy events therefore stand in both lists. The handlers return S_OK, so the log reports
 * no failure to the sender.
 */
#pragma once

// A listener for the task manager's tests: records the task-manager and
// task-basic events in firing order.

#include <span>
#include <string>
#include <vector>

#include "foundation/event/TaskEvents.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "task/ITaskBasic.h"

namespace tessary::test {

class EventLog : public platform::ObjectRoot, public ITaskMgrEvent, public ITaskBasicEvent {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    // The table is static because the returned span only points at it and must outlive the call.
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<EventLog, ITaskMgrEvent>(),
        platform::InterfaceEntryFor<EventLog, ITaskBasicEvent>(),
    };
    return kMap;
  }
  HRESULT OnInitialized(ITaskMgr*) override { return Log("mgr initialized"); }
  HRESULT OnUninitializing(ITaskMgr*) override { return Log("mgr uninitializing"); }
  HRESULT OnUninitialized(ITaskMgr*) override { return Log("mgr uninitialized"); }
  HRESULT OnTaskCreated(ITaskMgr*, ITaskBasic* task) override {
    // A plain pointer with no reference taken: it holds the latest created task and is valid only
    // while someone else keeps that task alive.
    createdTask = task;
    return Log("task created");
  }
  HRESULT OnTaskDestroying(ITaskMgr*, ITaskBasic* task) override { return Log("task destroying", task); }
  HRESULT OnTaskDestroyed(ITaskMgr*, ITaskBasic* task) override { return Log("task destroyed", task); }
  // Shares its name with the manager's handler; the parameter type alone decides which of the two
  // is overridden.
  HRESULT OnInitialized(ITaskBasic* task) override {
    initializedTask = task;
    return Log("basic initialized");
  }
  HRESULT OnReInitialized(ITaskBasic*) override { return Log("basic reinitialized"); }
  HRESULT OnUninitializing(ITaskBasic* task) override { return Log("basic uninitializing", task); }
  HRESULT OnUninitialized(ITaskBasic* task) override { return Log("basic uninitialized", task); }
  HRESULT OnStatusChanged(ITaskBasic*, LONG) override { return Log("basic status"); }
  HRESULT OnInRecycleStateChanged(ITaskBasic*) override { return Log("basic recycle"); }
  HRESULT OnCategoryChanged(ITaskBasic*) override { return Log("basic category"); }
  HRESULT OnUserReadChanged(ITaskBasic*) override { return Log("basic user read"); }
  HRESULT OnPlayableChanged(ITaskBasic*) override { return Log("basic playable"); }
  HRESULT OnBackgroundChanged(ITaskBasic*) override { return Log("basic background"); }

  std::vector<std::string> events;
  std::vector<std::string> taskEvents;
  ITaskBasic* createdTask = nullptr;
  ITaskBasic* initializedTask = nullptr;

 private:
  HRESULT Log(const char* event) {
    events.emplace_back(event);
    return S_OK;
  }
  // The destroy events also name the task, as "task destroyed 7".
  HRESULT Log(const char* event, ITaskBasic* task) {
    // Preset so that the text is well defined even if GetId writes nothing.
    ULONGLONG id = 0;
    task->GetId(&id);
    taskEvents.push_back(std::string(event) + " " + std::to_string(id));
    return Log(event);
  }
};

}  // namespace tessary::test
