#include "kernel/tessary/SdkUpdateVerifier.h"

#include <mbedtls/md.h>
#include <mbedtls/pk.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "foundation/util/TextConversion.h"
#include "platform/file/FileAttributes.h"
#include "platform/file/FileFinder.h"
#include "platform/file/SystemPath.h"
#include "platform/settings/Settings.h"

namespace QzTessary {

namespace {

using Digest = std::array<unsigned char, 32>;

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadBytes(const std::string& systemPath) {
  std::ifstream file(systemPath, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::string> ReadBytes(const std::u16string& path) {
  auto systemPath = tessary::platform::ToSystemPath(path);
  if (!systemPath) return std::nullopt;
  return ReadBytes(*systemPath);
}

bool Sha256(const std::string& bytes, Digest& digest) {
  const auto* input = reinterpret_cast<const unsigned char*>(bytes.data());
#if MBEDTLS_VERSION_MAJOR >= 3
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
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) return std::nullopt;
    Digest digest{};
    for (size_t i = 0; i < 32; ++i) {
      int high = HexValue(line[2 * i]);
      int low = HexValue(line[2 * i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::string name = line.substr(66);
    if (!entries.emplace(std::move(name), digest).second) return std::nullopt;
  }
  return entries;
}

// Every file under `folder` (ends in '/'), named relative to the update
// folder (`prefix` is the part of the path below it).
bool CollectFiles(const std::u16string& folder, const std::u16string& prefix, std::vector<std::u16string>& files) {
  tessary::platform::FileFinder finder(folder);
  if (finder.error() != ERROR_SUCCESS) return false;
  tessary::platform::FileEntry entry;
  while (finder.Next(entry)) {
    // A link could make the walk leave the folder or loop: never trusted.
    if ((entry.attributes & tessary::platform::FileAttribute::kReparsePoint) != 0) return false;
    if ((entry.attributes & tessary::platform::FileAttribute::kDirectory) != 0) {
      if (!CollectFiles(folder + entry.name + u"/", prefix + entry.name + u"/", files)) return false;
    } else {
      files.push_back(prefix + entry.name);
    }
  }
  return finder.error() == ERROR_NO_MORE_FILES;
}

bool ManifestMatchesFolder(const std::u16string& folder, const std::map<std::string, Digest>& manifest) {
  std::vector<std::u16string> files;
  if (!CollectFiles(folder, u"", files)) return false;
  size_t listed = 0;
  for (const std::u16string& name : files) {
    if (name == kSdkUpdateManifestName || name == kSdkUpdateSignatureName) continue;
    auto entry = manifest.find(tessary::WideToUtf8String(name));
    if (entry == manifest.end()) return false;
    auto bytes = ReadBytes(folder + name);
    Digest digest{};
    if (!bytes || !Sha256(*bytes, digest) || digest != entry->second) return false;
    ++listed;
  }
  return listed == manifest.size();
}

bool SignatureVerifies(const std::string& manifest, const std::string& signature, const std::string& keyPath) {
  auto pem = ReadBytes(keyPath);
  if (!pem || signature.empty()) return false;
  Digest digest{};
  if (!Sha256(manifest, digest)) return false;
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

bool CSdkUpdateVerifier::IsTrusted(const std::u16string& folder) {
  auto keyPath = tessary::platform::ReadSetting(kSdkUpdateKeySetting);
  if (!keyPath || keyPath->empty()) return false;
  return IsTrusted(folder, *keyPath);
}

bool CSdkUpdateVerifier::IsTrusted(const std::u16string& folder, const std::string& publicKeyPath) {
  auto manifestText = ReadBytes(folder + kSdkUpdateManifestName);
  auto signature = ReadBytes(folder + kSdkUpdateSignatureName);
  if (!manifestText || !signature) return false;
  auto manifest = ParseManifest(*manifestText);
  if (!manifest || manifest->empty()) return false;
  return ManifestMatchesFolder(folder, *manifest) && SignatureVerifies(*manifestText, *signature, publicKeyPath);
}

}  // namespace QzTessary
