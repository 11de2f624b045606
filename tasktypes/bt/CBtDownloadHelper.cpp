/*
 * Answers the BitTorrent helper interfaces. The configuration folder and the seeding period live
 * in the task manager, which is looked up anew for each call, so those calls give E_FAIL while it
 * cannot be reached. The magnet save folder is kept in this object instead. Parsers and importers
 * are created here and handed to the caller through an out pointer that must be empty. Interface
 * calls check the owning thread before anything else.
 */
#include "tasktypes/bt/CBtDownloadHelper.h"

#include <algorithm>
#include <array>

#include "foundation/util/FileUtil.h"
#include "foundation/util/HexText.h"
#include "platform/log/DiagnosticLog.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/bt/CBtSeedFileParser.h"
#include "tasktypes/bt/CBtTaskImporter.h"
#include "tasktypes/bt/MagnetLinkReader.h"
#include "tessary/ITessary.h"

namespace QzTessary {
namespace {

constexpr char16_t kMagnetPrefix[] = u"magnet:?xt=urn:btih:";
// MakeMagnetUrl reads this many bytes from the caller's buffer, which comes without a length.
constexpr size_t kInfoHashBytes = 20;

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CBtDownloadHelper::InterfaceMap() {
  // Static because the returned span just points into this array.
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CBtDownloadHelper, IBtDownloadHelper>(),
      tessary::platform::InterfaceEntryFor<CBtDownloadHelper, IBtDownloadHelper2>(),
      tessary::platform::ImplementationEntry<CBtDownloadHelper>(),
  };
  return kMap;
}

// Goes from the kernel to the ITaskMgr interface and from there to the class behind it; null when
// a step fails. Callers must check for null and must not release the result.
CTaskMgr* CBtDownloadHelper::GetTaskMgr() const {
  ITessary* kernel = GetKernel();
  if (kernel == nullptr) return nullptr;
  tessary::platform::ComPtr<ITaskMgr> taskMgr;
  if (FAILED(kernel->GetTaskMgr(taskMgr.Out()))) return nullptr;
  void* implementation = nullptr;
  if (FAILED(taskMgr->QueryInterface(IID_NULL, &implementation))) return nullptr;
  // The kernel embeds its task manager, so it outlives this borrow.
  return static_cast<CTaskMgr*>(implementation);
}

// The result says whether the folder changed, which SetMagnetDownloadSavePath turns into S_OK or
// S_FALSE.
bool CBtDownloadHelper::SetMagnetDownloadSavePathField(const std::u16string& directory) {
  owner_.DCheckCalledOnOwningThread();
  if (magnetSavePath_ == directory) return false;
  magnetSavePath_ = directory;
  return true;
}

HRESULT CBtDownloadHelper::CreateSeedFileParser(const WCHAR* seedFilePath, IBtSeedFileParser** parser) {
  owner_.DCheckCalledOnOwningThread();
  if (seedFilePath == nullptr || parser == nullptr || *parser != nullptr) return E_INVALIDARG;
  CTaskMgr* taskMgr = GetTaskMgr();
  // A missing task manager does not stop the creation: the parser is then given a null command
  // manager.
  return CBtSeedFileParser::Create(seedFilePath, static_cast<IBtDownloadHelper*>(this), GetKernel(),
                                   taskMgr != nullptr ? taskMgr->GetCommandMgr() : nullptr, parser);
}

HRESULT CBtDownloadHelper::SetConfigurationFilePath(const WCHAR* directory) {
  owner_.DCheckCalledOnOwningThread();
  if (directory == nullptr) return E_INVALIDARG;
  CTaskMgr* taskMgr = GetTaskMgr();
  if (taskMgr == nullptr) return E_FAIL;
  std::u16string path(directory);
  // "D:/cfg" is stored as "D:/cfg/". An empty path stays empty, since a lone "/" would name the
  // root folder.
  if (!path.empty() && path.back() != u'/') path += u'/';
  taskMgr->SetBtConfigurationFilePath(path);
  return S_OK;
}

HRESULT CBtDownloadHelper::GetConfigurationFilePath(BSTR* directory) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsEmptyOut(directory)) return E_INVALIDARG;
  CTaskMgr* taskMgr = GetTaskMgr();
  if (taskMgr == nullptr) return E_FAIL;
  return TextToOut(taskMgr->GetBtConfigurationFilePath(), directory);
}

// seedFile must be given, though just dataPath is passed on to the importer.
HRESULT CBtDownloadHelper::CreateTaskImporter(const WCHAR* dataPath, const WCHAR* seedFile,
                                              IBtTaskImporter** importer) {
  owner_.DCheckCalledOnOwningThread();
  if (dataPath == nullptr || seedFile == nullptr || importer == nullptr || *importer != nullptr) {
    return E_INVALIDARG;
  }
  // The seed file is found by the re-import service itself.
  return CBtTaskImporter::Object::CreateInterface(IID_IBtTaskImporter, reinterpret_cast<void**>(importer),
                                                  std::u16string(dataPath), *this);
}

HRESULT CBtDownloadHelper::SetScheduledSeedingPeriod(ULONG seconds) {
  owner_.DCheckCalledOnOwningThread();
  CTaskMgr* taskMgr = GetTaskMgr();
  if (taskMgr == nullptr) return E_FAIL;
  taskMgr->SetScheduledSeedingPeriod(seconds);
  return S_OK;
}

// The output is written on S_OK alone; on E_FAIL it keeps the caller's value.
HRESULT CBtDownloadHelper::GetScheduledSeedingPeriod(ULONG* seconds) {
  owner_.DCheckCalledOnOwningThread();
  if (seconds == nullptr) return E_INVALIDARG;
  CTaskMgr* taskMgr = GetTaskMgr();
  if (taskMgr == nullptr) return E_FAIL;
  *seconds = taskMgr->GetScheduledSeedingPeriod();
  return S_OK;
}

// infoHash must have room for 20 bytes, as no length is passed. The hash is read into a local
// array first, so a link that cannot be read leaves the caller's buffer as it was.
HRESULT CBtDownloadHelper::ParseMagnetUrl(const WCHAR* link, BYTE* infoHash) {
  owner_.DCheckCalledOnOwningThread();
  if (link == nullptr || infoHash == nullptr) return E_INVALIDARG;
  std::u16string plain;
  std::array<uint8_t, 20> hash{};
  // A success code here would let a caller read the unwritten buffer as a hash.
  if (!ReadMagnetLink(link, plain, hash)) return E_FAIL;
  std::copy(hash.begin(), hash.end(), infoHash);
  return S_OK;
}

HRESULT CBtDownloadHelper::SetMagnetDownloadSavePath(const WCHAR* directory) {
  owner_.DCheckCalledOnOwningThread();
  if (directory == nullptr) return E_INVALIDARG;
  // The folder goes through EnsureTrailingBackslash before it is compared, so the comparison is
  // between two paths in their stored form.
  return SetMagnetDownloadSavePathField(tessary::EnsureTrailingBackslash(directory)) ? S_OK : S_FALSE;
}

HRESULT CBtDownloadHelper::GetMagnetDownloadSavePath(BSTR* directory) {
  owner_.DCheckCalledOnOwningThread();
  return TextToOut(magnetSavePath_, directory);
}

HRESULT CBtDownloadHelper::Reserved12(ULONG, ULONG, ULONG) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

// The link holds the prefix and the hash, with no name or trackers: 20 bytes give 40 hex digits,
// which with the 20 characters of the prefix make 60.
HRESULT CBtDownloadHelper::MakeMagnetUrl(const BYTE* infoHash, BSTR* link) {
  owner_.DCheckCalledOnOwningThread();
  if (infoHash == nullptr || !IsEmptyOut(link)) return E_INVALIDARG;
  return TextToOut(kMagnetPrefix + tessary::BytesToHexString(infoHash, kInfoHashBytes), link);
}

}  // namespace QzTessary
