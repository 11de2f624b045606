/*
 * Stands in for the real engine so that a test can see what a file operator asks of it. Calls that
 * change something become one text entry each, in the order they arrive. Queries leave no text;
 * their callbacks are queued by kind, and nothing here runs them, so the test picks when and in
 * what order to answer.
 */
#pragma once

// A file operator's engine that records every call as text ("<engine task
// id> <call> ...") and keeps the queries' completions until a test answers
// them.

#include <span>
#include <string>
#include <vector>

#include "platform/text/Utf8.h"
#include "task/fileop/CTaskFileOperatorEngine.h"

namespace tessary::test {

// Every engine call as text; the queries wait until the test answers them.
class RecordingFileOperatorEngine final : public QzTessary::CTaskFileOperatorEngine {
 public:
  void SetP2spTaskIndex(int32_t id, const QZP2spTaskIndexInfo& info) override {
    // The text below shows just three of the values, so the whole struct is kept too; each call
    // replaces the last one.
    lastIndex = info;
    Add(id, "index size=" + std::to_string(info.head.fileSize) + " ext=" + info.extensionName +
                " hashes=" + std::to_string(info.head.blockHashLength));
  }
  void AddServer(int32_t id, int subFile, const QZServerInfo& server) override {
    Add(id, "addserver " + std::to_string(subFile) + " " + platform::Utf16ToUtf8(server.url) + " max=" +
                std::to_string(server.maxConnections));
  }
  // The sub-file number is left out of the text, so a test cannot tell from the entry which one
  // was meant.
  void DiscardServer(int32_t id, int, const std::u16string& url) override {
    Add(id, "discardserver " + platform::Utf16ToUtf8(url));
  }
  void BatchAddPeer(int32_t id, int, std::span<const QZPeerInfo> peers) override {
    // A batch makes one entry however many peers it has; an empty batch leaves the bare word.
    std::string text = "addpeers";
    for (const QZPeerInfo& peer : peers) text += std::string(" ") + peer.peerId + "@" + peer.ip + ":" + std::to_string(peer.tcpPort);
    Add(id, text);
  }
  void BatchDiscardPeer(int32_t id, int, std::span<const char* const> peerIds) override {
    std::string text = "discardpeers";
    for (const char* peerId : peerIds) text += std::string(" ") + peerId;
    Add(id, text);
  }
  // The callback is moved into the list without its task id, so a test tells queries of one kind
  // apart by their order.
  void QueryPlayInfo(int32_t, int, PlayInfoDone done) override { playInfo.push_back(std::move(done)); }
  void QueryTaskIndex(int32_t, int, IndexDone done) override { index.push_back(std::move(done)); }
  void GetUnRecvdRangeArray(int32_t, int, RangesDone done) override { ranges.push_back(std::move(done)); }

  // For example, id 7 with "discardpeers a b" is kept as "7 discardpeers a b".
  void Add(int32_t id, const std::string& text) { calls.push_back(std::to_string(id) + " " + text); }

  std::vector<std::string> calls;
  QZP2spTaskIndexInfo lastIndex{};
  std::vector<PlayInfoDone> playInfo;
  std::vector<IndexDone> index;
  std::vector<RangesDone> ranges;
};

}  // namespace tessary::test
