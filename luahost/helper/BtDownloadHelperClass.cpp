// The seed-file parser, the task importer and the magnet-link maker join
// this table with the Bt task interfaces they hand out.

#include "luahost/frame/LuaClassNames.h"
#include "luahost/helper/HelperClasses.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "tasktypes/bt/IBtDownloadHelper.h"

namespace tessary::luahost {
namespace {

using Helper = IBtDownloadHelper;
using Row = MethodRow<Helper>;

// The info hash as 40 upper-case digits, on success only.
int ParseMagnetUrl(lua_State* L, void*, Helper* helper) {
  const ArgValue link = ReadArg(L, 2, Arg::Text);
  return RunGuarded(L, names::kBtDownloadHelper, [&] {
    BYTE hash[20] = {};
    const HRESULT hr = helper->ParseMagnetUrl(WideOf(link).c_str(), hash);
    PushResultCode(L, hr);
    if (FAILED(hr)) return 1;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[40];
    for (int i = 0; i < 20; ++i) {
      text[2 * i] = kDigits[hash[i] >> 4];
      text[2 * i + 1] = kDigits[hash[i] & 0x0F];
    }
    lua_pushlstring(L, text, sizeof text);
    return 2;
  });
}

constexpr auto kRows = std::to_array<Row>({
    ValueIn<&Helper::SetScheduledSeedingPeriod, Arg::UInt32>("SetScheduledSeedingPeriod"),
    ValueOut<&Helper::GetScheduledSeedingPeriod>("GetScheduledSeedingPeriod"),
    TextIn<&Helper::SetConfigurationFilePath>("SetConfigurationFilePath"),
    ValueOut<&Helper::GetConfigurationFilePath, Out::Text>("GetConfigurationFilePath"),
    HookRow<Helper>("ParseMagnetUrl", &ParseMagnetUrl),
    TextIn<&Helper::SetMagnetDownloadSavePath>("SetMagnetDownloadSavePath"),
    ValueOut<&Helper::GetMagnetDownloadSavePath, Out::Text, When::OnSuccess>("GetMagnetDownloadSavePath"),
});

constexpr ClassTable<Helper, kRows.size()> kTable{names::kBtDownloadHelper, HeldAs<Helper>, kRows, CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

const QZLRT_METHOD* BtDownloadHelperMethods() { return kMethods.data(); }

}  // namespace tessary::luahost
