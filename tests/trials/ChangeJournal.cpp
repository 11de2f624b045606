/*
 * Writes changes as report lines, and turns such lines back into promises to hold against the
 * stored tasks. Read folds the lines into one promise per task id, where a later revision replaces
 * an earlier one, and further calls add to the same promises. Check then walks the promises, not
 * the stored tasks, so a stored task that no line mentions is not a fault.
 */
#include "tests/trials/ChangeJournal.h"

#include <sstream>

namespace tessary::test {
namespace {

std::string Line(char kind, uint64_t id) { return std::string(1, kind) + " " + std::to_string(id) + "\n"; }

std::string Line(char kind, uint64_t id, int revision) {
  return std::string(1, kind) + " " + std::to_string(id) + " " + std::to_string(revision) + "\n";
}

// Reads the number after the prefix: "n12" gives 1, then 1 * 10 + 2 = 12. A missing number,
// another prefix or a stray character gives -1.
int Revision(const std::u16string& text, char16_t prefix) {
  if (text.size() < 2 || text[0] != prefix) return -1;
  int value = 0;
  for (size_t index = 1; index < text.size(); ++index) {
    // The limit is tested before the multiplication, so the largest result is 100000000 * 10 + 9 =
    // 1000000009, which still fits a 32-bit int.
    if (text[index] < u'0' || text[index] > u'9' || value > 100000000) return -1;
    value = value * 10 + (text[index] - u'0');
  }
  return value;
}

std::u16string Numbered(char16_t prefix, int revision) {
  std::u16string text(1, prefix);
  for (char digit : std::to_string(revision)) text += static_cast<char16_t>(digit);
  return text;
}

}  // namespace

std::string CreatedLine(uint64_t id) { return Line('C', id); }
std::string RenamedLine(uint64_t id, int revision) { return Line('N', id, revision); }
std::string DescribedLine(uint64_t id, int revision) { return Line('D', id, revision); }
std::string DestroyedLine(uint64_t id) { return Line('X', id); }
std::string DestroyingLine(uint64_t id) { return Line('x', id); }

// Revision 0 is the name given at creation and has a form of its own, so numbering starts at "n1".
std::u16string NameOfRevision(int revision) { return revision == 0 ? u"c" : Numbered(u'n', revision); }
std::u16string DescriptionOfRevision(int revision) { return revision == 0 ? u"" : Numbered(u'd', revision); }

int NameRevision(const std::u16string& name) { return name == u"c" ? 0 : Revision(name, u'n'); }
int DescriptionRevision(const std::u16string& description) {
  return description.empty() ? 0 : Revision(description, u'd');
}

void ChangeJournal::Read(const std::string& text) {
  size_t start = 0;
  // Only text closed by a newline is read. A tail such as "N 4 " is dropped, as its number may be
  // missing or cut short.
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    std::istringstream line(text.substr(start, end - start));
    char kind = 0;
    uint64_t id = 0;
    int revision = 0;
    line >> kind >> id;
    if (kind == 'N' || kind == 'D') line >> revision;
    // A line whose id or revision does not parse is skipped before the map is touched, so it
    // creates no promise.
    if (!line) continue;
    Promise& promise = promises_[id];
    // An announced destroy is an intention, so it only excuses a missing task and is not counted
    // as a change.
    if (kind == 'x') {
      promise.mayBeGone = true;
      continue;
    }
    ++reportedChanges_;
    if (kind == 'C') promise.created = true;
    if (kind == 'X') promise.destroyed = true;
    if (kind == 'N') promise.nameRevision = revision;
    if (kind == 'D') promise.descriptionRevision = revision;
  }
}

std::vector<std::string> ChangeJournal::Check(const std::map<uint64_t, StoredTask>& stored) const {
  std::vector<std::string> broken;
  for (const auto& [id, promise] : promises_) {
    const std::string task = "task " + std::to_string(id);
    const auto found = stored.find(id);
    // This comes first because a destroyed task was normally also created and announced; the later
    // checks would accept it as still stored.
    if (promise.destroyed) {
      if (found != stored.end()) broken.push_back(task + ": reported destroyed, still stored");
      continue;
    }
    if (!promise.created) continue;
    if (found == stored.end()) {
      // A missing task is excused once its destroy was announced. If it is still stored, its
      // revisions are checked like those of the others.
      if (!promise.mayBeGone) broken.push_back(task + ": reported created, not stored");
      continue;
    }
    // A later revision is a change saved before its report was due.
    if (found->second.nameRevision < promise.nameRevision) {
      // A foreign name has revision -1, below even the 0 of a task never renamed, so it is
      // reported as well.
      broken.push_back(task + ": name revision " + std::to_string(found->second.nameRevision) +
                       ", reported " + std::to_string(promise.nameRevision));
    }
    // Tested on its own, so one task can give a message for its name and another for its
    // description.
    if (found->second.descriptionRevision < promise.descriptionRevision) {
      broken.push_back(task + ": description revision " + std::to_string(found->second.descriptionRevision) +
                       ", reported " + std::to_string(promise.descriptionRevision));
    }
  }
  return broken;
}

}  // namespace tessary::test
