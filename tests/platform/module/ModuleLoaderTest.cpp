/*
 * Runs the module loader against real files in temporary folders: broken ones written here, and
 * copies of a system library under other names. Failed loads are checked by their error number and
 * by the text left in the diagnostic sink. Successful ones are followed from handle to symbol, and
 * from the symbol's address back to the file and folder it came from.
 */
#include "platform/module/ModuleLoader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <fstream>

#include "platform/module/ModulePath.h"
#include "platform/text/Utf8.h"
#include "platform/thread/LastError.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

// A library this test program does not link, so loading it is a real load.
const fs::path kSystemLibrary = "/usr/lib/x86_64-linux-gnu/libz.so.1";

// Goes through UTF-8, so it suits only paths whose bytes are valid UTF-8.
std::u16string Wide(const fs::path& path) { return Utf8ToUtf16(path.string()); }

void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Builds just enough of a 32-bit x86 library to be recognised as ELF of the wrong class. The zero
// bytes added at the end make the file longer than its header, 52 + 64 = 116 bytes.
std::string Elf32Header() {
  std::string header(sizeof(Elf32_Ehdr), '\0');
  header[EI_MAG0] = ELFMAG0;
  header[EI_MAG1] = ELFMAG1;
  header[EI_MAG2] = ELFMAG2;
  header[EI_MAG3] = ELFMAG3;
  header[EI_CLASS] = ELFCLASS32;
  header[EI_DATA] = ELFDATA2LSB;
  header[EI_VERSION] = EV_CURRENT;
  // Offsets 16 and 18 are the low bytes of the two-byte e_type and e_machine fields; the high
  // bytes stay zero, which fits the little-endian mark set above.
  header[16] = ET_DYN;
  header[18] = EM_386;
  return header + std::string(64, '\0');
}

struct LoadFailureCase {
  const char* label;
  fs::path path;
  DWORD expected;
};

// The kernel reports a failed load as 0x10000 + this number, and tells a
// missing library from a broken one by it.
TEST(ModuleLoaderTest, FailedLoadsGiveWindowsErrorNumbers) {
  fs::path folder = test::MakeTempDir("modules");
  WriteBytes(folder / "text.dll", "this is not a library\n");
  WriteBytes(folder / "empty.dll", "");
  WriteBytes(folder / "x86.dll", Elf32Header());
  fs::create_directory(folder / "folder.dll");
  // A missing folder on the way counts the same as a missing file. Files with unusable contents
  // give the bad format number, while the running program and a folder, which both exist, fall
  // under ERROR_MOD_NOT_FOUND.
  const LoadFailureCase cases[] = {
      {"missing file", folder / "Missing.dll", ERROR_FILE_NOT_FOUND},
      {"missing folder", folder / "SDK" / "Missing.dll", ERROR_FILE_NOT_FOUND},
      {"a text file", folder / "text.dll", ERROR_BAD_EXE_FORMAT},
      {"an empty file", folder / "empty.dll", ERROR_BAD_EXE_FORMAT},
      {"a 32-bit library", folder / "x86.dll", ERROR_BAD_EXE_FORMAT},
      {"a program, not a library", fs::read_symlink("/proc/self/exe"), ERROR_MOD_NOT_FOUND},
      {"a folder", folder / "folder.dll", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& c : cases) {
    ModuleLoad load = LoadModule(Wide(c.path));
    EXPECT_EQ(load.handle, nullptr) << c.label;
    EXPECT_EQ(load.error, c.expected) << c.label;
  }
}

// The number keeps only the kind of failure; the loader's text must reach the
// diagnostic sink, or the missing dependency is lost.
TEST(ModuleLoaderTest, AFailedLoadLeavesTheLoadersCauseInTheDiagnosticSink) {
  fs::path folder = test::MakeTempDir("module-cause");
  WriteBytes(folder / "text.dll", "this is not a library\n");
  // Set only around the one load, so the first line of the log belongs to it.
  setenv("TESSARY_LOG", (folder / "causes.log").c_str(), 1);
  EXPECT_EQ(LoadModule(Wide(folder / "text.dll")).handle, nullptr);
  unsetenv("TESSARY_LOG");
  std::ifstream log(folder / "causes.log");
  std::string line;
  std::getline(log, line);
  EXPECT_NE(line.find((folder / "text.dll").string()), std::string::npos) << line;
}

TEST(ModuleLoaderTest, ALoadedLibraryKeepsItsSymbolsToItself) {
  ASSERT_TRUE(fs::exists(kSystemLibrary));
  fs::path folder = test::MakeTempDir("\xE4\xB8\xAD\xE6\x96\x87") / "SDK";  // 中文/SDK
  fs::create_directories(folder);
  // The copy has a name and folder of its own, so the paths reported below can only come from
  // where the library was really loaded.
  fs::copy_file(kSystemLibrary, folder / "zlib1.dll");

  ModuleLoad load = LoadModule(Wide(folder / "zlib1.dll"));
  ASSERT_NE(load.handle, nullptr) << load.error;
  EXPECT_EQ(load.error, ERROR_SUCCESS);
  void* version = FindSymbol(load.handle, "zlibVersion");
  ASSERT_NE(version, nullptr);
  // Cleared first, so the error read below must come from the failed lookup.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(FindSymbol(load.handle, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // RTLD_DEFAULT searches the global scope, which would hold the symbol if the program linked the
  // library or the load had used RTLD_GLOBAL.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "zlibVersion"), nullptr) << "loaded without making its symbols global";

  // The expected path is made canonical, so a symbolic link in the temporary folder's path does
  // not cause a mismatch.
  EXPECT_EQ(ModuleFilePathOf(version), Wide(fs::canonical(folder / "zlib1.dll")));
  EXPECT_EQ(ModuleFolderOf(version), Wide(fs::canonical(folder)) + u"/");
  EXPECT_TRUE(FreeModule(load.handle));
  EXPECT_FALSE(FreeModule(nullptr));
}

// The kernel builds its SDK paths from its own folder; a folder whose name is
// not UTF-8 must still lead back to the library.
TEST(ModuleLoaderTest, AFolderNamedInOtherBytesLeadsBackToTheLibrary) {
  fs::path folder = test::MakeTempDir("\xD6\xD0");  // GBK, not UTF-8
  fs::copy_file(kSystemLibrary, folder / "zlib1.dll");
  // Opened with the raw path bytes, without any conversion to UTF-16, to get an address inside the
  // library. The folder found from that address must then survive the way to UTF-16 and back for
  // the second load to succeed.
  void* library = dlopen((folder / "zlib1.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  void* version = dlsym(library, "zlibVersion");
  ModuleLoad again = LoadModule(ModuleFolderOf(version) + u"zlib1.dll");
  EXPECT_NE(again.handle, nullptr) << again.error;
  if (again.handle != nullptr) FreeModule(again.handle);
  // Closed last, because the address in `version` is valid only while the library stays loaded.
  dlclose(library);
}

// Exists only for its address, which lies in the test program's own code.
void FunctionOfThisProgram() {}

TEST(ModuleLoaderTest, TheProgramsFolderIsFoundFromItsCode) {
  fs::path program = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(ModuleFilePathOf(reinterpret_cast<const void*>(&FunctionOfThisProgram)), Wide(program));
  EXPECT_EQ(ModuleFolderOf(reinterpret_cast<const void*>(&FunctionOfThisProgram)),
            Wide(program.parent_path()) + u"/");
  // A local variable gives a valid address outside every loaded file; the answer must then be an
  // empty string.
  int on_the_stack = 0;
  EXPECT_EQ(ModuleFolderOf(&on_the_stack), u"") << "no module holds the stack";
}

}  // namespace
}  // namespace tessary::platform
