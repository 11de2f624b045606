/*
 * Has a seed file parsed away from the owning thread and keeps the first result. ParseAsync posts
 * a command that works on its own and comes back through AcceptResult; from then on GetResult has
 * an object to give and ParseAsync answers without parsing. commands_ is a plain pointer, so
 * kernel_ is held beside it to keep its owner alive.
 */
#include "tasktypes/bt/CBtSeedFileParser.h"

#include "foundation/command/CommandMgr.h"
#include "tasktypes/InterfaceOut.h"
#include "tasktypes/bt/CBtSeedFileParserParseCommand.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CBtSeedFileParser::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CBtSeedFileParser, IBtSeedFileParser>(),
      tessary::platform::ImplementationEntry<CBtSeedFileParser>(),
  };
  return kMap;
}

HRESULT CBtSeedFileParser::Create(const std::u16string& path, IUnknown* helper, IUnknown* kernel,
                                  QzGlobal::CCommandMgr* commands, IBtSeedFileParser** parser) {
  if (parser == nullptr || *parser != nullptr) return E_INVALIDARG;
  const HRESULT created = Object::CreateInterface(IID_IBtSeedFileParser, reinterpret_cast<void**>(parser), path,
                                                  helper, kernel, commands);
  return FAILED(created) ? E_OUTOFMEMORY : S_OK;
}

HRESULT CBtSeedFileParser::AcceptResult(tessary::platform::ComPtr<CBtSeedFileInfo::Object> result) {
  owner_.DCheckCalledOnOwningThread();
  // Two ParseAsync calls made before the first completes post two parses; the later completion
  // ends here with E_FAIL, and result_ stays the object callers may already hold.
  if (result_ || !result) return E_FAIL;
  result_ = std::move(result);
  return S_OK;
}

HRESULT CBtSeedFileParser::ParseAsync(IBtSeedFileParserParseCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  if (result_) {
    // Runs the callback inside this call, before S_FALSE is returned, so the caller must be ready
    // for it by then.
    if (callback != nullptr) callback->Complete(this, S_OK, cookie);
    return S_FALSE;
  }
  if (commands_ == nullptr) return E_FAIL;
  std::unique_ptr<CBtSeedFileParserParseCommand> command = CBtSeedFileParserParseCommand::Create(this);
  if (command == nullptr) return E_OUTOFMEMORY;
  if (!command->SetCallback(callback, static_cast<IBtSeedFileParser*>(this), cookie)) return E_INVALIDARG;
  return commands_->ExecuteCommand(std::move(command));
}

HRESULT CBtSeedFileParser::GetResult(IBtSeedFileInfo** result) {
  owner_.DCheckCalledOnOwningThread();
  return InterfaceToOut(result_.Get(), result);
}

}  // namespace QzTessary
