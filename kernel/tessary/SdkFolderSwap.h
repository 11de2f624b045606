#pragma once

// The engine folders below the module folder: "SDK/" holds the engine that
// is loaded, "SDKUpdate/" a downloaded update waiting to replace it, and
// "SDKBak/" the old engine while the swap runs. A stale "SDKBak/" is
// removed first. An "SDKUpdate" that is a link is refused. An update is
// swapped in only when CSdkUpdateVerifier trusts the private copy it makes
// ("SDKStaging.XXXXXX/"), and that copy is what moves into place as "SDK/",
// so the update cannot change between its check and its load; "SDKUpdate/"
// and "SDKBak/" are deleted only after the copy is in place, and the old
// "SDK/" comes back when that second rename fails, so a failed swap never
// leaves the module without an engine.
//
// Threads: the kernel's owning thread, before the engine is loaded.

#include <string>

namespace QzTessary {

// The name of the staging copy before its random suffix.
inline constexpr char16_t kSdkStagingPrefix[] = u"SDKStaging.";

class CSdkFolderSwap {
 public:
  enum class Result {
    kNoUpdate,      // nothing waits in "SDKUpdate/"
    kUntrusted,     // an update waits, but its manifest or signature fails
    kSwapped,       // "SDK/" now holds the update
    kKeptOld,       // a rename failed; "SDK/" is the old engine
  };

  // `moduleFolder` ends in '/'.
  static Result Run(const std::u16string& moduleFolder);
};

}  // namespace QzTessary
