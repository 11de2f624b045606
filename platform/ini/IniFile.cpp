#include "platform/ini/IniFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/file/CheckedFileRead.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/thread/Mutex.h"

namespace tessary::platform {
namespace {

// A write reads the file, changes a line and replaces the whole file, so two
// writers at once would drop one another's change: the writers of this
// process take turns here, and those of all processes on the lock file.
Mutex g_write_lock;

// Holds the exclusive lock on "<store>.lock" for one write. The lock file
// lies in the store's folder, which other users may share: it is opened
// without following a link or blocking, and must be a regular file. It is
// never removed, since a writer may be waiting on it. A writer that holds it
// longer than kLockWait (another user holding it for good) fails the write.
class StoreWriteLock {
 public:
  static constexpr std::chrono::seconds kLockWait{10};

  explicit StoreWriteLock(const std::filesystem::path& store) {
    std::string path = store.string() + ".lock";
    fd_ = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat status {};
    if (fd_ < 0 || fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
      LogCause("the store's lock file cannot be opened, or is no regular file: " + path);
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (!(locked_ = flock(fd_, LOCK_EX | LOCK_NB) == 0)) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
        LogCause("the store's lock cannot be had: " + path);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~StoreWriteLock() {
    if (fd_ >= 0) close(fd_);  // closing the descriptor releases the lock
  }
  StoreWriteLock(const StoreWriteLock&) = delete;
  StoreWriteLock& operator=(const StoreWriteLock&) = delete;

  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  // The folder may be shared with other users: a link they planted as the
  // file is not followed (its target's lines would be handed out, and copied
  // into the store by the next write), nor a pipe read (it would block).
  std::optional<std::string> content = ReadCheckedFile(path.string(), {.max_size = IniFile::kMaxFileSize});
  if (!content) return lines;
  std::istringstream in(*content);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// The name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line, with the value after it.
bool SplitKey(std::string_view line, std::string_view& key, std::string_view& value) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = Trim(line.substr(0, equals));
  value = Trim(line.substr(equals + 1));
  return !key.empty() && key.front() != ';';
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// Names that read back as themselves: no blanks around them to be trimmed,
// no ']' ending a section's name early, no key that makes its line a
// comment or a section head, or splits at its own '='.
bool IsStorableSection(std::string_view section) {
  return !HasLineBreak(section) && Trim(section) == section &&
         section.find(']') == std::string_view::npos;
}

bool IsStorableKey(std::string_view key) {
  return !key.empty() && !HasLineBreak(key) && Trim(key) == key && key.front() != ';' &&
         key.front() != '[' && key.find('=') == std::string_view::npos;
}

bool ReplaceFile(const std::filesystem::path& path, const std::string& content) {
  // A fresh name, created exclusively: the folder may be shared with other
  // users, and a file opened at a name they can guess would follow a link
  // they planted there.
  std::string temporary = path.string() + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool written = fchmod(fd, 0644) == 0 &&  // readable by the other users, as the store is
                 write(fd, content.data(), content.size()) ==
                     static_cast<ssize_t>(content.size()) &&
                 fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string IniFile::ReadString(const std::filesystem::path& path, std::string_view section,
                                std::string_view key, std::string_view fallback,
                                size_t max_length) {
  bool in_section = false;
  for (const std::string& line : ReadLines(path)) {
    if (auto name = SectionName(line)) {
      in_section = SameName(*name, section);
      continue;
    }
    std::string_view line_key, value;
    if (in_section && SplitKey(line, line_key, value) && SameName(line_key, key)) {
      return std::string(Unquote(value).substr(0, max_length));
    }
  }
  return std::string(fallback.substr(0, max_length));
}

bool IniFile::WriteString(const std::filesystem::path& path, std::string_view section,
                          std::string_view key, std::string_view value) {
  if (path.empty() || !IsStorableSection(section) || !IsStorableKey(key) || HasLineBreak(value)) return false;
  std::string entry = std::string(key) + "=" + std::string(value);
  MutexLock hold(g_write_lock);
  StoreWriteLock store_lock(path);
  if (!store_lock.locked()) return false;
  std::vector<std::string> lines = ReadLines(path);
  std::optional<size_t> section_end;  // where a new key of the section goes
  bool in_section = false, done = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    if (auto name = SectionName(lines[i])) {
      in_section = SameName(*name, section);
      if (in_section) section_end = i + 1;
      continue;
    }
    std::string_view line_key, line_value;
    if (!in_section) continue;
    if (SplitKey(lines[i], line_key, line_value) && SameName(line_key, key)) {
      lines[i] = entry;
      done = true;
    } else if (!Trim(lines[i]).empty()) {
      section_end = i + 1;
    }
  }
  if (!done && section_end) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*section_end), entry);
  } else if (!done) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  std::ostringstream content;
  for (const std::string& line : lines) content << line << "\r\n";
  return ReplaceFile(path, content.str());
}

}  // namespace tessary::platform
