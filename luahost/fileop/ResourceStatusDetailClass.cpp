// The state of one resource of a file. Its texts are always pushed, the
// empty string for none.

#include "luahost/fileop/FileOperatorClasses.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "task/fileop/IResourceStatusDetail.h"

namespace tessary::luahost {
namespace {

using Detail = IResourceStatusDetail;

// Each row ties the name a script calls to one getter. The received size is marked U64 so that it
// is not cut to 32 bits, and no row asks for When::OnSuccess.
constexpr auto kRows = std::to_array<MethodRow<Detail>>({
    ValueOut<&Detail::GetResourceType>("GetResourceType"),
    ValueOut<&Detail::GetStatus>("GetStatus"),
    ValueOut<&Detail::GetResourceId, Out::Text>("GetResourceId"),
    ValueOut<&Detail::GetReceiveSize, Out::U64>("GetReceiveSize"),
    ValueOut<&Detail::GetConnectionCount>("GetConnectionCount"),
    ValueOut<&Detail::GetRedirectResourceId, Out::Text>("GetRedirectResourceId"),
    ValueOut<&Detail::GetErrorCode>("GetErrorCode"),
    ValueOut<&Detail::GetTickTime>("GetTickTime"),
});
// The row count comes from kRows, so a new row needs no change here; CollectLuaHolder is the
// collector for these objects.
constexpr ClassTable<Detail, kRows.size()> kTable{names::kResourceStatusDetail, HeldAs<Detail>, kRows,
                                                  CollectLuaHolder};
// kTable is a template argument here, so it must stay a constant with static storage.
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods ResourceStatusDetailMethods() { return kMethods; }

}  // namespace tessary::luahost
