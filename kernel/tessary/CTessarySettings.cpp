// The settings, events and pass-through slots of the kernel object.

#include <mbedtls/md5.h>
#include <mbedtls/version.h>

#include <algorithm>
#include <cstring>

#include "category/CCategory.h"
#include "foundation/storage/StorageTransaction.h"
#include "tessary/ResultCodes.h"
#include "foundation/util/TextConversion.h"
#include "kernel/engine/EngineOperations.h"
#include "kernel/linkservices/CTessaryLinkServices.h"
#include "kernel/peerid/CPeerIdGenerator.h"
#include "kernel/tessary/CTessary.h"
#include "kernel/tessary/TessaryPropertyIds.h"
#include "task/fileop/CBatchFileAsyncOperator.h"

namespace QzTessary {

namespace {

// A fresh out pointer: non-null and null on entry.
template <class T>
bool IsFreshOut(T** out) {
  // A value already present is refused because the getters overwrite it without freeing it.
  return out != nullptr && *out == nullptr;
}

// The 16-byte digest of the first n bytes of the password's UTF-16 text,
// n being its length in characters; empty for an empty password. Stored
// account passwords of categories hold this digest.
std::vector<uint8_t> PasswordDigest(BSTR password) {
  UINT length = SysStringLen(password);
  // SysStringLen gives 0 for a null BSTR as well, so a null and an empty password both yield the
  // empty digest that SetUserInfo takes as "no password".
  if (length == 0) return {};
  std::vector<uint8_t> digest(16);
  // The length counts characters while the text has two bytes for each, so for "abcd" the hash
  // covers 4 bytes, which is "ab". Hashing all 8 bytes would no longer match the digests already
  // stored.
  const auto* bytes = reinterpret_cast<const unsigned char*>(password);
#if MBEDTLS_VERSION_MAJOR >= 3
  // Both branches make the same one-shot call; the library's function name differs between major
  // versions.
  mbedtls_md5(bytes, length, digest.data());
#else
  mbedtls_md5_ret(bytes, length, digest.data());
#endif
  return digest;
}

std::string ToAnsi(const tessary::platform::BstrHolder& text) {
  std::string ansi;
  tessary::WideToAnsi(text.View().data(), text.Length(), ansi);
  return ansi;
}

// What an asynchronous request keeps until its engine command comes back.
template <class Callback>
struct PendingRequest {
  // The request holds its own references to the callback and the kernel, so both stay alive until
  // the completion function has run, even if the caller lets go of them meanwhile.
  tessary::platform::ComPtr<Callback> callback;
  tessary::platform::ComPtr<ITessary> kernel;
  ULONG cookie = 0;
};

// Takes back the raw pointer given to the engine and frees it on return, so it must run exactly
// once for each request. The references are dropped only after the callback has been called.
template <class Callback>
int CompleteWithFailure(void* user) {
  std::unique_ptr<PendingRequest<Callback>> request(static_cast<PendingRequest<Callback>*>(user));
  if (request->callback) request->callback->Complete(request->kernel.Get(), E_FAIL, request->cookie);
  return 0;
}

// Owns its request in the same way as CompleteWithFailure. A nonzero result or a nonzero skipped
// turns into E_FAIL, but the flag and text are still passed on if info is there. Without info the
// callback gets 0 and an empty string.
int CompleteFilePlayInfo(int result, uint32_t skipped, const QZPlayInfo* info, void* user) {
  std::unique_ptr<PendingRequest<ITessaryOnGetFilePlayURL>> request(
      static_cast<PendingRequest<ITessaryOnGetFilePlayURL>*>(user));
  HRESULT hr = (result != 0 || skipped != 0) ? E_FAIL : S_OK;
  int flag = info != nullptr ? info->fileFlag : 0;
  std::u16string text;
  if (info != nullptr && info->fileText != nullptr) tessary::AnsiToWide(info->fileText, std::strlen(info->fileText), text);
  // The BSTR belongs to this local holder and is gone once the function returns, so a callback
  // that needs it later has to copy it.
  tessary::platform::BstrHolder url{std::u16string_view(text)};
  if (request->callback) request->callback->Complete(request->kernel.Get(), hr, flag, url.Get(), request->cookie);
  return 0;
}

}  // namespace

// Keeps the list free of duplicates, in the order in which the ids were first recorded. The search
// is linear.
void CTessary::RecordPropertyId(uint32_t id) {
  if (!IsPropertyIdRecorded(id)) changedPropertyIds_.push_back(id);
}

bool CTessary::IsPropertyIdRecorded(uint32_t id) const {
  return std::find(changedPropertyIds_.begin(), changedPropertyIds_.end(), id) != changedPropertyIds_.end();
}

void CTessary::FirePropertyChanged(LONG id) { tessaryFirer_.FirePropertyChanged(this, id); }

// Returns TRUE only if the stored text changed, which callers use to decide whether to fire an
// event.
BOOL CTessary::SetText(tessary::platform::BstrHolder& stored, BSTR value) {
  if (VarBstrCmp(stored.Get(), value, 0x400, 0) == VARCMP_EQ) return FALSE;
  // Empty text is stored as null, never as an empty BSTR. SetUserInfo and PostUserInfoToEngine
  // rely on this when they test IsNull to find out whether a value is set.
  if (SysStringLen(value) == 0) {
    stored.Reset();
  } else {
    stored = tessary::platform::BstrHolder(tessary::platform::BstrView(value));
  }
  return TRUE;
}

// An unchanged value gives S_OK with no event and no recorded id. The value is stored as given,
// without a range check.
HRESULT CTessary::SetLimit(int& stored, int value, LONG id) {
  if (value == stored) return S_OK;
  stored = value;
  FirePropertyChanged(id);
  RecordPropertyId(static_cast<uint32_t>(id));
  return S_OK;
}

// Unlike SetLimit, this tells the caller about an unchanged value by returning S_FALSE.
HRESULT CTessary::SetSwitch(BOOL& stored, BOOL enable, LONG id) {
  // Any nonzero input becomes TRUE before the comparison. Otherwise enabling with 5 while TRUE is
  // stored would look like a change and fire an event.
  BOOL value = enable != FALSE ? TRUE : FALSE;
  if (value == stored) return S_FALSE;
  stored = value;
  FirePropertyChanged(id);
  RecordPropertyId(static_cast<uint32_t>(id));
  return S_OK;
}

// Serves the request slots that have no real work behind them: an empty command goes through the
// engine and its completion reports E_FAIL. Without a worker the callback runs before this method
// returns, so callers must be ready for it to be called from inside their own request.
template <class Callback>
HRESULT CTessary::RequestNothingAsync(Callback* callback, ULONG cookie) {
  if (!IsEngineWorkerRunning()) {
    // No worker would ever run the request: it fails at once, and the slot
    // still answers S_OK as it does for a request the engine takes.
    if (callback != nullptr) callback->Complete(this, E_FAIL, cookie);
    return S_OK;
  }
  // From here the request belongs to CompleteWithFailure, which deletes it. It must not be touched
  // after the next call, since it may already be gone.
  auto* request = new PendingRequest<Callback>{callback, this, cookie};
  AQDL_Null(&CompleteWithFailure<Callback>, request);
  return S_OK;
}

template <class Offer>
BOOL CTessary::OfferToFirers(Offer offer) {
  // The order has no effect on the result; it is the order of the slots.
  BOOL answered = FALSE;
  // The |= form calls every firer, where || would stop at the first match. A sink that implements
  // several event interfaces is therefore attached to, or detached from, each firer that accepts
  // it.
  answered |= offer(tessaryFirer_);
  answered |= offer(downloadSpeedFirer_);
  answered |= offer(uploadSpeedFirer_);
  answered |= offer(crashFirer_);
  answered |= offer(downloadBandwidthFirer_);
  answered |= offer(uploadBandwidthFirer_);
  answered |= offer(flowRateFirer_);
  answered |= offer(bandwidthFirer_);
  answered |= offer(davErrorFirer_);
  return answered;
}

HRESULT CTessary::AttachEvent(IUnknown* sink) {
  owningThread_.DCheckCalledOnOwningThread();
  if (sink == nullptr) return E_INVALIDARG;
  // One accepting firer is enough for S_OK. The sink is told GEN_E_NO_MATCHING_SINK only if all of
  // them turn it down.
  BOOL kept = OfferToFirers([sink](auto& firer) { return firer.Attach(sink); });
  return kept ? S_OK : GEN_E_NO_MATCHING_SINK;
}

HRESULT CTessary::DetachEvent(IUnknown* sink) {
  owningThread_.DCheckCalledOnOwningThread();
  if (sink == nullptr) return E_INVALIDARG;
  BOOL answered = OfferToFirers([sink](auto& firer) { return firer.Detach(sink); });
  return answered ? S_OK : GEN_E_NO_MATCHING_SINK;
}

HRESULT CTessary::SetProductVersion(BSTR version) {
  owningThread_.DCheckCalledOnOwningThread();
  if (version == nullptr) return E_INVALIDARG;
  if (SetText(productVersion_, version)) FirePropertyChanged(TPI_ProductVersion);
  // The id is recorded even when the text was already the same, while the event needs a real
  // change. The product flag, partner id, listen port, user info and jump key setters follow the
  // same pattern.
  RecordPropertyId(TPI_ProductVersion);
  return S_OK;
}

HRESULT CTessary::GetProductVersion(BSTR* version) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsFreshOut(version)) return E_INVALIDARG;
  *version = productVersion_.Copy();
  return S_OK;
}

HRESULT CTessary::SetProductFlag(int flag) {
  owningThread_.DCheckCalledOnOwningThread();
  if (flag != productFlag_) {
    productFlag_ = flag;
    FirePropertyChanged(TPI_ProductFlag);
  }
  RecordPropertyId(TPI_ProductFlag);
  return S_OK;
}

HRESULT CTessary::GetProductFlag(int* flag) {
  owningThread_.DCheckCalledOnOwningThread();
  if (flag == nullptr) return E_INVALIDARG;
  *flag = productFlag_;
  return S_OK;
}

HRESULT CTessary::SetPartnerId(BSTR partnerId) {
  owningThread_.DCheckCalledOnOwningThread();
  if (partnerId == nullptr) return E_INVALIDARG;
  if (SetText(partnerId_, partnerId)) FirePropertyChanged(TPI_PartnerId);
  RecordPropertyId(TPI_PartnerId);
  return S_OK;
}

HRESULT CTessary::GetPartnerId(BSTR* partnerId) {
  owningThread_.DCheckCalledOnOwningThread();
  if (partnerId == nullptr) return E_INVALIDARG;
  *partnerId = partnerId_.Copy();
  return S_OK;
}

HRESULT CTessary::SetListenPort(USHORT first, USHORT second) {
  owningThread_.DCheckCalledOnOwningThread();
  // The two ports form one property: both are stored before the single event fires, so a listener
  // that reads them back sees the new pair.
  if (first != listenPorts_[0] || second != listenPorts_[1]) {
    listenPorts_[0] = first;
    listenPorts_[1] = second;
    FirePropertyChanged(TPI_ListenPort);
  }
  RecordPropertyId(TPI_ListenPort);
  return S_OK;
}

HRESULT CTessary::GetListenPort(USHORT* first, USHORT* second) {
  owningThread_.DCheckCalledOnOwningThread();
  if (first == nullptr || second == nullptr) return E_INVALIDARG;
  *first = listenPorts_[0];
  *second = listenPorts_[1];
  return S_OK;
}

// Nothing is fetched: the callback, if given, gets E_FAIL, and the default ports stay as they are.
HRESULT CTessary::RequestDefaultListenPortAsync(ITessaryRequestDefaultListenPortCallback* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  return RequestNothingAsync(callback, cookie);
}

HRESULT CTessary::GetDefaultListenPort(USHORT* first, USHORT* second) {
  owningThread_.DCheckCalledOnOwningThread();
  if (first == nullptr || second == nullptr) return E_INVALIDARG;
  // Both ports have to be known. With a pair such as 5000 and 0 the outputs are left untouched and
  // S_FALSE is returned, which SUCCEEDED accepts, so callers must compare with S_OK.
  if (defaultListenPorts_[0] == 0 || defaultListenPorts_[1] == 0) return S_FALSE;
  *first = defaultListenPorts_[0];
  *second = defaultListenPorts_[1];
  return S_OK;
}

HRESULT CTessary::SetHubProxy(IProxyInfo*) { return NotImplemented(); }
// The kernel has no hub proxy, now or later.
HRESULT CTessary::GetHubProxy(IProxyInfo** proxy) {
  owningThread_.DCheckCalledOnOwningThread();
  // The output is cleared despite the failure code, so a caller that ignores the result finds null
  // and not an uninitialized pointer.
  if (proxy != nullptr) *proxy = nullptr;
  return E_NOTIMPL;
}

// The two buffer sizes are only stored and read back here: no check, no event and no recorded id.
HRESULT CTessary::SetFileSystemBufferSize(int size) {
  owningThread_.DCheckCalledOnOwningThread();
  fileSystemBufferSize_ = size;
  return S_OK;
}

HRESULT CTessary::GetFileSystemBufferSize(int* size) {
  owningThread_.DCheckCalledOnOwningThread();
  if (size == nullptr) return E_INVALIDARG;
  *size = fileSystemBufferSize_;
  return S_OK;
}

HRESULT CTessary::SetFileSystemFlushBufferSize(int size) {
  owningThread_.DCheckCalledOnOwningThread();
  fileSystemFlushBufferSize_ = size;
  return S_OK;
}

HRESULT CTessary::GetFileSystemFlushBufferSize(int* size) {
  owningThread_.DCheckCalledOnOwningThread();
  if (size == nullptr) return E_INVALIDARG;
  *size = fileSystemFlushBufferSize_;
  return S_OK;
}

HRESULT CTessary::SetHalfOpenConnectionLimit(int limit) {
  owningThread_.DCheckCalledOnOwningThread();
  return SetLimit(halfOpenConnectionLimit_, limit, TPI_HalfOpenConnectionLimit);
}

HRESULT CTessary::GetHalfOpenConnectionLimit(int* limit) {
  owningThread_.DCheckCalledOnOwningThread();
  if (limit == nullptr) return E_INVALIDARG;
  *limit = halfOpenConnectionLimit_;
  return S_OK;
}

HRESULT CTessary::SetConnectionLimit(int limit) {
  owningThread_.DCheckCalledOnOwningThread();
  return SetLimit(connectionLimit_, limit, TPI_ConnectionLimit);
}

HRESULT CTessary::GetConnectionLimit(int* limit) {
  owningThread_.DCheckCalledOnOwningThread();
  if (limit == nullptr) return E_INVALIDARG;
  *limit = connectionLimit_;
  return S_OK;
}

HRESULT CTessary::GetPeerId(char* buffer) {
  owningThread_.DCheckCalledOnOwningThread();
  return GetPeerIdForHost(buffer);
}

HRESULT CTessary::EnableCommonP2sChannel(BOOL enable) {
  owningThread_.DCheckCalledOnOwningThread();
  return SetSwitch(commonP2sEnabled_, enable, TPI_CommonP2sChannel);
}

// The answer is carried by the result code. S_FALSE also counts as success, so the caller must
// compare with S_OK and not use SUCCEEDED. The other yes-or-no slots work the same way.
HRESULT CTessary::IsCommonP2sChannelEnabled() {
  owningThread_.DCheckCalledOnOwningThread();
  return commonP2sEnabled_ ? S_OK : S_FALSE;
}

HRESULT CTessary::EnableCommonP2pChannel(BOOL enable) {
  owningThread_.DCheckCalledOnOwningThread();
  return SetSwitch(commonP2pEnabled_, enable, TPI_CommonP2pChannel);
}

HRESULT CTessary::IsCommonP2pChannelEnabled() {
  owningThread_.DCheckCalledOnOwningThread();
  return commonP2pEnabled_ ? S_OK : S_FALSE;
}

// The link slots from here to ParseCorvanePrivateUrlBasic add only the thread check. They use no
// kernel state and pass their arguments on unchecked to static functions.
HRESULT CTessary::GetTaskTypeFromUrl(const WCHAR* url, int* type) {
  owningThread_.DCheckCalledOnOwningThread();
  return CTessaryLinkServices::GetTaskTypeFromUrl(url, type);
}

HRESULT CTessary::GetTaskTypeFromImportingFile(const WCHAR* path, int* type) {
  owningThread_.DCheckCalledOnOwningThread();
  return CTessaryLinkServices::GetTaskTypeFromImportingFile(path, type);
}

HRESULT CTessary::IsCorvanePrivateUrl(const WCHAR* url) {
  owningThread_.DCheckCalledOnOwningThread();
  return CTessaryLinkServices::IsCorvanePrivateUrl(url);
}

HRESULT CTessary::ParseCorvanePrivateUrl(const WCHAR* link, BSTR* url, int* codePage) {
  owningThread_.DCheckCalledOnOwningThread();
  return CTessaryLinkServices::ParseCorvanePrivateUrl(link, url, codePage);
}

HRESULT CTessary::MakeCorvanePrivateUrl(const WCHAR* url, BSTR* link) {
  owningThread_.DCheckCalledOnOwningThread();
  return CTessaryLinkServices::MakeCorvanePrivateUrl(url, link);
}

HRESULT CTessary::GetUrlFeature(const WCHAR* url, int reserved, VARIANT* feature) {
  owningThread_.DCheckCalledOnOwningThread();
  return CTessaryLinkServices::GetUrlFeature(url, reserved, feature);
}

HRESULT CTessary::ParseCorvanePrivateUrlBasic(const WCHAR* link, BSTR* url) {
  owningThread_.DCheckCalledOnOwningThread();
  return CTessaryLinkServices::ParseCorvanePrivateUrlBasic(link, url);
}

HRESULT CTessary::CreateStorageTransaction(IStorageTransaction** transaction) {
  owningThread_.DCheckCalledOnOwningThread();
  return CStorageTransaction::CreateInstance(commandMgr_.get(), &statementMgr_, transaction);
}

HRESULT CTessary::StartBatchOperationJournal() {
  owningThread_.DCheckCalledOnOwningThread();
  // Every answer other than S_OK, failures included, is reported as S_FALSE and fires no event.
  if (journal_.Start() != S_OK) return S_FALSE;
  FirePropertyChanged(TPI_BatchOperationJournal);
  return S_OK;
}

HRESULT CTessary::IsBatchOperationJournalStarted() {
  owningThread_.DCheckCalledOnOwningThread();
  return journal_.IsStarted() ? S_OK : S_FALSE;
}

HRESULT CTessary::EndBatchOperationJournal() {
  owningThread_.DCheckCalledOnOwningThread();
  // Tested first so that ending a journal that was never started fires no event. Once it is
  // running, the event follows End whatever End returns, and that result goes to the caller.
  if (!journal_.IsStarted()) return S_FALSE;
  HRESULT result = journal_.End();
  FirePropertyChanged(TPI_BatchOperationJournal);
  return result;
}

HRESULT CTessary::GetVqProcessId(int* id) {
  owningThread_.DCheckCalledOnOwningThread();
  if (id == nullptr) return E_INVALIDARG;
  *id = 0;
  return S_OK;
}

HRESULT CTessary::GetBandwidth(int which, int* rate, ULONGLONG* total) {
  owningThread_.DCheckCalledOnOwningThread();
  return flow_.GetBandwidth(which, rate, total);
}

HRESULT CTessary::GetTaskTotalDownloadFlowRateInfo(int channel, int* rate, ULONGLONG* total) {
  owningThread_.DCheckCalledOnOwningThread();
  // The first argument picks the direction: true for download, false for upload. The channel and
  // the outputs are checked in GetChannelFlow.
  return flow_.GetChannelFlow(true, channel, rate, total);
}

HRESULT CTessary::GetTaskTotalUploadFlowRateInfo(int channel, int* rate, ULONGLONG* total) {
  owningThread_.DCheckCalledOnOwningThread();
  return flow_.GetChannelFlow(false, channel, rate, total);
}

HRESULT CTessary::DisableAccelerateForInvalidOrigin(BOOL disable) {
  owningThread_.DCheckCalledOnOwningThread();
  // The flag is stored the other way round from the argument. Disabling with 5 stores FALSE, and
  // the query below then answers S_OK for "disabled".
  accelerateForInvalidOriginEnabled_ = disable == FALSE ? TRUE : FALSE;
  return S_OK;
}

HRESULT CTessary::IsAccelerateForInvalidOriginDisabled() {
  owningThread_.DCheckCalledOnOwningThread();
  return accelerateForInvalidOriginEnabled_ ? S_FALSE : S_OK;
}

HRESULT CTessary::SetUserInfoBasic(BSTR userName, BSTR userId, BSTR password) {
  owningThread_.DCheckCalledOnOwningThread();
  // The null alternative name is not "leave as is": SetUserInfo clears any name stored earlier.
  return SetUserInfo(userName, nullptr, userId, password);
}

HRESULT CTessary::GetUserInfo(BSTR* userName, BSTR* userId) {
  owningThread_.DCheckCalledOnOwningThread();
  // Both outputs are checked before either is written, so a failed call never hands out a string
  // the caller would have to free.
  if (!IsFreshOut(userName) || !IsFreshOut(userId)) return E_INVALIDARG;
  *userName = userName_.Copy();
  *userId = userId_.Copy();
  return S_OK;
}

// Stores all four values before acting on them, so the engine and the listeners see one complete
// change and at most one event. A null argument clears its field.
HRESULT CTessary::SetUserInfo(BSTR userName, BSTR altName, BSTR userId, BSTR password) {
  owningThread_.DCheckCalledOnOwningThread();
  BOOL changed = FALSE;
  changed |= SetText(userName_, userName);
  changed |= SetText(userAltName_, altName);
  changed |= SetText(userId_, userId);
  std::vector<uint8_t> digest = PasswordDigest(password);
  // Only the digest is kept, so a new password is noticed by comparing digests.
  if (digest != passwordDigest_) {
    passwordDigest_ = std::move(digest);
    changed = TRUE;
  }
  // This must come before ApplyUserInfo. With everything cleared and the state still 0, the login
  // state and the id would disagree and nothing would be posted; with -1 they agree and the engine
  // is sent user "0".
  if (userId_.IsNull() && userName_.IsNull() && userAltName_.IsNull() && passwordDigest_.empty()) loginState_ = -1;
  if (changed) {
    ApplyUserInfo();
    FirePropertyChanged(TPI_UserInfo);
  }
  RecordPropertyId(TPI_UserInfo);
  return S_OK;
}

// Sends the user only when the login state and the id agree. State 0 with id "123" sends "123",
// and another state with a null or "0" id sends "0". State 0 without a real id, or id "123" before
// the login, sends nothing.
void CTessary::PostUserInfoToEngine() {
  bool loggedIn = loginState_ == 0;
  bool realId = !userId_.IsNull() && userId_.View() != u"0";
  // Because of this test the id and the login state may arrive in either order: the first leaves
  // them in disagreement, and the second triggers the post.
  if (loggedIn != realId) return;
  std::string id = loggedIn ? ToAnsi(userId_) : std::string("0");
  AQDL_SetUserInfo(id.c_str(), ToAnsi(jumpKey_).c_str());
}

void CTessary::ApplyUserInfo() {
  PostUserInfoToEngine();
  if (loginState_ == 0) {
    // The digest is handed over only while logged in. There may be no category for the current
    // user yet, in which case this step is skipped.
    if (CCategory* category = categoryMgr_.FindCurrentUserCategory()) category->SetAccountPassword(passwordDigest_);
  }
}

HRESULT CTessary::OnLogin(int state) {
  owningThread_.DCheckCalledOnOwningThread();
  // A repeated state does nothing, so the engine is not sent the same user again. State 0 means
  // logged in; other values count as not logged in.
  if (state == loginState_) return S_OK;
  loginState_ = state;
  ApplyUserInfo();
  return S_OK;
}

HRESULT CTessary::SetJumpKey(BSTR jumpKey) {
  owningThread_.DCheckCalledOnOwningThread();
  // The new key is only stored here. The engine receives it with the next post from
  // PostUserInfoToEngine, which a change of user info or login state brings about.
  if (SetText(jumpKey_, jumpKey)) FirePropertyChanged(TPI_JumpKey);
  RecordPropertyId(TPI_JumpKey);
  return S_OK;
}

HRESULT CTessary::GetJumpKey(BSTR* jumpKey) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsFreshOut(jumpKey)) return E_INVALIDARG;
  *jumpKey = jumpKey_.Copy();
  return S_OK;
}

HRESULT CTessary::RequestEntryListAsync(ITessaryRequestEntryListCallback* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  return RequestNothingAsync(callback, cookie);
}

HRESULT CTessary::GetEntryCount(int* count) {
  owningThread_.DCheckCalledOnOwningThread();
  if (count == nullptr) return E_INVALIDARG;
  *count = static_cast<int>(entryCount_);
  // The count doubles as the result code: 0 equals S_OK, 1 equals S_FALSE and 3 is simply 3.
  // Callers must not take a result other than S_OK for a failure. GetItemCount does the same.
  return static_cast<HRESULT>(entryCount_);
}

HRESULT CTessary::RequestItemListAsync(ITessaryRequestItemListCallback* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  return RequestNothingAsync(callback, cookie);
}

HRESULT CTessary::GetItemCount(int* count) {
  owningThread_.DCheckCalledOnOwningThread();
  if (count == nullptr) return E_INVALIDARG;
  *count = static_cast<int>(items_.size());
  return static_cast<HRESULT>(items_.size());
}

HRESULT CTessary::GetItem(int index, ULONGLONG* first, ULONGLONG* second, ULONG* third, ULONGLONG* fourth) {
  owningThread_.DCheckCalledOnOwningThread();
  // Negative indexes are refused before the cast below, which would turn -1 into a huge unsigned
  // number. They give E_INVALIDARG, while an index past the end gives GEN_E_NOT_FOUND.
  if (first == nullptr || second == nullptr || third == nullptr || fourth == nullptr || index < 0) return E_INVALIDARG;
  if (static_cast<size_t>(index) >= items_.size()) return GEN_E_NOT_FOUND;
  const std::array<uint8_t, 32>& item = items_[static_cast<size_t>(index)];
  // The fields lie at offsets 0, 8, 16 and 24 of the 32-byte record, and bytes 20 to 23 are not
  // returned. Copying is needed because a byte array has no alignment guarantee for reading 8-byte
  // integers in place.
  std::memcpy(first, item.data(), 8);
  std::memcpy(second, item.data() + 8, 8);
  std::memcpy(third, item.data() + 16, 4);
  std::memcpy(fourth, item.data() + 24, 8);
  return S_OK;
}

HRESULT CTessary::RequestHistoricalMaxDownloadSpeedAsync(ITessary3RequestHistoricalMaxDownloadSpeedCallback* callback,
                                                         ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  return RequestNothingAsync(callback, cookie);
}

HRESULT CTessary::GetHistoricalMaxDownloadSpeed(int* speed) {
  owningThread_.DCheckCalledOnOwningThread();
  if (speed == nullptr) return E_INVALIDARG;
  // The value -1 marks a speed that is not known; the output is then left untouched.
  if (historicalMaxDownloadSpeed_ == -1) return E_FAIL;
  *speed = historicalMaxDownloadSpeed_;
  return S_OK;
}

HRESULT CTessary::SetDownloadChannel(int channel) {
  owningThread_.DCheckCalledOnOwningThread();
  // No channel is ever stored: zero is rejected as an argument, and every other value is answered
  // as not implemented.
  return channel == 0 ? E_INVALIDARG : E_NOTIMPL;
}

HRESULT CTessary::SetGlobalExtInfo(const WCHAR* text, BOOL flag) {
  owningThread_.DCheckCalledOnOwningThread();
  if (text == nullptr) return E_INVALIDARG;
  // The UTF-8 string is a temporary that lives until the call returns, so its pointer is valid
  // only for the duration of the call.
  AQDL_SetGlobalExtInfo(tessary::WideToUtf8String(text, std::char_traits<char16_t>::length(text)).c_str(),
                        flag != FALSE);
  return S_OK;
}

HRESULT CTessary::CreateBatchFileAsyncOperator(int kind, IBatchFileAsyncOperator** op) {
  owningThread_.DCheckCalledOnOwningThread();
  if (!IsFreshOut(op)) return E_INVALIDARG;
  return CBatchFileAsyncOperator::Create(kind, static_cast<ITessary*>(this), commandMgr_.get(), op);
}

HRESULT CTessary::SetCacheSize(int size) {
  owningThread_.DCheckCalledOnOwningThread();
  if (size == 0) return E_INVALIDARG;
  AQDL_SetCacheSize(static_cast<uint32_t>(size));
  return S_OK;
}

HRESULT CTessary::GetFilePlayInfo(const WCHAR* path, ITessaryOnGetFilePlayURL* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  if (path == nullptr) return E_INVALIDARG;
  // Follows the rule of RequestNothingAsync: without a worker the callback fails before this
  // method returns, and the slot still answers S_OK. It gets an empty string, flag 0 and its own
  // cookie.
  if (!IsEngineWorkerRunning()) {
    if (callback != nullptr) {
      tessary::platform::BstrHolder empty{std::u16string_view()};
      callback->Complete(this, E_FAIL, 0, empty.Get(), cookie);
    }
    return S_OK;
  }
  // CompleteFilePlayInfo takes over this request and deletes it. The callback may be null, and the
  // completion checks for that.
  auto* request = new PendingRequest<ITessaryOnGetFilePlayURL>{callback, this, cookie};
  AQDL_GetFilePlayInfo(path, &CompleteFilePlayInfo, request);
  return S_OK;
}

}  // namespace QzTessary
