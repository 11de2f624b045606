/*
 * Builds the names of partial-download files from a target's path, then tests, deletes or lists
 * them. The existence tests and the deletion take their names from the two Make functions, so the
 * P2sp and Emule suffixes are written only there. Bt tasks work differently: the torrent is parsed
 * for its file list and hash, and the files found are listed for the caller, not deleted here.
 */
#include "foundation/util/TaskTempFiles.h"

#include "foundation/util/CHash20.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/PathText.h"
#include "foundation/util/SafeRelativePath.h"
#include "foundation/util/TextConversion.h"
#include "platform/file/FileSystem.h"

namespace tessary {

namespace {

// ERROR_SUCCESS when the file is gone or was never there.
DWORD DeleteIfPresent(const std::u16string& path, bool& was_there) {
  const DWORD error = platform::DeleteFile(path);
  // Other errors, such as access denied, count as a file that is still there.
  was_there = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  return was_there ? error : ERROR_SUCCESS;
}

void AddIfFile(const std::u16string& path, std::vector<std::u16string>& list) {
  if (FileExists(path)) list.push_back(path);
}

}  // namespace

void MakeP2spTempFileNames(const std::u16string& base, std::u16string& data,
                           std::u16string& configuration) {
  data = base + u".qznq";
  configuration = base + u".qznq.cfg";
}

void MakeEmuleTempFileNames(const std::u16string& base, std::u16string& data,
                            std::u16string& configuration) {
  // "/d/a.avi" gives "/d/a.avi.emule.qznq" and "/d/a.avi.qzemule.cfg".
  data = base + u".emule.qznq";
  configuration = base + u".qzemule.cfg";
}

BOOL P2spTempFilesExist(const std::u16string& base) {
  std::u16string data, configuration;
  MakeP2spTempFileNames(base, data, configuration);
  return FileExists(data) && FileExists(configuration) ? TRUE : FALSE;
}

BOOL EmuleTempFilesExist(const std::u16string& base) {
  std::u16string data, configuration;
  MakeEmuleTempFileNames(base, data, configuration);
  return FileExists(data) && FileExists(configuration) ? TRUE : FALSE;
}

HRESULT DeleteP2spTempFiles(const std::u16string& base) {
  std::u16string data, configuration;
  MakeP2spTempFileNames(base, data, configuration);
  bool data_there = false;
  bool configuration_there = false;
  // Both deletions run before either result is judged, so a locked data file does not keep the
  // configuration file from being removed.
  const DWORD data_error = DeleteIfPresent(data, data_there);
  const DWORD configuration_error = DeleteIfPresent(configuration, configuration_there);
  if (!data_there && !configuration_there) return E_FAIL;
  // A file that is still there is a failure, whatever the other one did.
  if (data_error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(data_error);
  if (configuration_error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(configuration_error);
  return S_OK;
}

// Finds are appended to both lists, which are not cleared first; a failed parse leaves them
// untouched.
HRESULT CollectBtTaskFiles(const std::u16string& save_directory,
                           const std::u16string& torrent_path,
                           std::vector<std::u16string>& data_files,
                           std::vector<std::u16string>& task_files) {
  QZTorrentFileInfo* torrent = nullptr;
  // An unbound parser answers 11, so it ends in E_FAIL too.
  if (ParseTorrentFile(WideToUtf8String(torrent_path).c_str(), &torrent) != 0 ||
      torrent == nullptr) {
    return E_FAIL;
  }
  for (uint32_t i = 0; i < torrent->fileCount; ++i) {
    const QZTorrentFileRecord& file = torrent->files[i];
    // Null fields become empty text: no folder means the save folder itself, while an empty name
    // is skipped below.
    const std::u16string folder = file.path != nullptr ? file.path : u"";
    const std::u16string name = file.name != nullptr ? file.name : u"";
    // Files are deleted from this list: nothing may point outside the save folder.
    if (!IsSafeRelativeFolder(folder) || !IsSafeFileName(name)) continue;
    // Plain joining needs save_directory to end in a separator: "/d/" + "cd1/" + "a.iso" gives
    // "/d/cd1/a.iso".
    const std::u16string path = save_directory + folder + name;
    if (FileExists(path + u".bt.qznq")) {
      data_files.push_back(path + u".bt.qznq");
    } else {
      AddIfFile(path, data_files);
    }
  }
  // The hash is turned into text before the release, as it lives inside the parsed record.
  const std::u16string hex = CHash20(torrent->infoHash, sizeof(torrent->infoHash)).ToHexString();
  ReleaseTorrentFileInfo(torrent);
  const std::u16string torrent_folder = GetDirectoryPart(torrent_path);
  // A torrent path without a folder would look in the working folder.
  if (!torrent_folder.empty()) {
    AddIfFile(torrent_folder + hex + u".qzbt.cfg", task_files);
    AddIfFile(torrent_folder + hex + u".qzbt.dat", task_files);
  }
  AddIfFile(save_directory + hex + u".torrent", task_files);
  return S_OK;
}

}  // namespace tessary
