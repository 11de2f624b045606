#pragma once

// What the native client's parts share: the message pump, failure reports,
// reference and text holders, status names, completion callbacks and file
// comparison. Everything runs on the thread that owns the kernel.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "StackComObject.h"
#include "tessary/Bstr.h"
#include "tessary/ITaskBasic.h"
#include "tessary/TaskEvents.h"

namespace tessary::example {

// Dispatches the thread's messages until `done` or `timeout` passes.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Prints what failed, with the result code when there is one; answers 1.
int Fail(const char* what, HRESULT result = S_OK);

const char* StatusName(ULONG status);

bool SameBytes(const std::filesystem::path& left, const std::filesystem::path& right);

std::string Hex(const BYTE* bytes, size_t count);

// Holds one reference of a kernel object for a scope.
template <class T>
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { Reset(); }
  T** Out() {
    Reset();
    return &object_;
  }
  T* operator->() const { return object_; }
  T* Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }

 private:
  T* object_ = nullptr;
};

// A text the client owns, allocated by the kernel's allocator. The client
// hands the kernel ASCII only: its URL, its mkdtemp folder and its names.
class Text {
 public:
  explicit Text(const std::string& ascii);
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { SysFreeString(bstr_); }
  BSTR* Out() {
    SysFreeString(bstr_);
    bstr_ = nullptr;
    return &bstr_;
  }
  BSTR Get() const { return bstr_; }
  // The text as UTF-8, as file names are on this system; a lone surrogate
  // becomes U+FFFD.
  std::string Utf8() const;

 private:
  BSTR bstr_ = nullptr;
};

// Keeps the result that an asynchronous call's callback hands back; a
// callback with more to hear derives from it.
template <class Callback, class Source = ITaskBasic>
class Completion : public StackComObject<Callback> {
 public:
  HRESULT Complete(Source*, HRESULT hr, ULONG) override {
    result = hr;
    done = true;
    return S_OK;
  }
  HRESULT result = S_OK;
  bool done = false;
};
using StartCallback = Completion<ITaskBasicStartCallback>;
using StopCallback = Completion<ITaskBasicStopCallback>;

// Hears the task records' status changes, and the events of `More`; the
// records' other events change nothing here.
template <class... More>
class TaskStatusListener : public StackComObject<ITaskBasicEvent, More...> {
 public:
  HRESULT OnInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnReInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitializing(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnInRecycleStateChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnCategoryChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnUserReadChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnPlayableChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnBackgroundChanged(ITaskBasic*) override { return S_OK; }

 protected:
  ~TaskStatusListener() = default;
};

}  // namespace tessary::example
