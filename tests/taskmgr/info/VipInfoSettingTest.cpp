// The VIP peer and server settings: values that read as missing until set,
// the server's field mask, embedded zeros, and the copy and compare helpers.

#include <gtest/gtest.h>

#include <string>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "taskmgr/info/CVipPeerInfoSetting.h"
#include "taskmgr/info/CVipServerInfoSetting.h"
#include "tessary/Bstr.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Gives the tests the class behind an interface, so they can call members the interface lacks,
// such as CopyFrom. The cast from void* is unchecked: T has to be the class whose pointer the
// IID_NULL query writes. The checks are EXPECT because gtest's ASSERT macros need a function
// returning void.
template <class T, class I>
T* Implementation(I* object) {
  void* implementation = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_NULL, &implementation), S_OK);
  return static_cast<T*>(implementation);
}

// A server whose URL getter answers a text with an embedded zero, as a
// client's own object may.
class ZeroUrlServer : public CVipServerInfoSetting {
 public:
  HRESULT GetUrl(BSTR* url) override {
    *url = SysAllocStringLen(u"http://a/\0b", 11);
    return S_OK;
  }
};

// Guards against a never-set peer id or remote task id reading as a value.
TEST(CVipPeerInfoSettingTest, UnsetValuesReadAsMissingAndCopiesKeepThat) {
  platform::ComPtr<IVipPeerInfoSetting> peer;
  ASSERT_EQ(CVipPeerInfoSetting::CreateInstance(peer.Out()), S_OK);
  BYTE id[16] = {};
  // Starts at 7 so that reading 0 further down proves the getter wrote it.
  ULONGLONG remote = 7;
  EXPECT_EQ(peer->GetPeerId(id), E_FAIL);
  EXPECT_EQ(peer->GetRemoteTaskId(&remote), E_FAIL);
  ASSERT_EQ(peer->SetRemoteTaskId(0), S_OK);
  EXPECT_EQ(peer->GetRemoteTaskId(&remote), S_OK) << "set, even to 0";
  EXPECT_EQ(remote, 0u);
  for (int i = 0; i < 16; ++i) id[i] = static_cast<BYTE>(i + 1);
  ASSERT_EQ(peer->SetPeerId(id), S_OK);
  peer->SetIp(u"10.0.0.1");
  peer->SetTcpPort(80);
  peer->SetResourceType(4);
  peer->SetAuthentication(nullptr);

  platform::ComPtr<IVipPeerInfoSetting> copy;
  ASSERT_EQ(CVipPeerInfoSetting::CreateInstance(copy.Out()), S_OK);
  auto* copied = Implementation<CVipPeerInfoSetting>(copy.Get());
  // A new object must differ from the filled one, or the match after CopyFrom would prove nothing.
  EXPECT_FALSE(copied->IsSamePeer(peer.Get()));
  copied->CopyFrom(peer.Get());
  EXPECT_TRUE(copied->IsSamePeer(peer.Get()));
  EXPECT_TRUE(copied->HasPeerId(id));
  EXPECT_EQ(copy->GetRemoteTaskId(&remote), S_OK);
  EXPECT_EQ(copied->TcpPort(), 80);
  // Only the address changes after the copy, so the mismatch that follows shows that IsSamePeer
  // takes the address into account.
  copy->SetIp(u"10.0.0.2");
  EXPECT_FALSE(copied->IsSamePeer(peer.Get()));

  platform::ComPtr<IVipPeerInfoSetting> fresh;
  ASSERT_EQ(CVipPeerInfoSetting::CreateInstance(fresh.Out()), S_OK);
  // The copy holds a remote task id of 0 by now, so E_FAIL below means CopyFrom cleared it instead
  // of skipping the unset value.
  copied->CopyFrom(fresh.Get());
  EXPECT_EQ(copy->GetRemoteTaskId(&remote), E_FAIL) << "the copy takes the source's missing remote task id";
  EXPECT_EQ(copy->SetIp(nullptr), E_INVALIDARG);
}

TEST(CVipServerInfoSettingTest, FieldMaskNullTextsAndEmbeddedZeros) {
  platform::ComPtr<IVipServerInfoSetting> server;
  ASSERT_EQ(CVipServerInfoSetting::CreateInstance(server.Out()), S_OK);
  ULONG mask = 9;
  ASSERT_EQ(server->GetFieldMask(&mask), S_OK);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(server->SetUrl(nullptr), E_INVALIDARG);
  ASSERT_EQ(server->SetCookie(nullptr), S_OK);
  BSTR cookie = nullptr;
  ASSERT_EQ(server->GetCookie(&cookie), S_OK);
  EXPECT_EQ(cookie, nullptr) << "a null text stays null";
  server->SetMaxConnection(5);
  server->GetFieldMask(&mask);
  // Setting a null cookie still raises its bit, while the rejected SetUrl(nullptr) raised none.
  EXPECT_EQ(mask, CVipServerInfoSetting::kCookie | CVipServerInfoSetting::kMaxConnection);
  server->SetFieldMask(0);
  server->GetFieldMask(&mask);
  EXPECT_EQ(mask, 0u);
  ULONG connections = 0;
  server->GetMaxConnection(&connections);
  EXPECT_EQ(connections, 5u) << "the mask goes, the value stays";

  // A source whose URL carries an embedded zero: the copy keeps every unit.
  platform::ComPtr<platform::ComObject<ZeroUrlServer>> source;
  ASSERT_EQ(platform::ComObject<ZeroUrlServer>::Create(source), S_OK);
  auto* target = static_cast<CVipServerInfoSetting*>(server.Get());
  // The source's URL exists only in its GetUrl override, so the 11 units found below must have
  // come through that getter.
  target->CopyFrom(source.Get());
  BSTR url = nullptr;
  ASSERT_EQ(server->GetUrl(&url), S_OK);
  EXPECT_EQ(SysStringLen(url), 11u);
  SysFreeString(url);
  EXPECT_TRUE(target->IsSameUrl(source.Get()));
  platform::ComPtr<IVipServerInfoSetting> upper;
  ASSERT_EQ(CVipServerInfoSetting::CreateInstance(upper.Out()), S_OK);
  // The two URLs differ in nothing but case; target and server are the same object.
  upper->SetUrl(u"HTTP://A/");
  server->SetUrl(u"http://a/");
  EXPECT_FALSE(target->IsSameUrl(upper.Get())) << "case counts";
}

}  // namespace
}  // namespace tessary::test
