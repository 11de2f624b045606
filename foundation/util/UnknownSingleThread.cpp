#include "foundation/util/UnknownSingleThread.h"

#include "foundation/util/AssertionFailure.h"
#include "platform/com/ComModule.h"
#include "platform/module/ModulePath.h"
#include "platform/text/CodePage.h"

namespace QzGlobal {
namespace {

// The check's expression, in code page 936: ("某 CUnknownSingleThread 派生类析构时引用计数不正确", "m_dwRef == 1")
constexpr char kCountExpression[] =
    "(\"\xC4\xB3 CUnknownSingleThread \xC5\xC9\xC9\xFA\xC0\xE0\xCE\xF6\xB9\xB9\xCA\xB1\xD2\xFD\xD3\xC3\xBC\xC6\xCA\xFD"
    "\xB2\xBB\xD5\xFD\xC8\xB7\", \"m_dwRef == 1\")";

// The file name of the module holding this code, in the ANSI code page;
// empty when it cannot be found.
std::string ModuleFileName() {
  std::u16string path = tessary::platform::ModuleFilePathOf(reinterpret_cast<const void*>(&ModuleFileName));
  size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) return {};
  return tessary::platform::WideToMultiByte(tessary::platform::AnsiCodePage(), path.substr(slash + 1)).value_or("");
}

}  // namespace

CUnknownSingleThread::CUnknownSingleThread(const char* name) : name_(name) {
  tessary::platform::ComModule::Instance().Lock();
}

CUnknownSingleThread::~CUnknownSingleThread() {
  tessary::platform::ComModule::Instance().Unlock();
  if (refCount_ != 1) {
    ReportAssertionFailure(kCountExpression, name_ + "@" + ModuleFileName(), ".\\UnknownBase", 73);
  }
}

ULONG CUnknownSingleThread::InternalRelease() {
  if (refCount_ == 1) {
    delete this;
    return 0;
  }
  return --refCount_;
}

}  // namespace QzGlobal
