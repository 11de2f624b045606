#pragma once

// The shapes shared by the engine operations that deliver nothing: a call of
// one entry with copies of the caller's arguments, with or without the task's
// handle in front. Texts are kept as strings and passed as their pointers.
//
// Threads: made on the posting thread, executed on the worker (AQDLCommand).

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>

#include "kernel/engine/AQDLCommand.h"
#include "kernel/engine/AQDLTaskManager.h"
#include "kernel/engine/EngineEntryTable.h"

namespace QzTessary {

// A command's copy of a caller's text; a null text becomes "".
inline std::u16string KeepText(const char16_t* text) { return text == nullptr ? u"" : text; }
inline std::string KeepText(const char* text) { return text == nullptr ? "" : text; }

// How an argument of an entry is kept in a command.
template <typename T>
struct KeptArgument {
  using Type = T;
  static T Keep(T value) { return value; }
  static T Pass(const T& value) { return value; }
};

template <>
struct KeptArgument<const char16_t*> {
  using Type = std::u16string;
  static std::u16string Keep(const char16_t* text) { return KeepText(text); }
  static const char16_t* Pass(const std::u16string& text) { return text.c_str(); }
};

template <>
struct KeptArgument<const char*> {
  using Type = std::string;
  static std::string Keep(const char* text) { return KeepText(text); }
  static const char* Pass(const std::string& text) { return text.c_str(); }
};

// The function type of the entry that `Entry` names in the table.
template <auto Entry>
using EntryFunction = std::remove_cvref_t<decltype(EngineEntryTable{}.*Entry)>;

// Runs `call` with the engine handle of adapter task `id` and the entry:
// kEngineNoHandle when the id has no handle, kEngineEntryUnbound when the
// entry is not bound.
template <typename Function, typename Call>
int CallForTask(uint32_t id, Function entry, Call&& call) {
  uint32_t handle = AQDLTaskManager::Instance().GetHandle(id);
  if (handle == 0) return kEngineNoHandle;
  if (entry == nullptr) return kEngineEntryUnbound;
  return call(handle, entry);
}

template <uint32_t N, auto Entry, typename Signature = EntryFunction<Entry>>
class EngineCallCommand;

// An engine-wide entry: (arguments...).
template <uint32_t N, auto Entry, typename... Args>
class EngineCallCommand<N, Entry, int (*)(Args...)> : public AQDLCommand<N> {
 public:
  explicit EngineCallCommand(Args... args) : args_(KeptArgument<Args>::Keep(args)...) {}

 protected:
  int DoExecute() override {
    auto entry = EngineEntries().*Entry;
    if (entry == nullptr) return kEngineEntryUnbound;
    return std::apply([entry](const auto&... kept) { return entry(KeptArgument<Args>::Pass(kept)...); },
                      args_);
  }

 private:
  std::tuple<typename KeptArgument<Args>::Type...> args_;
};

template <uint32_t N, auto Entry, typename Signature = EntryFunction<Entry>>
class TaskCallCommand;

// A task entry: (handle, arguments...), named by the adapter id.
template <uint32_t N, auto Entry, typename... Args>
class TaskCallCommand<N, Entry, int (*)(uint32_t, Args...)> : public AQDLCommand<N> {
 public:
  explicit TaskCallCommand(uint32_t id, Args... args)
      : id_(id), args_(KeptArgument<Args>::Keep(args)...) {}

 protected:
  int DoExecute() override {
    return CallForTask(id_, EngineEntries().*Entry, [this](uint32_t handle, auto entry) {
      return std::apply(
          [&](const auto&... kept) { return entry(handle, KeptArgument<Args>::Pass(kept)...); },
          args_);
    });
  }

 private:
  const uint32_t id_;
  std::tuple<typename KeptArgument<Args>::Type...> args_;
};

}  // namespace QzTessary
