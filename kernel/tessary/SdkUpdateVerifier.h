#pragma once

// Decides whether a waiting engine update may be swapped in, on a private copy
// of it, so that what was checked cannot change before it is loaded. The
// update folder is copied into a staging folder (platform/file/FolderStaging.h:
// no link followed, only regular files with one link, owned by the kernel's
// user or root and writable by nobody else) while each file is hashed. The copy
// is trusted when it carries "manifest.sha256" (lines of a SHA-256 in
// hexadecimal and a file name, as sha256sum writes them) that lists every
// other file of the folder, subfolders included, exactly once with its right
// digest, names matched as raw bytes, with no entry unlisted (an empty folder
// refuses too), and "manifest.sig", a signature of that manifest by the key
// whose public half (PEM, RSA or ECDSA) the setting TESSARY_SDK_UPDATE_KEY
// names. The key file must be a regular file, no link, owned by the kernel's
// user or root and writable by nobody else; it, the manifest and the
// signature are read without blocking and with a cap on their size.
//
// Threads: any; it holds no state.

#include <string>

#include "platform/file/FolderStaging.h"

namespace QzTessary {

inline constexpr char16_t kSdkUpdateManifestName[] = u"manifest.sha256";
inline constexpr char16_t kSdkUpdateSignatureName[] = u"manifest.sig";
inline constexpr char kSdkUpdateKeySetting[] = "SDK_UPDATE_KEY";

class CSdkUpdateVerifier {
 public:
  // Copies the update folder `update` into `staging` (a new folder named
  // `stagingPrefix` and a random suffix) and checks the copy. False, with
  // nothing staged, without a key setting, with a copy that fails, a
  // manifest that does not match it, or a signature that does not verify.
  static bool StageTrusted(const std::u16string& update, const std::u16string& stagingPrefix,
                           tessary::platform::FolderStaging& staging);
  // The same with the key file named directly.
  static bool StageTrusted(const std::u16string& update, const std::u16string& stagingPrefix,
                           tessary::platform::FolderStaging& staging, const std::string& publicKeyPath);
};

}  // namespace QzTessary
