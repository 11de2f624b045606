#pragma once

// What a temporary file of an unfinished download says about it, read from
// the configuration file that the engine wrote beside it (or, for a Bt data
// file, beside the task's seed file). Paths are UTF-8. Any thread.

#include <optional>
#include <string>

namespace sarnic {

struct ReimportAnswer {
  std::string answer;  // URL, ed2k link or seed-file path
  std::string detail;  // the data file, or the Bt download folder
};

// `tempFile` may name the data file (also of the older ".nq" names) or the
// configuration file of a download. A Bt download is named by its
// ".qzbt.cfg" or ".qzbt.dat" file, or by one of its ".bt.qznq" data files,
// which is looked up among the Bt configuration files in `configFolder`.
// Nothing for a file the engine did not write, and nothing for a P2sp
// download whose URL is not http, https or ftp.
std::optional<ReimportAnswer> ReadReimportAnswer(const std::string& tempFile,
                                                 const std::string& configFolder);

}  // namespace sarnic
