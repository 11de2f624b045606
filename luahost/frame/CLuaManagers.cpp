/*
 * Each constructor takes the one reference its holder keeps, so the manager passed in must not be
 * null.
 */
#include "luahost/frame/CLuaManagers.h"

#include "category/ICategoryMgr.h"
#include "taskmgr/ITaskMgr.h"

namespace tessary::luahost {

CLuaTaskMgr::CLuaTaskMgr(ITaskMgr* manager) : manager_(manager) { manager_->AddRef(); }

CLuaCategoryMgr::CLuaCategoryMgr(ICategoryMgr* manager) : manager_(manager) { manager_->AddRef(); }

}  // namespace tessary::luahost
