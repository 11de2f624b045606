#pragma once

// The method tables of the download-helper classes and of the small
// objects they hand out: parsed URLs and their settable form, and the
// importer of a partly downloaded P2sp file with its result.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods P2spDownloadHelperMethods();
LuaClassMethods BtDownloadHelperMethods();
LuaClassMethods EmuleDownloadHelperMethods();
LuaClassMethods UrlInfoMethods();
LuaClassMethods UrlInfoSettingMethods();
LuaClassMethods P2spTaskImporterMethods();
LuaClassMethods P2spTaskImporterResultMethods();

}  // namespace tessary::luahost
