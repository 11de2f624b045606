// Keeps libcurl, and the libraries it brings (TLS, name and protocol
// libraries, some with thread-local storage), loaded for the rest of the
// process once it has been loaded with this engine. The kernel unloads the
// engine on shut-down and after a crash; were libcurl unloaded with it, the
// threads it ever ran on would keep thread-local blocks of libraries that
// are gone, which the leak checker (and any walk of a thread's storage)
// then reads. The engine itself still unloads.

#include <curl/curl.h>
#include <dlfcn.h>

namespace brevix::http {
namespace {

bool KeepCurlLoaded() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&curl_easy_init), &info) == 0 || info.dli_fname == nullptr) return false;
  // Never closed: the reference and the flag are the point.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

[[maybe_unused]] const bool curlKeptLoaded = KeepCurlLoaded();

}  // namespace
}  // namespace brevix::http
