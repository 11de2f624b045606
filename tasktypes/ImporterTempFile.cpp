/*
 * Maps a temporary file or its ".cfg" companion to the temporary file's path, judging by extension
 * alone in any ASCII case and without looking at the disk.
 */
#include "tasktypes/ImporterTempFile.h"

#include "foundation/util/AsciiCase.h"
#include "foundation/util/PathText.h"

namespace QzTessary {
namespace {

std::u16string LowerExtension(const std::u16string& path) {
  return tessary::ToLowerAscii(tessary::GetFileExtension(path));
}

}  // namespace

std::optional<std::u16string> ImporterTempFileOf(const std::u16string& path) {
  std::u16string tempFile = path;
  std::u16string extension = LowerExtension(tempFile);
  if (extension == u"cfg") {
    // The extra 1 is the dot: "a.nq.cfg" shrinks from 8 characters to 4, "a.nq".
    tempFile.resize(tempFile.size() - (extension.size() + 1));
    extension = LowerExtension(tempFile);
  }
  if (extension != u"qznq" && extension != u"nq") return std::nullopt;
  return tempFile;
}

}  // namespace QzTessary
