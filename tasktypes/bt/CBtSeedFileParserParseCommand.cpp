/*
 * Parses a seed file on the command's thread and delivers the outcome on the owning thread. DoWork
 * has the library read the file into a record and builds built_ from it; InvokeCallback moves
 * built_ into the parser and passes on the final result.
 */
#include "tasktypes/bt/CBtSeedFileParserParseCommand.h"

#include <string>

#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/TextConversion.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/text/ThreadLocale.h"
#include "tasktypes/bt/CBtSeedFileParser.h"

namespace QzTessary {
namespace {

constexpr LCID kParseLocale = 2052;

}  // namespace

CBtSeedFileParserParseCommand::CBtSeedFileParserParseCommand(CBtSeedFileParser* parser)
    : parser_(parser), path_(parser->GetSeedFilePath()) {}

HRESULT CBtSeedFileParserParseCommand::DoWork() {
  if (tessary::platform::GetThreadLocale() != kParseLocale) tessary::platform::SetThreadLocale(kParseLocale);
  QZTorrentFileInfo* record = nullptr;
  const int parsed = tessary::ParseTorrentFile(tessary::WideToUtf8String(path_).c_str(), &record);
  if (parsed != kMorvaleOk || record == nullptr) {
    tessary::platform::LogCause("the link parser cannot read the seed file: " + std::to_string(parsed));
    return E_FAIL;
  }
  const HRESULT built = CBtSeedFileInfo::CreateFromTorrentInfo(*record, built_);
  // Released before the result is looked at, so a failed build does not leak the record.
  tessary::ReleaseTorrentFileInfo(record);
  return FAILED(built) ? E_FAIL : S_OK;
}

void CBtSeedFileParserParseCommand::InvokeCallback(HRESULT result) {
  // The parser gets the result before the callback runs, so GetResult works inside it.
  // AcceptResult's code replaces the parse's own: a good parse reports failure if the parser
  // already holds a result.
  if (SUCCEEDED(result)) result = static_cast<CBtSeedFileParser*>(parser_.Get())->AcceptResult(std::move(built_));
  CBtSeedFileParserParseCommandBase::InvokeCallback(result);
}

}  // namespace QzTessary
