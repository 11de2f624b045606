/*
 * Wraps the dynamic loader and turns its failures into Windows-style error numbers. dlopen reports
 * a failure only as text, so the text goes to the log and the number is worked out afterwards by
 * looking at the file.
 */
#include "platform/module/ModuleLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/SystemPath.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/thread/LastError.h"

namespace tessary::platform {
namespace {

// True when the file starts with the ELF header of a 64-bit x86 shared object.
bool HasSharedObjectHeader(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  Elf64_Ehdr header;
  // A file shorter than the header gives a short read and counts as no shared object, so the
  // fields below are looked at only when all were filled.
  bool whole = read(fd, &header, sizeof header) == static_cast<ssize_t>(sizeof header);
  close(fd);
  return whole && header.e_ident[EI_MAG0] == ELFMAG0 && header.e_ident[EI_MAG1] == ELFMAG1 &&
         header.e_ident[EI_MAG2] == ELFMAG2 && header.e_ident[EI_MAG3] == ELFMAG3 &&
         header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB &&
         header.e_machine == EM_X86_64 && header.e_type == ET_DYN;
}

// Run only after a load has failed, going from the plainest cause to the vaguest. A text file
// named /x/a.so gives ERROR_BAD_EXE_FORMAT, while a proper library there with a missing dependency
// falls through to ERROR_MOD_NOT_FOUND, as does a directory.
DWORD LoadError(const std::string& path) {
  if (path.find('/') == std::string::npos) return ERROR_MOD_NOT_FOUND;  // searched, not named
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return ERROR_FILE_NOT_FOUND;
  if (S_ISREG(status.st_mode) && !HasSharedObjectHeader(path)) return ERROR_BAD_EXE_FORMAT;
  return ERROR_MOD_NOT_FOUND;
}

}  // namespace

ModuleLoad LoadModule(std::u16string_view path) {
  auto system_path = ToSystemPath(path);
  if (!system_path) return {nullptr, ERROR_FILE_NOT_FOUND};
  ModuleHandle handle = dlopen(system_path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) return {handle, ERROR_SUCCESS};
  // The error number keeps only the kind; the loader's own text names the
  // missing dependency or symbol.
  const char* cause = dlerror();
  LogCause(cause != nullptr ? cause : "dlopen failed: " + *system_path);
  return {nullptr, LoadError(*system_path)};
}

void* FindSymbol(ModuleHandle module, const char* name) {
  // A null module is kept from dlsym, where a null handle can mean the default search through all
  // global symbols instead of an error.
  void* symbol = module != nullptr && name != nullptr ? dlsym(module, name) : nullptr;
  if (symbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return symbol;
}

bool FreeModule(ModuleHandle module) { return module != nullptr && dlclose(module) == 0; }

}  // namespace tessary::platform
