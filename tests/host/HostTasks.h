#pragma once

// Tasks made the way a host makes them, through the library's own string
// allocator.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tessary/IP2spTask.h"
#include "tessary/ITaskMgr.h"
#include "tests/host/KernelLibrary.h"
#include "tests/sdk/engine/EngineFiles.h"

namespace tessary::test {

// A new, uncommitted P2sp task of `url`, saved as `name` in `folder`; null
// (and a test failure) when the manager refuses it.
inline IP2spTask* NewP2spTask(const KernelLibrary& library, ITaskMgr* taskMgr,
                                         const std::string& url, const std::filesystem::path& folder,
                                         const std::string& name) {
  auto text = [&library](const std::string& value) { return library.allocString(Wide(value).c_str()); };
  BSTR urlText = text(url);
  BSTR folderText = text(folder.string());
  BSTR nameText = text(name);
  BSTR none = text("");
  IP2spTask* task = nullptr;
  EXPECT_EQ(taskMgr->CreateP2spTask(urlText, nullptr, folderText, nameText, none, 0, 0, &task), S_OK);
  for (BSTR value : {urlText, folderText, nameText, none}) library.freeString(value);
  return task;
}

}  // namespace tessary::test
