#pragma once

// What a churn child tells the parent, one line a change, and what the
// parent makes of it. A round of changes is reported only once it is known to
// be saved; an intended destroy is reported before it is asked, since after
// a kill the task may or may not be gone.
//
//   C id       created and committed          N id k   renamed to revision k
//   D id k     description set to revision k  X id     destroyed
//   x id       about to be destroyed
//
// Names and descriptions carry their revision ("c" then "n1", "n2", ...; ""
// then "d1", "d2", ...), so a stored value later than the one reported, from
// a change the kill cut off before its report, is told from a lost one.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tessary::test {

std::string CreatedLine(uint64_t id);
std::string RenamedLine(uint64_t id, int revision);
std::string DescribedLine(uint64_t id, int revision);
std::string DestroyedLine(uint64_t id);
std::string DestroyingLine(uint64_t id);

std::u16string NameOfRevision(int revision);
std::u16string DescriptionOfRevision(int revision);
// The revision a stored text carries, or -1 when it is none of ours.
int NameRevision(const std::u16string& name);
int DescriptionRevision(const std::u16string& description);

// One stored task as the restarted kernel loads it.
struct StoredTask {
  int nameRevision = -1;
  int descriptionRevision = -1;
};

// What the reported lines promise: every complete line counts, a line the
// kill cut short does not.
class ChangeJournal {
 public:
  void Read(const std::string& text);
  // One message per promise the stored tasks break; empty when all hold.
  std::vector<std::string> Check(const std::map<uint64_t, StoredTask>& stored) const;
  size_t ReportedChanges() const { return reportedChanges_; }

 private:
  struct Promise {
    bool created = false;
    bool destroyed = false;
    bool mayBeGone = false;
    int nameRevision = 0;
    int descriptionRevision = 0;
  };
  std::map<uint64_t, Promise> promises_;
  size_t reportedChanges_ = 0;
};

}  // namespace tessary::test
