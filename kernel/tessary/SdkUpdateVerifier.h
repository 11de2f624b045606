#pragma once

// Decides whether a waiting engine update may be swapped in. Downloaded code
// is loaded only when the update folder carries "manifest.sha256" (lines of
// a SHA-256 in hexadecimal and a file name, as sha256sum writes them) that
// lists every other file of the folder, subfolders included, with its right
// digest, and "manifest.sig", a signature of that manifest by the key whose
// public half (PEM, RSA or ECDSA) the setting TESSARY_SDK_UPDATE_KEY names.
//
// Threads: any; it holds no state.

#include <string>

namespace QzTessary {

inline constexpr char16_t kSdkUpdateManifestName[] = u"manifest.sha256";
inline constexpr char16_t kSdkUpdateSignatureName[] = u"manifest.sig";
inline constexpr char kSdkUpdateKeySetting[] = "SDK_UPDATE_KEY";

class CSdkUpdateVerifier {
 public:
  // `folder` ends in '/'. False without a key setting, with a manifest that
  // does not match the folder, or with a signature that does not verify.
  static bool IsTrusted(const std::u16string& folder);
  // The same with the key file named directly.
  static bool IsTrusted(const std::u16string& folder, const std::string& publicKeyPath);
};

}  // namespace QzTessary
