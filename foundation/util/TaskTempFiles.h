#pragma once

// The temporary files that partial downloads leave beside their target,
// named by appending to the target's full path (the base). Stateless; any thread.

#include <string>
#include <vector>

#include "tessary/WinTypes.h"

namespace tessary {

void MakeP2spTempFileNames(const std::u16string& base, std::u16string& data,
                           std::u16string& configuration);
void MakeEmuleTempFileNames(const std::u16string& base, std::u16string& data,
                            std::u16string& configuration);
// TRUE when both files of the kind exist.
BOOL P2spTempFilesExist(const std::u16string& base);
BOOL EmuleTempFilesExist(const std::u16string& base);

// Deletes both P2sp files. E_FAIL when neither was there; the Win32 error
// as an HRESULT when one exists but cannot be deleted; S_OK otherwise.
HRESULT DeleteP2spTempFiles(const std::u16string& base);

// The files a Bt task left: for each torrent file below `save_directory`,
// its ".bt.qznq" partial file or else the file itself (entries whose path
// is not safe to join are passed over); and the task's "<HASH>.qzbt.cfg" and
// ".qzbt.dat" beside the torrent and "<HASH>.torrent" in the save folder,
// where they exist. E_FAIL when the torrent cannot be parsed.
HRESULT CollectBtTaskFiles(const std::u16string& save_directory,
                           const std::u16string& torrent_path,
                           std::vector<std::u16string>& data_files,
                           std::vector<std::u16string>& task_files);

}  // namespace tessary
