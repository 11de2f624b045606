#pragma once

// The parser of one seed file (IBtSeedFileParser). Each ParseAsync runs the
// link-parsing library on a thread of its own through the kernel's command
// manager; the parse builds its result apart and hands it over in the
// completion, on the owning thread, where the first result is kept for good.
// Owning thread only.

#include <span>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/thread/OwningThreadChecker.h"
#include "tasktypes/bt/CBtSeedFileInfo.h"
#include "tasktypes/bt/IBtSeedFileParser.h"

namespace QzGlobal {
class CCommandMgr;
}

namespace QzTessary {

class CBtSeedFileParser : public tessary::platform::ObjectRoot, public IBtSeedFileParser {
 public:
  using Object = tessary::platform::ComObject<CBtSeedFileParser>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A parser of the seed file at `path` that holds `helper` and `kernel`
  // (the owner of `commands`, either may be null) and posts to `commands`.
  static HRESULT Create(const std::u16string& path, IUnknown* helper, IUnknown* kernel,
                        QzGlobal::CCommandMgr* commands, IBtSeedFileParser** parser);

  const std::u16string& GetSeedFilePath() const { return path_; }
  // The completion of a parse: keeps `result` unless one is kept already,
  // which stays (E_FAIL then).
  HRESULT AcceptResult(tessary::platform::ComPtr<CBtSeedFileInfo::Object> result);

  HRESULT ParseAsync(IBtSeedFileParserParseCallback* callback, ULONG cookie) override;
  HRESULT GetResult(IBtSeedFileInfo** result) override;

 protected:
  CBtSeedFileParser(std::u16string path, IUnknown* helper, IUnknown* kernel, QzGlobal::CCommandMgr* commands)
      : path_(std::move(path)), helper_(helper), kernel_(kernel), commands_(commands) {}

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  const std::u16string path_;
  const tessary::platform::ComPtr<IUnknown> helper_;
  const tessary::platform::ComPtr<IUnknown> kernel_;
  QzGlobal::CCommandMgr* const commands_;
  // Owning thread only; set once.
  tessary::platform::ComPtr<CBtSeedFileInfo::Object> result_;
};

}  // namespace QzTessary
