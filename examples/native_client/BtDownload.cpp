/*
 * Runs one BitTorrent download from end to end against a tracker and seed of the demo's own; a
 * failed step prints a message and gives 1. DownloadTorrent keeps a fixed order, files, tracker,
 * torrent, seed, then parse, create, listen, start, check and stop, because later steps need
 * values from earlier ones. The kernel answers through callbacks, so the waits for it go through
 * RunUntil, which dispatches messages until a flag or status changes. TorrentWatch and
 * DownloadTorrent share the task's status and the deque of chosen files.
 */
#include "BtDownload.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ClientSupport.h"
#include "LocalHttpServer.h"
#include "LocalSeed.h"
#include "ProgressLine.h"
#include "tessary/IBtDownloadHelper.h"
#include "tessary/IBtSeedFileParser.h"
#include "tessary/IBtTask.h"
#include "tessary/IBtTaskExtra.h"
#include "tessary/TaskEvents.h"
#include "tessary/TaskStatus.h"

namespace tessary::example {

using namespace QzTessary;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPieceLength = 64 * 1024;
// Bounds each wait on its own, not the whole run. Its plain count, 60, also goes to
// LocalSeed::Seed, so a change of unit would change that argument too.
constexpr auto kWait = std::chrono::seconds(60);
constexpr char kTorrentName[] = "album";

struct DemoFile {
  std::vector<std::string> path;  // folders, then the name
  size_t size;
  bool chosen;  // downloaded; the others stay unselected
};

const DemoFile kDemoFiles[] = {
    {{"notes", "readme.txt"}, 300 * 1024, true},
    {{"photos", "2025", "beach.raw"}, 1536 * 1024, false},
    {{"photos", "2025", "forest.raw"}, 700 * 1024 + 123, true},
    {{"music", "track01.raw"}, 3 * 1024 * 1024, true},
    {{"music", "track02.raw"}, 2 * 1024 * 1024, false},
};

// Puts a slash between components but none in front: photos, 2025, beach.raw give
// photos/2025/beach.raw. A leading slash would make the path absolute, and library / path would
// then drop the library.
std::string Joined(const std::vector<std::string>& path) {
  std::string joined;
  for (const std::string& component : path) joined += (joined.empty() ? "" : "/") + component;
  return joined;
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Takes the low byte of each draw. The generator is seeded anew in each run, so the contents and
// with them the info hash differ between runs.
std::string RandomBytes(size_t size, std::mt19937_64& random) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return !error && static_cast<bool>(out);
}

using ParseDone = Completion<IBtSeedFileParserParseCallback, IBtSeedFileParser>;

// The torrent at `path` as the kernel's parser reads it, on its own thread.
HRESULT ParseTorrent(IBtDownloadHelper* helper, const fs::path& path, IBtSeedFileInfo** info) {
  Held<IBtSeedFileParser> parser;
  HRESULT hr = helper->CreateSeedFileParser(Wide(path.string()).c_str(), parser.Out());
  if (FAILED(hr)) return hr;
  // Keeps S_OK and false until the callback comes, so the wait looks at done and the result is
  // read only afterwards.
  ParseDone parsed;
  if (FAILED(hr = parser->ParseAsync(&parsed, 0))) return hr;
  if (!RunUntil([&] { return parsed.done; }, kWait)) return E_FAIL;
  if (FAILED(parsed.result)) return parsed.result;
  return parser->GetResult(info);
}

// Lists the files the parser found and answers the positions of the chosen
// ones; false when the list is not the demo's.
bool ChosenPositions(IBtSeedFileInfo* info, std::vector<ULONG>& positions) {
  Held<IFileInfoList> list;
  ULONG count = 0;
  if (FAILED(info->GetFileList(list.Out())) || FAILED(list->GetCount(&count))) return false;
  for (ULONG position = 0; position < count; ++position) {
    Held<IFileInfo> item;
    Text path, name;
    ULONGLONG size = 0;
    if (FAILED(list->GetItem(position, item.Out())) || FAILED(item->GetPath(path.Out())) ||
        FAILED(item->GetName(name.Out())) || FAILED(item->GetSize(&size))) {
      return false;
    }
    const std::string listed = path.Utf8() + name.Utf8();
    bool chosen = false;
    // Matching by path makes the result independent of the order in which the parser lists the
    // files; the position kept is the parser's, which CreateBtTask and GetFile take later.
    for (const DemoFile& file : kDemoFiles) chosen = chosen || (file.chosen && Joined(file.path) == listed);
    std::printf("  [%lu] %-24s %10s%s\n", static_cast<unsigned long>(position), listed.c_str(),
                FormatBytes(size).c_str(), chosen ? "  (chosen)" : "");
    if (chosen) positions.push_back(position);
  }
  return count == std::size(kDemoFiles);
}

// One chosen file of the task as the kernel reports it.
struct ChosenFile {
  Held<IBtFile> file;
  std::string path;  // in the torrent
  fs::path source;   // the demo's own copy
  // What the last progress line said: a status and a size change may come
  // with one answer.
  ULONGLONG reportedReceived = 0;
  ULONG reportedStatus = kBtFileUnreported;
};

// Follows the task's status and, through the kernel's file events, the
// progress of each chosen file, one line per change.
class TorrentWatch final : public TaskStatusListener<IBtFileEvent> {
 public:
  // Keeps a bare pointer and a reference, so the task and the deque must outlive the watch.
  TorrentWatch(ITaskBasic* task, std::deque<ChosenFile>& files) : task_(task), files_(files) {}

  HRESULT OnStatusChanged(ITaskBasic* task, LONG) override {
    // Status events of other tasks are ignored, so status follows this task alone;
    // DownloadTorrent's wait reads it.
    if (task != task_) return S_OK;
    task->GetStatus(&status);
    std::printf("status: %s\n", StatusName(status));
    return S_OK;
  }
  HRESULT OnStatusChanged(IBtFile* file) override { return Report(file); }
  HRESULT OnReceiveValidSizeChanged(IBtFile* file) override { return Report(file); }

  HRESULT OnDownloadChanged(IBtFile*) override { return S_OK; }
  HRESULT OnP2spTransferingChanged(IBtFile*) override { return S_OK; }
  HRESULT OnCidGcidReceived(IBtFile*) override { return S_OK; }

  ULONG status = TS_StandBy;

 private:
  // Reads the file's present values rather than relying on which event came, and prints only if
  // one changed since the last line. Files outside the deque match nothing and are passed over.
  HRESULT Report(IBtFile* file) {
    for (ChosenFile& chosen : files_) {
      // Files are told apart by object identity, which holds only while the kernel hands events
      // the same pointer that GetFile gave.
      if (chosen.file.Get() != file) continue;
      ULONGLONG received = 0, size = 0;
      ULONG fileStatus = kBtFileUnreported;
      file->GetReceiveValidSize(&received);
      file->GetFileSize(&size);
      file->GetStatus(&fileStatus);
      if (received == chosen.reportedReceived && fileStatus == chosen.reportedStatus) continue;
      chosen.reportedReceived = received;
      chosen.reportedStatus = fileStatus;
      // A size of 0 prints as 0.0 % instead of dividing by it; 1.5 MiB of 3 MiB prints as 50.0 %.
      std::printf("  %-24s %6.1f %%  %10s of %10s  %s\n", chosen.path.c_str(),
                  size == 0 ? 0.0 : 100.0 * static_cast<double>(received) / static_cast<double>(size),
                  FormatBytes(received).c_str(), FormatBytes(size).c_str(), FileStatusName(fileStatus));
    }
    return S_OK;
  }
  static const char* FileStatusName(ULONG status) {
    switch (status) {
      case kBtFileIdle: return "waiting";
      case kBtFileDownloading: return "downloading";
      case kBtFileComplete: return "complete";
      case kBtFileEnded: return "ended short";
      default: return "not reported";
    }
  }

  ITaskBasic* task_;
  std::deque<ChosenFile>& files_;
};

// The folder of the task's files: its save path and name.
fs::path TaskFolder(IBtTask* task) {
  Text savePath, name;
  task->GetSavePath(savePath.Out());
  task->GetName(name.Out());
  return fs::path(savePath.Utf8()) / name.Utf8();
}

// The file's place below the task's folder under `name`: its folder in the
// torrent, then the name.
fs::path FilePlace(IBtTask* task, IBtFile* file, const Text& name) {
  // Folder and name are joined as plain text, so the folder needs its own trailing slash, as in
  // photos/2025/. An empty folder puts the file directly below the task's folder.
  Text folder;
  file->GetFilePath(folder.Out());
  return TaskFolder(task) / (folder.Utf8() + name.Utf8());
}

// Each chosen file matches its source; the others were not downloaded.
int CheckFiles(IBtTask* task, IBtTaskExtra* extra, const std::deque<ChosenFile>& files) {
  for (const ChosenFile& chosen : files) {
    // Where the kernel says the file is now, under its current name.
    Text current;
    // An empty current name counts as no file on disk, here a failure and in the second loop the
    // expected answer.
    chosen.file->GetCurrentFileName(current.Out());
    if (current.Utf8().empty()) return Fail("a chosen file is not on disk");
    const fs::path at = FilePlace(task, chosen.file.Get(), current);
    if (!SameBytes(chosen.source, at)) return Fail("a downloaded file differs from its source");
    std::printf("  %s matches its source byte for byte\n", at.c_str());
  }
  ULONG count = 0;
  extra->GetFileCount(&count);
  for (ULONG position = 0; position < count; ++position) {
    Held<IBtFile> file;
    if (FAILED(extra->GetFile(position, file.Out())) || file->IsDownloadFile() == S_OK) continue;
    Text name, current;
    file->GetFileName(name.Out());
    file->GetCurrentFileName(current.Out());
    const fs::path place = FilePlace(task, file.Get(), name);
    if (!current.Utf8().empty() || fs::exists(place)) return Fail("a file that was not chosen was downloaded");
    std::printf("  %s was not chosen and is not there\n", place.c_str());
  }
  return 0;
}

}  // namespace

// Locals go in reverse order of declaration on every return, so the kernel objects taken here are
// released before the seed and the tracker end.
int DownloadTorrent(ITessary* kernel, ITaskMgr* taskMgr, const fs::path& folder, const fs::path& downloads) {
  // The demo's own files, and a torrent of them whose tracker is a web
  // server of the demo's own.
  std::mt19937_64 random{std::random_device{}()};
  const fs::path library = folder / "Library" / kTorrentName;
  for (const DemoFile& file : kDemoFiles) {
    if (!WriteBytes(library / Joined(file.path), RandomBytes(file.size, random))) {
      return Fail("a demo file could not be written");
    }
  }
  const fs::path seedFile = folder / (std::string(kTorrentName) + ".torrent");
  // The server starts before the torrent exists because the system picks its port when it binds,
  // and the announce URL written into the torrent needs that port. The file is opened per request,
  // so it may still be absent.
  LocalHttpServer tracker(seedFile);
  if (tracker.AnnounceUrl().empty()) return Fail("the local tracker could not listen");
  const std::string torrent = MakeTorrentOfFolder(library, tracker.AnnounceUrl(), static_cast<int>(kPieceLength));
  if (torrent.empty() || !WriteBytes(seedFile, torrent)) {
    return Fail("the torrent could not be written");
  }
  std::printf("torrent: %s (%zu files from %s), tracker %s\n", seedFile.c_str(), std::size(kDemoFiles), library.c_str(),
              tracker.AnnounceUrl().c_str());
  // The peer the kernel's engine downloads from: the demo's own session
  // seeding the files, which the tracker names.
  LocalSeed seed;
  // The seed gets the folder above album, since the paths of a multi-file torrent lie below a
  // folder of the torrent's name. A port of 0 counts as not started.
  if (!seed.Seed(seedFile, library.parent_path(), static_cast<int>(kWait.count())) || seed.Port() == 0) {
    return Fail("the demo's own seed did not start");
  }
  // Must come before the task starts: with the seed port at 0 the server answers an announce with
  // the torrent file instead of a peer.
  tracker.Track(seed.Port());
  std::printf("seeding them at 127.0.0.1:%u\n", static_cast<unsigned>(seed.Port()));

  Held<IBtDownloadHelper> helper;
  HRESULT hr = kernel->GetBtDownloadHelper(helper.Out());
  if (FAILED(hr)) return Fail("GetBtDownloadHelper", hr);
  // The tasks' copies of their torrents and the engine's records go here.
  const fs::path configuration = folder / "BtConfig";
  fs::create_directories(configuration);
  if (FAILED(hr = helper->SetConfigurationFilePath(Wide(configuration.string() + "/").c_str()))) {
    return Fail("SetConfigurationFilePath", hr);
  }
  Held<IBtSeedFileInfo> info;
  if (FAILED(hr = ParseTorrent(helper.Get(), seedFile, info.Out()))) return Fail("the torrent did not parse", hr);
  Text title;
  BYTE infoHash[20] = {};
  info->GetTitle(title.Out());
  info->GetInfoId(infoHash);
  std::printf("parsed: \"%s\", info hash %s\n", title.Utf8().c_str(), Hex(infoHash, sizeof(infoHash)).c_str());
  std::vector<ULONG> positions;
  if (!ChosenPositions(info.Get(), positions)) return Fail("the parsed file list is not the torrent's");

  Text seedPath(seedFile.string()), savePath(downloads.string() + "/"), name(title.Utf8());
  Held<IBtTask> task;
  hr = taskMgr->CreateBtTask(seedPath.Get(), info.Get(), savePath.Get(), name.Get(), positions.data(),
                             static_cast<ULONG>(positions.size()), nullptr, 0, task.Out());
  if (FAILED(hr)) return Fail("CreateBtTask", hr);
  if (FAILED(hr = task->Commit())) return Fail("Commit", hr);
  Held<ITaskBasic> basic;
  Held<ITaskExtra> extraBase;
  Held<IBtTaskExtra> extra;
  if (FAILED(hr = task->GetBasic(basic.Out())) || FAILED(hr = task->GetExtra(extraBase.Out())) ||
      FAILED(hr = extraBase->QueryInterface(IID_IBtTaskExtra, reinterpret_cast<void**>(extra.Out())))) {
    return Fail("the new task's objects", hr);
  }
  ULONGLONG id = 0;
  basic->GetId(&id);
  std::printf("task 0x%016llx: %s, %zu of %zu files chosen\n", static_cast<unsigned long long>(id),
              title.Utf8().c_str(), positions.size(), std::size(kDemoFiles));

  // A deque grows at its end without moving its elements, which ChosenFile needs because Held can
  // be neither copied nor moved.
  std::deque<ChosenFile> chosen;
  for (ULONG position : positions) {
    ChosenFile& file = chosen.emplace_back();
    Text folderText, fileName;
    if (FAILED(hr = extra->GetFile(position, file.file.Out())) || FAILED(file.file->GetFilePath(folderText.Out())) ||
        FAILED(file.file->GetFileName(fileName.Out()))) {
      return Fail("a chosen file of the task", hr);
    }
    file.path = folderText.Utf8() + fileName.Utf8();
    file.source = library / file.path;
  }

  TorrentWatch watch(basic.Get(), chosen);
  extra->TrackFile(TRUE);
  // Attached before Start so that no status change of the start is missed.
  if (FAILED(hr = taskMgr->AttachListener(static_cast<ITaskBasicEvent*>(&watch)))) return Fail("AttachListener", hr);
  StartCallback started;
  hr = basic->Start(FALSE, &started, 0);
  // started.result stays S_OK until the callback comes, so it ends the wait early only on a failed
  // start.
  auto over = [&] { return watch.status == TS_Seeding || watch.status == TS_Failed || FAILED(started.result); };
  const bool seeding = SUCCEEDED(hr) && RunUntil(over, kWait) && watch.status == TS_Seeding;
  int result = 0;
  if (FAILED(hr) || FAILED(started.result)) {
    result = Fail("Start", FAILED(hr) ? hr : started.result);
  } else if (!seeding) {
    result = Fail("the task did not come to seed");
  } else {
    result = CheckFiles(task.Get(), extra.Get(), chosen);
  }
  // Seeding goes on until it is stopped or its scheduled period ends.
  StopCallback stopped;
  hr = basic->Stop(&stopped, 0);
  // The stop is asked for after a failed run too, but its outcome counts only while result is 0,
  // so the first failure is the one kept. On a timeout stopped.result is still S_OK and Fail
  // prints no code.
  if (result == 0 && (FAILED(hr) || !RunUntil([&] { return stopped.done; }, kWait) || FAILED(stopped.result))) {
    result = Fail("the seeding did not stop", FAILED(hr) ? hr : stopped.result);
  }
  // No return lies between the attaching and this line, so the watch, which lives on the stack, is
  // detached before it goes.
  taskMgr->DetachListener(static_cast<ITaskBasicEvent*>(&watch));
  if (result != 0) return result;

  // Asked from the task itself, since the watch hears nothing more. Stopping a task that seeds has
  // to leave it TS_Succeeded, not TS_Stopped, for a return of 0.
  ULONG status = TS_Unknown;
  basic->GetStatus(&status);
  std::printf("seeding stopped; final status: %s\n", StatusName(status));
  return status == TS_Succeeded ? 0 : Fail("the stopped task is not succeeded");
}

}  // namespace tessary::example
