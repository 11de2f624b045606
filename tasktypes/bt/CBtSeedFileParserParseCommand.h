#pragma once

// One parse of a seed file: the library reads the torrent on the command's
// thread into a result the command owns; the completion, on the owning
// thread, hands that result to the parser and then tells the callback.
//
// Threads: DoWork on the command's thread (it touches the path copy and its
// own result only); everything else on the owning thread.

#include <string>

#include "foundation/command/CommandCreatorT.h"
#include "foundation/command/SimpleSingleThreadFreeCommandT.h"
#include "tasktypes/bt/CBtSeedFileInfo.h"
#include "tasktypes/bt/IBtSeedFileParser.h"

namespace QzTessary {

class CBtSeedFileParser;

inline constexpr GUID BT_SEED_FILE_PARSER_PARSE_COMMAND_GUID =
    tessary::platform::MakeGuid("{439D2DDC-91B2-4910-B3FA-BEC1B5EE3183}");

using CBtSeedFileParserParseCommandBase = QzGlobal::CSimpleSingleThreadFreeCommandCallbackT<
    BT_SEED_FILE_PARSER_PARSE_COMMAND_GUID, IBtSeedFileParserParseCallback,
    &IBtSeedFileParserParseCallback::Complete, IBtSeedFileParser>;

class CBtSeedFileParserParseCommand final
    : public CBtSeedFileParserParseCommandBase,
      public QzGlobal::CCommandCreatorT<CBtSeedFileParserParseCommand> {
 public:
  explicit CBtSeedFileParserParseCommand(CBtSeedFileParser* parser);

  HRESULT DoWork() override;
  void InvokeCallback(HRESULT result) override;

 private:
  // Immutable after construction; the parser lives until the command is deleted.
  const tessary::platform::ComPtr<IBtSeedFileParser> parser_;
  const std::u16string path_;
  // Written by DoWork, handed over by InvokeCallback after the thread ended.
  tessary::platform::ComPtr<CBtSeedFileInfo::Object> built_;
};

}  // namespace QzTessary
