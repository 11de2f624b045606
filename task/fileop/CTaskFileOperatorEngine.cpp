/*
 * Turns the operators' engine calls into AQDL_ calls and the answers back into C++ completions. A
 * query moves its completion to the heap and passes the pointer along as user data; the matching
 * static handler takes it back, runs it and frees it. The adapter has no fields, so one instance
 * can serve all operators.
 */
#include "task/fileop/CTaskFileOperatorEngine.h"

#include <memory>
#include <utility>

#include "kernel/engine/EngineOperations.h"

namespace QzTessary {
namespace {

// The completion travels through the engine worker as its user pointer.
template <class Done>
void* Hold(Done done) {
  // Ownership leaves C++ hands here: the object lives until a handler passes the pointer to Take.
  return new Done(std::move(done));
}

// Done must be the very type given to Hold, since a void pointer carries none. Take may be called
// only once per pointer. In the handlers the returned owner is a temporary, so the completion and
// the references it captured are freed at the end of the statement that runs it.
template <class Done>
std::unique_ptr<Done> Take(void* user) {
  return std::unique_ptr<Done>(static_cast<Done*>(user));
}

class QueuedTaskFileOperatorEngine final : public CTaskFileOperatorEngine {
 public:
  void SetP2spTaskIndex(int32_t id, const QZP2spTaskIndexInfo& info) override {
    AQDL_SetP2spTaskIndex(static_cast<uint32_t>(id), &info);
  }
  void AddServer(int32_t id, int subFile, const QZServerInfo& server) override {
    AQDL_AddServer(static_cast<uint32_t>(id), subFile, server.resourceType, server.url, server.referenceUrl,
                   server.cookie, server.maxConnections);
  }
  void DiscardServer(int32_t id, int subFile, const std::u16string& url) override {
    AQDL_DiscardServer(static_cast<uint32_t>(id), subFile, url.c_str());
  }
  void BatchAddPeer(int32_t id, int subFile, std::span<const QZPeerInfo> peers) override {
    AQDL_BatchAddPeer(static_cast<uint32_t>(id), subFile, peers.data(), static_cast<uint32_t>(peers.size()));
  }
  void BatchDiscardPeer(int32_t id, int subFile, std::span<const char* const> peerIds) override {
    AQDL_BatchDiscardPeer(static_cast<uint32_t>(id), subFile, peerIds.data(), static_cast<uint32_t>(peerIds.size()));
  }
  void QueryPlayInfo(int32_t id, int subFile, PlayInfoDone done) override {
    AQDL_QueryPlayInfo(static_cast<uint32_t>(id), subFile, &OnPlayInfo, Hold(std::move(done)));
  }
  void QueryTaskIndex(int32_t id, int subFile, IndexDone done) override {
    AQDL_QueryTaskIndex(static_cast<uint32_t>(id), subFile, &OnIndex, Hold(std::move(done)));
  }
  void GetUnRecvdRangeArray(int32_t id, int subFile, RangesDone done) override {
    AQDL_GetUnRecvdRangeArray(static_cast<uint32_t>(id), subFile, &OnRanges, Hold(std::move(done)));
  }

 private:
  static int OnPlayInfo(uint32_t, int, int result, uint32_t skipped, const QZPlayInfo* info, void* user) {
    // An answer counts only if it was not skipped and its result is 0. With skipped 1 and result 0
    // the completion gets false and null, even if the engine passed a record.
    const bool answered = skipped == 0 && result == 0;
    (*Take<PlayInfoDone>(user))(answered, answered ? info : nullptr);
    return 0;
  }
  static int OnIndex(uint32_t, int, int result, uint32_t skipped, const QZTaskIndex* index, void* user) {
    const bool answered = skipped == 0 && result == 0;
    (*Take<IndexDone>(user))(answered, answered ? index : nullptr);
    return 0;
  }
  // The range answer carries no result: a null list is the failure.
  static int OnRanges(uint32_t, int, uint32_t skipped, const QZRangeArrayInfo* ranges, void* user) {
    const bool answered = skipped == 0 && ranges != nullptr;
    (*Take<RangesDone>(user))(answered, answered ? ranges : nullptr);
    return 0;
  }
};

}  // namespace

CTaskFileOperatorEngine& CTaskFileOperatorEngine::Queued() {
  // Built on the first call and kept until the process ends; callers get a reference and do not
  // own it.
  static QueuedTaskFileOperatorEngine engine;
  return engine;
}

}  // namespace QzTessary
