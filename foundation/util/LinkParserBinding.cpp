#include "foundation/util/LinkParserBinding.h"

#include <map>

#include "platform/module/ModuleLoader.h"
#include "platform/thread/Mutex.h"

namespace tessary {

namespace {

// Guards the path, the loaded libraries and the bound entries.
platform::Mutex& BindingLock() {
  static platform::Mutex lock;
  return lock;
}

std::u16string& LibraryPath() {
  static std::u16string path;
  return path;
}

// Libraries by path, never freed; a failed load is tried again next time.
platform::ModuleHandle LoadLibraryCached(const std::u16string& path) {
  static std::map<std::u16string, platform::ModuleHandle> modules;
  platform::ModuleHandle& handle = modules[path];
  if (handle == nullptr) handle = platform::LoadModule(path).handle;
  return handle;
}

// One entry of the library. A failure is kept for the rest of the process
// once a path was set, as it is for a missing library or entry; before that,
// the next call tries again.
template <typename Function>
class EntryBinder {
 public:
  explicit EntryBinder(const char* name) : name_(name) {}

  Function Get() {
    platform::MutexLock guard(BindingLock());
    if (!tried_) {
      const std::u16string& path = LibraryPath();
      if (path.empty() || path.front() != u'/') return nullptr;
      tried_ = true;
      if (platform::ModuleHandle module = LoadLibraryCached(path)) {
        function_ = reinterpret_cast<Function>(platform::FindSymbol(module, name_));
      }
    }
    return function_;
  }

 private:
  const char* const name_;
  bool tried_ TESSARY_GUARDED_BY(BindingLock()) = false;
  Function function_ TESSARY_GUARDED_BY(BindingLock()) = nullptr;
};

}  // namespace

std::u16string GetMorvaleLibraryPath() {
  platform::MutexLock guard(BindingLock());
  return LibraryPath();
}

void SetMorvaleLibraryPath(const std::u16string& path) {
  platform::MutexLock guard(BindingLock());
  LibraryPath() = path;
}

int ParseMagnetUrl(const char* utf8_link, QZMagnetURLInfo** info) {
  static EntryBinder<QZParseMagnetURLWFunction> entry(kQZParseMagnetURLWEntry);
  auto function = entry.Get();
  return function == nullptr ? kLinkParserUnbound : function(utf8_link, info);
}

int ReleaseMagnetUrlInfo(QZMagnetURLInfo* info) {
  static EntryBinder<QZReleaseMagnetURLInfoWFunction> entry(kQZReleaseMagnetURLInfoWEntry);
  auto function = entry.Get();
  return function == nullptr ? 0 : function(info);
}

int ParseEd2kLink(const char* utf8_link, QZEd2kLinkInfo** info) {
  static EntryBinder<QZParseEd2kLinkWFunction> entry(kQZParseEd2kLinkWEntry);
  auto function = entry.Get();
  return function == nullptr ? kLinkParserUnbound : function(utf8_link, info);
}

int ReleaseEd2kLinkInfo(QZEd2kLinkInfo* info) {
  static EntryBinder<QZReleaseEd2kLinkInfoWFunction> entry(kQZReleaseEd2kLinkInfoWEntry);
  auto function = entry.Get();
  return function == nullptr ? 0 : function(info);
}

int ParseTorrentFile(const char* utf8_path, QZTorrentFileInfo** info) {
  static EntryBinder<QZParseTorrentFileWFunction> entry(kQZParseTorrentFileWEntry);
  auto function = entry.Get();
  return function == nullptr ? kLinkParserUnbound : function(utf8_path, info);
}

void ReleaseTorrentFileInfo(QZTorrentFileInfo* info) {
  static EntryBinder<QZReleaseTorrentFileInfoWFunction> entry(kQZReleaseTorrentFileInfoWEntry);
  if (auto function = entry.Get()) function(info);
}

}  // namespace tessary
