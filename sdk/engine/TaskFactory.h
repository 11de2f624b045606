#pragma once

// Builds the engine stand-in's tasks from the arguments of the create
// entries. Texts are UTF-8. Each answers the task, or nothing with the
// engine's error in `error`. Any thread.

#include <memory>
#include <string>

#include "sdk/engine/EngineTask.h"
#include "sdk/engine/Torrent.h"
#include "sdk/engine/bt/BtSession.h"
#include "sdk/engine/http/HttpWorker.h"

namespace brevix {

// An http://, https:// or ftp:// URL is downloaded on `network` (when not
// null), a file:// URL is copied from that file; other URLs are simulated.
std::unique_ptr<EngineTask> MakeP2spTask(const std::string& url, const std::string& referer,
                                         const std::string& cookie, const std::string& savePath,
                                         std::string fileName,
                                         const std::shared_ptr<http::HttpWorker>& network, int& error);
// "ed2k://|file|NAME|SIZE|HASH|/": simulated with the link's size.
std::unique_ptr<EngineTask> MakeEmuleTask(const std::string& link, const std::string& savePath,
                                          std::string fileName, int& error);
// The files of a torrent below `folder` (the kernel's folder of the task),
// those whose selection character is '1' selected.
std::vector<TaskFile> BtTaskFiles(const TorrentInfo& torrent, const std::string& folder,
                                  const std::string& selection);
// What `session` needs to move or seed `files`, which lie below `folder`.
bt::BtRequest BtRequestOf(const std::string& seedPath, const std::string& folder,
                          const std::vector<TaskFile>& files);
// The torrent's files below `folder`, those whose selection character is '1';
// downloaded through `session` when there is one, else simulated.
std::unique_ptr<EngineTask> MakeBtTask(const std::string& seedPath, const std::string& folder,
                                       const std::string& selection, bt::BtSession* session, int& error);
// Ends by writing a torrent at `torrentPath`: the metadata fetched through
// `session`, or without one a simulated torrent named after "dn", of size "xl".
std::unique_ptr<EngineTask> MakeMagnetTask(const std::string& link, const std::string& torrentPath,
                                           bt::BtSession* session, int& error);

}  // namespace brevix
