// The info settings: the size protocol of the part-hash array, the copy of
// a verification object into its record, the URL record's limits and round
// trip, and the BSTR getter rule.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "taskmgr/info/CTaskVerifyInfoSetting.h"
#include "taskmgr/info/CUrlInfoSetting.h"
#include "tessary/Bstr.h"
#include "tessary/ResultCodes.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// EXPECT is used because a failing ASSERT returns without a value, which a function returning a
// pointer does not allow.
platform::ComPtr<ITaskVerifyInfoSetting> NewVerifyInfo() {
  platform::ComPtr<ITaskVerifyInfoSetting> info;
  EXPECT_EQ(CTaskVerifyInfoSetting::CreateInstance(info.Out()), S_OK);
  return info;
}

// Guards against a buffer overrun or a silent truncation of the part hashes.
TEST(CTaskVerifyInfoSettingTest, PartHashSizeProtocol) {
  platform::ComPtr<ITaskVerifyInfoSetting> info = NewVerifyInfo();
  ULONG size = 0;
  // With nothing stored, a size query succeeds with zero. Once bytes are stored, the same query
  // fails with E_OUTOFMEMORY and gives the size needed.
  EXPECT_EQ(info->GetBcidOrPartHash(nullptr, &size), S_OK);
  EXPECT_EQ(size, 0u);
  const BYTE stored[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(info->SetBcidOrPartHash(stored, 5), S_OK);
  // On input the size is the room in the buffer, on output the number of bytes stored. Given 4 for
  // five stored bytes, the call fails, sets 5 and copies nothing. A null buffer is accepted only
  // with size 0; with 3 the call is refused and the 3 stays.
  const struct {
    const char* label;
    ULONG given;
    bool buffer;
    HRESULT result;
    ULONG sizeAfter;
    bool copied;
  } cases[] = {
      {"size query", 0, false, E_OUTOFMEMORY, 5, false},
      {"too small", 4, true, E_OUTOFMEMORY, 5, false},
      {"large enough", 8, true, S_OK, 5, true},
      {"a size without a buffer", 3, false, E_INVALIDARG, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The 0xEE fill shows what was written: byte 0 changes only on a copy, and byte 5 is the first
    // one past the five stored.
    std::vector<BYTE> buffer(8, 0xEE);
    ULONG inOut = c.given;
    EXPECT_EQ(info->GetBcidOrPartHash(c.buffer ? buffer.data() : nullptr, &inOut), c.result);
    EXPECT_EQ(inOut, c.sizeAfter);
    EXPECT_EQ(buffer[0], c.copied ? 1 : 0xEE);
    EXPECT_EQ(buffer[5], 0xEE) << "nothing past the stored bytes";
  }
  EXPECT_EQ(info->GetBcidOrPartHash(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(info->SetBcidOrPartHash(nullptr, 3), E_INVALIDARG);
  // A null pointer with length 0 clears the stored bytes, while a null pointer with any other
  // length is refused, as in the call above.
  EXPECT_EQ(info->SetBcidOrPartHash(nullptr, 0), S_OK);
  size = 0;
  EXPECT_EQ(info->GetBcidOrPartHash(nullptr, &size), S_OK);
  EXPECT_EQ(size, 0u);
}

TEST(CTaskVerifyInfoSettingTest, CopyReadsEveryField) {
  platform::ComPtr<ITaskVerifyInfoSetting> info = NewVerifyInfo();
  // Each array counts up from its own base, so a field copied from the wrong source shows: cid[19]
  // is 19, gcid[0] is 40, aich[0] is 80 and fileHash[15] is 200 + 15 = 215.
  BYTE cid[20], gcid[20], aich[20], fileHash[16];
  for (int i = 0; i < 20; ++i) {
    cid[i] = static_cast<BYTE>(i);
    gcid[i] = static_cast<BYTE>(40 + i);
    aich[i] = static_cast<BYTE>(80 + i);
  }
  for (int i = 0; i < 16; ++i) fileHash[i] = static_cast<BYTE>(200 + i);
  const BYTE parts[3] = {9, 8, 7};
  info->SetCid(cid);
  info->SetGcid(gcid);
  info->SetGcidSource(3);
  info->SetBcidOrPartHash(parts, 3);
  info->SetBlockSize(262144);
  // The size needs 33 bits. Passing through a 32-bit variable would leave 1.
  info->SetFileSize(0x1'0000'0001);
  info->SetControlFlag(5);
  info->SetSeedServerThreshold(6);
  info->SetPubFileSizeThreshold(7);
  info->SetLinkRank(8);
  info->SetDspiderControlFlag(9);
  info->SetFileExternName(u"mkv");
  info->SetDownloadStrategy(10);
  info->SetFileHash(fileHash);
  info->SetAichHash(aich);
  TaskVerifyInfo record;
  CopyTaskVerifyInfo(info.Get(), record);
  EXPECT_EQ(record.cid[19], 19);
  EXPECT_EQ(record.gcid[0], 40);
  EXPECT_EQ(record.gcidSource, 3u);
  EXPECT_EQ(record.bcidOrPartHash, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(record.blockSize, 262144u);
  EXPECT_EQ(record.fileSize, 0x1'0000'0001u);
  EXPECT_EQ(record.controlFlag, 5u);
  EXPECT_EQ(record.seedServerThreshold, 6u);
  EXPECT_EQ(record.pubFileSizeThreshold, 7u);
  EXPECT_EQ(record.linkRank, 8);
  EXPECT_EQ(record.dspiderControlFlag, 9);
  EXPECT_EQ(record.fileExternName, u"mkv");
  EXPECT_EQ(record.downloadStrategy, 10u);
  EXPECT_EQ(record.fileHash[15], 215);
  EXPECT_EQ(record.aichHash[0], 80);
  EXPECT_EQ(info->SetCid(nullptr), E_INVALIDARG);
  EXPECT_EQ(info->GetFileHash(nullptr), E_INVALIDARG);
}

platform::ComPtr<IUrlInfoSetting> NewUrlInfo() {
  platform::ComPtr<IUrlInfoSetting> info;
  EXPECT_EQ(CUrlInfoSetting::CreateInstance(info.Out()), S_OK);
  return info;
}

TEST(CUrlInfoSettingTest, StartsEmptyAndKeepsTheBstrRule) {
  platform::ComPtr<IUrlInfoSetting> info = NewUrlInfo();
  // Both variables start with values the getters must replace, so a getter that succeeds without
  // writing would be noticed.
  ULONG codePage = 0;
  USHORT port = 9;
  ASSERT_EQ(info->GetCodePage(&codePage), S_OK);
  ASSERT_EQ(info->GetPort(&port), S_OK);
  EXPECT_EQ(codePage, 0xFFFFFFFFu);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(info->SetHostName(nullptr), E_INVALIDARG);
  ASSERT_EQ(info->SetHostName(u"example.com"), S_OK);
  // A BSTR getter wants its out pointer to be null. Otherwise it refuses and leaves the string in
  // place, so the caller still owns it and frees it.
  BSTR held = SysAllocString(u"old");
  EXPECT_EQ(info->GetHostName(&held), E_INVALIDARG) << "an out pointer holding a string is refused";
  EXPECT_EQ(std::u16string(held), u"old");
  SysFreeString(held);
  BSTR host = nullptr;
  ASSERT_EQ(info->GetHostName(&host), S_OK);
  EXPECT_EQ(std::u16string(host), u"example.com");
  SysFreeString(host);
  EXPECT_EQ(info->GetPath(nullptr), E_INVALIDARG);
}

// Guards against an overlong field overrunning the record, the wrong field
// winning, and a full field being read past its stored length.
TEST(CUrlInfoSettingTest, RecordLimitsAndRoundTrip) {
  // The path holds up to 1024 characters, host and user up to 256 each. In the second case both
  // path (1025) and user (257) are too long, and the path's error is the one returned.
  const struct {
    const char* label;
    size_t path, host, user;
    HRESULT result;
  } cases[] = {
      {"a path that fills its field", 1024, 10, 10, S_OK},
      {"a path one longer", 1025, 10, 257, KRN_E_URL_PATH_TOO_LONG},
      {"a host one longer", 10, 257, 10, KRN_E_URL_HOST_TOO_LONG},
      {"a user one longer", 10, 10, 257, KRN_E_URL_USER_TOO_LONG},
      {"a user that fills its field", 10, 10, 256, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    platform::ComPtr<IUrlInfoSetting> info = NewUrlInfo();
    // The temporary string is gone at the end of the statement, so the setter has to keep a copy
    // of the text, not the pointer.
    info->SetPath(std::u16string(c.path, u'p').c_str());
    info->SetHostName(std::u16string(c.host, u'h').c_str());
    info->SetUser(std::u16string(c.user, u'u').c_str());
    info->SetSchema(u"http://");
    info->SetPort(8080);
    auto record = std::make_unique<UrlInfoRecord>();
    EXPECT_EQ(FillUrlInfoRecord(info.Get(), record.get()), c.result);
    // After a refused fill there is no complete record to check or to convert back.
    if (FAILED(c.result)) continue;
    EXPECT_EQ(record->pathLength, c.path);
    EXPECT_EQ(record->userLength, c.user);
    EXPECT_EQ(record->port, 8080u);
    EXPECT_EQ(record->codePage, 0xFFFFFFFFu);
    platform::ComPtr<IUrlInfoSetting> back;
    ASSERT_EQ(CUrlInfoSetting::CreateFromRecord(record.get(), back.Out()), S_OK);
    BSTR path = nullptr, user = nullptr;
    back->GetPath(&path);
    back->GetUser(&user);
    // SysStringLen does not count the terminating zero, so a path of 1024 characters must come
    // back as exactly 1024, neither cut short nor run on into the next field.
    EXPECT_EQ(SysStringLen(path), c.path);
    EXPECT_EQ(SysStringLen(user), c.user);
    SysFreeString(path);
    SysFreeString(user);
  }
  EXPECT_EQ(FillUrlInfoRecord(nullptr, nullptr), E_INVALIDARG);
  IUrlInfoSetting* empty = nullptr;
  // A null record is allowed and gives a new object.
  ASSERT_EQ(CUrlInfoSetting::CreateFromRecord(nullptr, &empty), S_OK);
  IUrlInfoSetting* const first = empty;
  // The out pointer must be null on entry. The refused call leaves the first object in it, so the
  // single Release below still balances the one creation.
  EXPECT_EQ(CUrlInfoSetting::CreateFromRecord(nullptr, &empty), E_INVALIDARG) << "out already holds one";
  EXPECT_EQ(empty, first);
  empty->Release();
}

}  // namespace
}  // namespace tessary::test
