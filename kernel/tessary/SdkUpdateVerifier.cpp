/*
 * Copies an engine update into a staging folder and decides whether that copy may be used. The
 * manifest and its signature are read from the copy, the manifest is parsed into a map from name
 * to digest, and that map is compared with the files and digests the staging recorded. Last, the
 * signature is checked over the manifest's raw bytes, which ties each listed digest to the key.
 * Any failure discards the copy, so a caller gets either a staging that passed every step or none.
 */
#include "kernel/tessary/SdkUpdateVerifier.h"

#include <mbedtls/md.h>
#include <mbedtls/pk.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

#include <array>
#include <map>
#include <optional>
#include <sstream>

#include "foundation/util/TextConversion.h"
#include "platform/file/CheckedFileRead.h"
#include "platform/file/SystemPath.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/settings/Settings.h"

namespace QzTessary {

namespace {

using Digest = std::array<unsigned char, 32>;

// Caps far above what an update carries, below what would eat the memory.
constexpr tessary::platform::FileChecks kManifestChecks{.max_size = 1 << 20};
constexpr tessary::platform::FileChecks kSignatureChecks{.max_size = 16 * 1024};
// The key lies outside the staged copy, so its owner and the folders above it are checked as well.
constexpr tessary::platform::FileChecks kKeyChecks{
    .max_size = 64 * 1024, .trusted_owner = true, .trusted_folders = true};

// Reads from the staged copy, not from the update folder, so the bytes checked are those that
// would be moved into place. Gives nothing when the path does not convert or the file fails
// `checks`.
std::optional<std::string> ReadStagedFile(const tessary::platform::FolderStaging& staging, std::u16string_view name,
                                          const tessary::platform::FileChecks& checks) {
  auto path = tessary::platform::ToSystemPath(staging.path() + u"/" + std::u16string(name));
  if (!path) return std::nullopt;
  return tessary::platform::ReadCheckedFile(*path, checks);
}

bool Sha256(const std::string& bytes, Digest& digest) {
  const auto* input = reinterpret_cast<const unsigned char*>(bytes.data());
#if MBEDTLS_VERSION_MAJOR >= 3
  // Mbed TLS 3 returns the error from the plain name, while version 2 has the `_ret` name for
  // that. The last argument, 0, selects SHA-256 and not SHA-224.
  return mbedtls_sha256(input, bytes.size(), digest.data(), 0) == 0;
#else
  return mbedtls_sha256_ret(input, bytes.size(), digest.data(), 0) == 0;
#endif
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "<64 hex digits><space><space or *><name>" per line; names relative to
// the folder with '/' between parts. Nothing for any malformed line or a
// name listed twice.
std::optional<std::map<std::string, Digest>> ParseManifest(const std::string& text) {
  std::map<std::string, Digest> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // getline leaves the '\r' of a CRLF line, which would otherwise become part of the file name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // 64 digits, two separators and at least one character of name make 67; the size is tested
    // first, so the indexes 64 and 65 exist.
    if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) return std::nullopt;
    Digest digest{};
    for (size_t i = 0; i < 32; ++i) {
      int high = HexValue(line[2 * i]);
      int low = HexValue(line[2 * i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      // "a3" gives 10 * 16 + 3 = 163.
      digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::string name = line.substr(66);
    // emplace keeps the first entry and reports false for a second one of the same name, which
    // refuses the whole manifest.
    if (!entries.emplace(std::move(name), digest).second) return std::nullopt;
  }
  return entries;
}

// Every staged file but the manifest and its signature is listed with its
// digest, every entry of the manifest was staged (a name lies once in a
// folder, so once each), and every folder holds a listed file.
bool ManifestMatchesStaging(const tessary::platform::FolderStaging& staging,
                            const std::map<std::string, Digest>& manifest) {
  const std::string manifestName = tessary::WideToUtf8String(kSdkUpdateManifestName);
  const std::string signatureName = tessary::WideToUtf8String(kSdkUpdateSignatureName);
  size_t listed = 0;
  for (const tessary::platform::FolderStaging::File& file : staging.files()) {
    if (file.name == manifestName || file.name == signatureName) continue;
    auto entry = manifest.find(file.name);
    if (entry == manifest.end() || entry->second != file.sha256) {
      tessary::platform::LogCause("an engine update file is unlisted or changed: " + file.name);
      return false;
    }
    ++listed;
  }
  // Each staged file counted above was found in the manifest, so equal counts mean that no entry
  // is left over: 3 files against 4 entries fail. A manifest that lists itself or its signature
  // fails here too, as the loop skips both.
  if (listed != manifest.size()) {
    tessary::platform::LogCause("an engine update lacks files its manifest lists");
    return false;
  }
  for (const std::string& folder : staging.folders()) {
    // In the sorted map, names below the folder follow directly from folder + "/", so looking at
    // one entry is enough. For "bin", the search for "bin/" passes over "bin-x" and stops at
    // "bin/tool"; the slash keeps "bin-x" from counting as a file of "bin".
    auto below = manifest.lower_bound(folder + "/");
    if (below == manifest.end() || below->first.compare(0, folder.size() + 1, folder + "/") != 0) {
      tessary::platform::LogCause("an engine update holds an unlisted folder: " + folder);
      return false;
    }
  }
  return true;
}

// Verifies the signature over the SHA-256 of the manifest text exactly as read, line ends
// included, with the public key at `keyPath`.
bool SignatureVerifies(const std::string& manifest, const std::string& signature, const std::string& keyPath) {
  auto pem = tessary::platform::ReadCheckedFile(keyPath, kKeyChecks);
  if (!pem) {
    tessary::platform::LogCause(
        "the engine update key file is missing, too large, or others could change it or the folders it lies in");
    return false;
  }
  if (signature.empty()) return false;
  Digest digest{};
  if (!Sha256(manifest, digest)) return false;
  // The context is initialised before parsing and freed after the whole chain, whichever step
  // fails; a return between the two would leak the key.
  mbedtls_pk_context key;
  mbedtls_pk_init(&key);
  // The PEM parser wants the terminating NUL counted.
  bool verified =
      mbedtls_pk_parse_public_key(&key, reinterpret_cast<const unsigned char*>(pem->c_str()), pem->size() + 1) == 0 &&
      (mbedtls_pk_can_do(&key, MBEDTLS_PK_RSA) || mbedtls_pk_can_do(&key, MBEDTLS_PK_ECDSA)) &&
      mbedtls_pk_verify(&key, MBEDTLS_MD_SHA256, digest.data(), digest.size(),
                        reinterpret_cast<const unsigned char*>(signature.data()), signature.size()) == 0;
  mbedtls_pk_free(&key);
  return verified;
}

}  // namespace

bool CSdkUpdateVerifier::StageTrusted(const std::u16string& update, const std::u16string& stagingPrefix,
                                      tessary::platform::FolderStaging& staging) {
  auto keyPath = tessary::platform::ReadSetting(kSdkUpdateKeySetting);
  // Without a configured key nothing is copied at all.
  if (!keyPath || keyPath->empty()) return false;
  return StageTrusted(update, stagingPrefix, staging, *keyPath);
}

bool CSdkUpdateVerifier::StageTrusted(const std::u16string& update, const std::u16string& stagingPrefix,
                                      tessary::platform::FolderStaging& staging, const std::string& publicKeyPath) {
  if (DWORD error = staging.Stage(update, stagingPrefix); error != ERROR_SUCCESS) {
    tessary::platform::LogCause("the engine update cannot be copied for checking, error " + std::to_string(error));
    return false;
  }
  auto manifestText = ReadStagedFile(staging, kSdkUpdateManifestName, kManifestChecks);
  auto signature = ReadStagedFile(staging, kSdkUpdateSignatureName, kSignatureChecks);
  std::optional<std::map<std::string, Digest>> manifest;
  // Parsed only when both files were read, so a manifest that holds a value also means that both
  // texts dereferenced below exist.
  if (manifestText && signature) manifest = ParseManifest(*manifestText);
  // The order matters: each test relies on the ones before it, and the key file is read only once
  // the contents match. An empty manifest is refused by itself, since it would match a staging
  // that holds no other files.
  bool trusted = manifest && !manifest->empty() && ManifestMatchesStaging(staging, *manifest) &&
                 SignatureVerifies(*manifestText, *signature, publicKeyPath);
  if (!trusted) staging.Discard();
  return trusted;
}

}  // namespace QzTessary
