/*
 * Serves as the host's entry point for Emule: it reads links, holds settings and makes importers.
 * An option setter goes through SetOption, which stores the value and then calls Announce, so that
 * a listener reading the option back sees the new one. The credit import is the one call answered
 * later: it passes a heap record through the engine's queue to OnCreditImportAnswered, with an
 * extra reference on the helper held in between.
 */
#include "tasktypes/emule/CEmuleDownloadHelper.h"

#include <memory>
#include <optional>
#include <string>

#include "foundation/util/FileUtil.h"
#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/TextConversion.h"
#include "kernel/engine/EngineOperations.h"
#include "kernel/tessary/CTessary.h"
#include "kernel/tessary/TessaryPropertyIds.h"
#include "platform/com/ComPtr.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/ImporterTempFile.h"
#include "tasktypes/emule/CEd2kUrlInfo.h"
#include "tasktypes/emule/CEmuleTaskImporter.h"
#include "tasktypes/emule/PlainEd2kLink.h"

namespace QzTessary {
namespace {

// S_FALSE is a success code too, so SUCCEEDED cannot tell on from off; a caller has to compare
// with S_OK.
HRESULT Flag(uint32_t value) { return value != 0 ? S_OK : S_FALSE; }

// The two types are deduced apart and joined by the cast, so a uint16_t field can fill a USHORT
// and a uint32_t field a ULONG without naming either.
template <class Field, class Value>
HRESULT OutValue(Field* out, Value value) {
  if (out == nullptr) return E_INVALIDARG;
  *out = static_cast<Field>(value);
  return S_OK;
}

// Takes the length stored with the BSTR instead of looking for a terminator, so embedded null
// characters are kept.
std::u16string TextOf(BSTR text) { return std::u16string(text, SysStringLen(text)); }

}  // namespace

// What the answer needs to reach the host. It crosses the queue as a bare pointer, and the smart
// pointer inside keeps the callback alive until then.
struct CEmuleDownloadHelper::PendingCreditImport {
  tessary::platform::ComPtr<IEmuleDownloadHelperImportUserCreditCallback> callback;
  ULONG cookie = 0;
};

std::span<const tessary::platform::InterfaceEntry> CEmuleDownloadHelper::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CEmuleDownloadHelper, IEmuleDownloadHelper>(),
      tessary::platform::ImplementationEntry<CEmuleDownloadHelper>(),
  };
  return kMap;
}

HRESULT CEmuleDownloadHelper::ParseEd2kUrl(BSTR link, IEd2kUrlInfo** info) {
  owner_.DCheckCalledOnOwningThread();
  // A target that already holds a pointer is refused, since overwriting it would lose the
  // reference it stands for.
  if (link == nullptr || info == nullptr || *info != nullptr) return E_INVALIDARG;
  const std::string utf8 = tessary::WideToUtf8String(PlainEd2kLink(TextOf(link)));
  QZEd2kLinkInfo* record = nullptr;
  const int parsed = tessary::ParseEd2kLink(utf8.c_str(), &record);
  if (parsed != 0 || record == nullptr) {
    tessary::platform::LogCause("an ed2k link was refused by the link parser: " + std::to_string(parsed));
    return E_FAIL;
  }
  // A missing name becomes an empty string here, and the name check below decides on it like on
  // any other.
  std::u16string name = record->fileName != nullptr ? std::u16string(record->fileName) : std::u16string();
  // The name is outside text the host may use as a file name.
  HRESULT result = E_FAIL;
  if (tessary::platform::IsSafeEntryName(name)) {
    tessary::platform::ComPtr<IEd2kUrlInfo> made;
    result = CEd2kUrlInfo::Create(record->fileSize, std::move(name), record->fileHash, made);
    if (SUCCEEDED(result)) *info = made.Detach();
  } else {
    tessary::platform::LogCause("an ed2k link names no safe file name");
  }
  // The record is given back only now because its size and hash are read during creation. Accepted
  // and refused names both come through here.
  tessary::ReleaseEd2kLinkInfo(record);
  return result;
}

HRESULT CEmuleDownloadHelper::ParseEd2kServerUrl(BSTR, BSTR*, USHORT*) {
  owner_.DCheckCalledOnOwningThread();
  return E_NOTIMPL;
}

HRESULT CEmuleDownloadHelper::SetConfigurationFilePath(BSTR path) {
  owner_.DCheckCalledOnOwningThread();
  if (path == nullptr) return E_INVALIDARG;
  // The separator is settled once here, so a reader of the folder can append a file name directly.
  configurationPath_ = tessary::EnsureTrailingBackslash(TextOf(path));
  return S_OK;
}

HRESULT CEmuleDownloadHelper::GetConfigurationFilePath(BSTR* path) {
  owner_.DCheckCalledOnOwningThread();
  return TextToOut(configurationPath_, path);
}

// S_OK means only that an answer is queued. The file argument is tested for null and not used
// further; the outcome reaches the host through the callback, with its cookie.
HRESULT CEmuleDownloadHelper::ImportUserCreditAsync(BSTR file, IEmuleDownloadHelperImportUserCreditCallback* callback,
                                                    ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  if (file == nullptr) return E_INVALIDARG;
  AddRef();  // given back by the answer
  // Ownership of the new record goes with the queued call and is taken up again in
  // OnCreditImportAnswered.
  AQDL_Null(&CEmuleDownloadHelper::OnCreditImportAnswered, new PendingCreditImport{callback, cookie});
  return S_OK;
}

int CEmuleDownloadHelper::OnCreditImportAnswered(void* user) {
  // Takes the record back at once, so it is freed on return whether or not a callback was given.
  std::unique_ptr<PendingCreditImport> pending(static_cast<PendingCreditImport*>(user));
  CEmuleDownloadHelper* helper = GetInstance();
  if (pending->callback) pending->callback->Complete(helper, E_FAIL, pending->cookie);
  // Pairs with the AddRef in ImportUserCreditAsync. It comes after the callback, which is handed
  // the helper and needs it alive.
  helper->Release();
  return 0;
}

// Reaches the kernel's listeners. FirePropertyChanged is called on the CTessary class, so the
// interface pointer is first exchanged for the implementation behind it.
void CEmuleDownloadHelper::Announce(LONG propertyId) {
  ITessary* kernel = GetKernel();
  void* implementation = nullptr;
  // The kernel's own object answers the null id, without a reference.
  if (kernel == nullptr || FAILED(kernel->QueryInterface(IID_NULL, &implementation)) || implementation == nullptr) {
    tessary::platform::LogCause("an Emule option changed while no kernel listens: nothing announced");
    return;
  }
  // The cast from void pointer does no adjustment or check: it holds only while the null id is
  // answered with the address of a CTessary. No Release follows, as no reference was taken.
  static_cast<CTessary*>(implementation)->FirePropertyChanged(propertyId);
}

// The order matters: the field is set before the announcement because listeners read it back. Old
// and new values are not compared, so setting the same value again is announced again. The cast
// fits the value to the field: a BOOL of -1 becomes 0xFFFFFFFF in a uint32_t, which Flag still
// reports as on.
template <class Field, class Value>
HRESULT CEmuleDownloadHelper::SetOption(Field& field, Value value, LONG propertyId) {
  owner_.DCheckCalledOnOwningThread();
  field = static_cast<Field>(value);
  Announce(propertyId);
  return S_OK;
}

HRESULT CEmuleDownloadHelper::SetCryptMode(ULONG mode) { return SetOption(cryptMode_, mode, TPI_EmuleCryptMode); }

HRESULT CEmuleDownloadHelper::GetCryptMode(ULONG* mode) { return OutValue(mode, cryptMode_); }

HRESULT CEmuleDownloadHelper::EnableCompression(BOOL enable) {
  return SetOption(compression_, enable, TPI_EmuleCompression);
}

HRESULT CEmuleDownloadHelper::IsCompressionEnabled() { return Flag(compression_); }

HRESULT CEmuleDownloadHelper::SetSecureIdentFlags(ULONG flags) {
  return SetOption(secureIdentFlags_, flags, TPI_EmuleSecureIdentFlags);
}

HRESULT CEmuleDownloadHelper::GetSecureIdentFlags(ULONG* flags) { return OutValue(flags, secureIdentFlags_); }

HRESULT CEmuleDownloadHelper::EnableKad(BOOL enable) { return SetOption(kad_, enable, TPI_EmuleKad); }

HRESULT CEmuleDownloadHelper::IsKadEnabled() { return Flag(kad_); }

HRESULT CEmuleDownloadHelper::EnableEd2kServer(BOOL enable) {
  return SetOption(ed2kServer_, enable, TPI_EmuleEd2kServer);
}

HRESULT CEmuleDownloadHelper::IsEd2kServerEnabled() { return Flag(ed2kServer_); }

HRESULT CEmuleDownloadHelper::EnableAich(BOOL enable) { return SetOption(aich_, enable, TPI_EmuleAich); }

HRESULT CEmuleDownloadHelper::IsAichEnabled() { return Flag(aich_); }

HRESULT CEmuleDownloadHelper::SetKadPort(USHORT port) { return SetOption(kadPort_, port, TPI_EmuleKadPort); }

HRESULT CEmuleDownloadHelper::GetKadPort(USHORT* port) { return OutValue(port, kadPort_); }

HRESULT CEmuleDownloadHelper::SetNickName(BSTR name) {
  owner_.DCheckCalledOnOwningThread();
  if (name == nullptr) return E_INVALIDARG;
  // Pointers are compared, not text. The held string passed back in stays as it is, while equal
  // text in another buffer is copied again; both cases are announced.
  if (name != nickName_.Get()) nickName_ = tessary::platform::BstrHolder(std::u16string_view(name, SysStringLen(name)));
  Announce(TPI_EmuleNickName);
  return S_OK;
}

HRESULT CEmuleDownloadHelper::GetNickName(BSTR* name) {
  owner_.DCheckCalledOnOwningThread();
  return CopyToOut(nickName_, name);
}

// Stores nothing: the announcement itself is the request. S_OK therefore says nothing about
// whether a connection was made, or whether a kernel was there to hear it.
HRESULT CEmuleDownloadHelper::ConnectServer() {
  owner_.DCheckCalledOnOwningThread();
  Announce(TPI_EmuleConnectServer);
  return S_OK;
}

HRESULT CEmuleDownloadHelper::CreateTaskImporter(BSTR path, BSTR, IEmuleTaskImporter** importer) {
  owner_.DCheckCalledOnOwningThread();
  if (path == nullptr || importer == nullptr || *importer != nullptr) return E_INVALIDARG;
  std::optional<std::u16string> tempFile = ImporterTempFileOf(TextOf(path));
  // A path from which no temporary file can be told is the caller's error, and no importer is
  // made.
  if (!tempFile) return E_INVALIDARG;
  return CEmuleTaskImporter::Object::CreateInterface(IID_IEmuleTaskImporter, reinterpret_cast<void**>(importer),
                                                     std::move(*tempFile), *this);
}

}  // namespace QzTessary
