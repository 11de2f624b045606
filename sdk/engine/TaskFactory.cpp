/*
 * Turns the arguments of a create call into a task: it checks them, derives the target and
 * in-progress paths, picks the source of the bytes and hands over the values for the configuration
 * files. Unusable arguments set `error` and give null. A network worker or a torrent session,
 * where one is passed, does the real transfer; without it the content is simulated, except that
 * file URLs are copied. The torrent path builds its file list first, because the session's request
 * is derived from it.
 */
#include "sdk/engine/TaskFactory.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "sdk/engine/FileNames.h"
#include "sdk/engine/SteppedSources.h"
#include "sdk/engine/TempFiles.h"
#include "sdk/engine/TextCodec.h"
#include "sdk/engine/Torrent.h"
#include "sdk/engine/http/HttpSource.h"
#include "sdk/include/DownloadEngineControl.h"
#include "sdk/linkparser/LinkText.h"

namespace brevix {
namespace {

// An empty folder gives the name alone. With an empty name the result is the folder ending in a
// slash, which BtRequestOf uses as a prefix.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The one file of a P2sp or eMule download, in progress under `dataSuffix`.
TaskFile SingleFile(const std::string& savePath, const std::string& name,
                    std::string_view dataSuffix, uint64_t size) {
  TaskFile file;
  file.name = name;
  file.target = Join(savePath, name);
  file.data = file.target + std::string(dataSuffix);
  file.size = size;
  return file;
}

// The value of `key` in a query text "a=1&b=2", or "".
std::string QueryValue(const std::string& query, const std::string& key) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    // Key and '=' are compared together, so "xt" does not match "xtra=1". The first match wins,
    // and an empty value looks the same as a missing key.
    if (pair.compare(0, key.size() + 1, key + "=") == 0) {
      return morvale::PercentDecode(pair.substr(key.size() + 1), true);
    }
    start = end + 1;
  }
  return "";
}

// `url` without the user name and password of its authority: they stay in
// the kernel's task row, never in a file beside the download.
std::string WithoutUserInfo(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t start = scheme + 3;
  const size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const size_t at = url.rfind('@', end - 1);
  if (at == std::string::npos || at < start || end == start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

}  // namespace

// Chooses among four sources. A file URL is copied with or without `network`. With `network`, a
// URL it can fetch goes to HttpSource and any other gets a source that fails; without it, the rest
// is simulated.
std::unique_ptr<EngineTask> MakeP2spTask(const std::string& url, const std::string& referer,
                                         const std::string& cookie, const std::string& savePath,
                                         std::string fileName,
                                         const std::shared_ptr<http::HttpWorker>& network, int& error) {
  static constexpr std::string_view kFileScheme = "file://";
  if (url.empty() || savePath.empty()) {
    error = kBrevixErrorBadArgument;
    return nullptr;
  }
  const bool fetched = network != nullptr && http::IsFetchedUrl(url);
  // A name the caller fixed stays; one taken from the URL gives way to the
  // server's.
  const bool nameFromServer = fileName.empty();
  std::string source;
  if (url.compare(0, kFileScheme.size(), kFileScheme) == 0) {
    source = morvale::PercentDecode(url.substr(kFileScheme.size()), false);
    // Dropping 9 characters keeps the slash: "localhost/tmp/a" becomes "/tmp/a".
    if (source.compare(0, 10, "localhost/") == 0) source = source.substr(9);
  }
  if (fileName.empty()) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    fileName = VisibleName(morvale::PercentDecode(path.substr(path.find_last_of('/') + 1), false));
    if (!IsPlainFileName(fileName)) fileName = "download";
  }
  // A name from the URL was checked above and replaced if unfit; this turns down one the caller
  // fixed.
  if (!IsPlainFileName(fileName)) {
    error = kBrevixErrorBadArgument;
    return nullptr;
  }
  // Only a scripted engine makes content up.
  const bool madeUp = network == nullptr && source.empty();
  const bool refused = network != nullptr && !fetched && source.empty();
  // Fetched and refused downloads start at size 0, as no size is known yet.
  TaskFile file = SingleFile(savePath, fileName, kP2spDataSuffix, fetched || refused ? 0 : kBrevixSimulatedSize);
  std::error_code ignored;
  if (!source.empty()) {
    // A missing source keeps the simulated size and fails at its first read.
    auto size = std::filesystem::file_size(source, ignored);
    // On failure file_size returns the largest value of its type, which must not become the task's
    // size.
    if (!ignored) file.size = size;
  }
  std::string config = file.target + std::string(kP2spConfigSuffix);
  const std::string storedUrl = WithoutUserInfo(url);
  ConfigValues values{{std::string(kKeyUrl), storedUrl}, {std::string(kKeySize), std::to_string(file.size)}};
  std::unique_ptr<TransferSource> content;
  if (fetched) {
    http::HttpRequest request;
    // The request keeps the user name and password that the stored URL leaves out.
    request.url = url;
    request.referer = referer;
    request.cookie = cookie;
    // The bytes an earlier download of this URL left continue only the
    // entity they came from.
    auto earlier = ReadConfigFile(config);
    // Compared in the stripped form, the one written to the file; comparing `url` itself would
    // never match when it carries a password.
    if (earlier && (*earlier)[std::string(kKeyUrl)] == storedUrl) {
      request.validator = (*earlier)[std::string(kKeyValidator)];
      if (!request.validator.empty()) values[std::string(kKeyValidator)] = request.validator;
      // A missing or unreadable size becomes 0.
      request.knownSize = morvale::ParseDecimal((*earlier)[std::string(kKeySize)]).value_or(0);
    }
    content = std::make_unique<http::HttpSource>(network, std::move(request), nameFromServer);
  } else if (refused) {
    // The task is still created: this failure shows in the source's report, not in `error`.
    content = MakeFailedSource(kBrevixFailureUnknownScheme);
  } else {
    content = madeUp ? MakeSimulatedSource() : MakeFileCopySource(source);
  }
  auto task = std::make_unique<EngineTask>(EngineTask::Channel::Origin, fileName,
                                           std::vector<TaskFile>{file}, std::move(content));
  task->SetConfigFile(config, std::move(values));
  return task;
}

std::unique_ptr<EngineTask> MakeEmuleTask(const std::string& link, const std::string& savePath,
                                          std::string fileName, int& error) {
  // ed2k://|file|NAME|SIZE|HASH|/
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar = link.find('|'); bar != std::string::npos; bar = link.find('|', start)) {
    parts.push_back(link.substr(start, bar - start));
    start = bar + 1;
  }
  // The count is checked before parts[3] is read; too few parts leave `size` empty, which also
  // keeps the next test from indexing them.
  auto size = parts.size() < 5 ? std::nullopt : morvale::ParseDecimal(parts[3]);
  if (!size || parts[0] != "ed2k://" || parts[1] != "file" || savePath.empty()) {
    error = kBrevixErrorBadArgument;
    return nullptr;
  }
  if (fileName.empty()) fileName = morvale::PercentDecode(parts[2], false);
  if (!IsPlainFileName(fileName)) {
    error = kBrevixErrorBadArgument;
    return nullptr;
  }
  TaskFile file = SingleFile(savePath, fileName, kEmuleDataSuffix, *size);
  auto task = std::make_unique<EngineTask>(EngineTask::Channel::CommonP2p, fileName,
                                           std::vector<TaskFile>{file}, MakeSimulatedSource());
  task->SetConfigFile(file.target + std::string(kEmuleConfigSuffix),
                      {{std::string(kKeyEd2k), link}});
  return task;
}

std::vector<TaskFile> BtTaskFiles(const TorrentInfo& torrent, const std::string& folder,
                                  const std::string& selection) {
  std::vector<TaskFile> files;
  // Runs over unselected files too, so each offset is a position in the whole torrent: sizes 10,
  // 20 and 5 give 0, 10 and 30.
  uint64_t offset = 0;
  for (size_t i = 0; i < torrent.files.size(); ++i) {
    const TorrentFile& entry = torrent.files[i];
    TaskFile file;
    file.index = static_cast<uint32_t>(i);
    file.relativePath = entry.relativePath;
    file.name = entry.name;
    // The kernel names the task's folder (its save path, or the save path
    // and the task's name): the torrent's files lie directly below it.
    file.target = Join(folder, entry.relativePath + entry.name);
    file.data = file.target + std::string(kBtDataSuffix);
    file.contentOffset = offset;
    file.size = entry.size;
    // A selection shorter than the file list leaves the remaining files unselected; an empty one
    // selects none.
    file.selected = i < selection.size() && selection[i] == '1';
    offset += entry.size;
    files.push_back(std::move(file));
  }
  return files;
}

bt::BtRequest BtRequestOf(const std::string& seedPath, const std::string& folder,
                          const std::vector<TaskFile>& files) {
  // Every path was made by joining below the folder.
  const std::string prefix = Join(folder, "");
  auto below = [&prefix](const std::string& path) {
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : std::string();
  };
  bt::BtRequest request{seedPath, folder, {}};
  for (const TaskFile& file : files) {
    // First where the file lies now, then its final name. Unselected files are passed as well, so
    // the entries keep the order of `files`.
    request.files.push_back({below(file.placed ? file.target : file.data), below(file.target), file.selected,
                             file.size});
  }
  return request;
}

std::unique_ptr<EngineTask> MakeBtTask(const std::string& seedPath, const std::string& folder,
                                       const std::string& selection, bt::BtSession* session, int& error) {
  auto torrent = ReadTorrentFile(seedPath);
  if (!torrent || folder.empty()) {
    error = kBrevixErrorBadArgument;
    return nullptr;
  }
  std::vector<TaskFile> files = BtTaskFiles(*torrent, folder, selection);
  ConfigValues config{{std::string(kKeySeed), seedPath}, {std::string(kKeyFolder), folder}};
  for (TaskFile& file : files) {
    // Unselected files get no data key and are never marked as placed.
    if (!file.selected) continue;
    config[std::string(kKeyDataPrefix) + std::to_string(file.index)] = file.data;
    // libtorrent checks a file an earlier run completed where it lies.
    std::error_code ignored;
    // A data file beside the target means the download is still under way, so the data file is the
    // one to continue.
    file.placed = session != nullptr && std::filesystem::is_regular_file(file.target, ignored) &&
                  !std::filesystem::exists(file.data, ignored);
  }
  std::unique_ptr<TransferSource> source = MakeSimulatedSource();
  if (session != nullptr) {
    // Must come after the loop, since BtRequestOf reads `placed`, and before `files` is moved into
    // the task.
    source = session->Download(BtRequestOf(seedPath, folder, files), error);
    if (!source) return nullptr;
  }
  // Naming both files by info hash keeps torrents whose seed files share a folder apart.
  std::string hex = HexUpper(torrent->infoHash.data(), torrent->infoHash.size());
  std::string configFolder = std::filesystem::path(seedPath).parent_path().string();
  auto task = std::make_unique<EngineTask>(EngineTask::Channel::CommonP2p, torrent->name,
                                           std::move(files), std::move(source));
  task->SetFilesFolder(folder);
  task->SetConfigFile(Join(configFolder, hex + std::string(kBtConfigSuffix)), std::move(config));
  task->SetResumeFile(Join(configFolder, hex + std::string(kBtResumeSuffix)),
                      {{std::string(kKeySelection), selection}});
  return task;
}

std::unique_ptr<EngineTask> MakeMagnetTask(const std::string& link, const std::string& torrentPath,
                                           bt::BtSession* session, int& error) {
  static constexpr std::string_view kPrefix = "magnet:?";
  static constexpr std::string_view kTopic = "urn:btih:";
  // Any other link leaves the query empty, so no topic is found and the check below refuses it.
  std::string query = link.compare(0, kPrefix.size(), kPrefix) == 0 ? link.substr(kPrefix.size()) : "";
  std::string topic = QueryValue(query, "xt");
  auto name = std::filesystem::path(torrentPath).filename().string();
  // A topic of the prefix alone carries no hash and is refused too.
  if (topic.compare(0, kTopic.size(), kTopic) != 0 || topic.size() == kTopic.size() ||
      !IsPlainFileName(name)) {
    error = kBrevixErrorBadArgument;
    return nullptr;
  }
  std::string title = QueryValue(query, "dn");
  // Without a usable "dn" the title is the text after "urn:btih:".
  if (!IsPlainFileName(title)) title = topic.substr(kTopic.size());
  uint64_t size = morvale::ParseDecimal(QueryValue(query, "xl")).value_or(kBrevixSimulatedSize);
  std::string torrent = MakeSingleFileTorrent(title, size);
  TaskFile file;
  file.name = name;
  file.target = torrentPath;
  // The task's file is the torrent itself, so this is its encoded length, not the "xl" size. It is
  // read before the move below gives the bytes away.
  file.size = torrent.size();
  std::unique_ptr<TransferSource> source = MakeBytesSource(std::move(torrent));
  if (session != nullptr) {
    // Replaces the simulated bytes; on failure the session's `error` goes back to the caller.
    source = session->FetchMetadata(link, torrentPath, error);
    if (!source) return nullptr;
  }
  return std::make_unique<EngineTask>(EngineTask::Channel::CommonP2p, name, std::vector<TaskFile>{file},
                                      std::move(source));
}

}  // namespace brevix
