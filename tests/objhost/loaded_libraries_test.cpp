// The libraries that programs load at run time (page controls, the agent's classes, stand-in
// DLLs) keep no thread-local storage. A loaded library's thread-local block is allocated on
// the heap at its first use, and the sanitizers' leak checker can misread such a block's
// bounds: the program then dies at exit although every test passed, depending only on where
// the block happened to land. Program-wide state in these libraries is plain static state;
// the program's one thread runs every member.

#include <elf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

// Whether an ELF file has a thread-local storage segment; the error text when it cannot be read.
bool has_tls_segment(const fs::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  Elf64_Ehdr eh{};
  if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh) ||
      std::string(reinterpret_cast<char*>(eh.e_ident), 4) != ELFMAG || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_phentsize != sizeof(Elf64_Phdr)) {
    error = "not a 64-bit ELF file";
    return false;
  }
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph{};
    in.seekg(static_cast<std::streamoff>(eh.e_phoff + i * sizeof ph));
    if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph)) {
      error = "program headers cut short";
      return false;
    }
    if (ph.p_type == PT_TLS) return true;
  }
  return false;
}

TEST(LoadedLibraries, KeepNoThreadLocalStorage) {
  std::set<std::string> seen;
  for (const auto& e : fs::directory_iterator(ncutest::bin_path(""))) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".dll" && ext != ".ocx")) continue;
    seen.insert(e.path().filename().string());
    std::string error;
    EXPECT_FALSE(has_tls_segment(e.path(), error)) << e.path().filename() << " has thread-local storage";
    EXPECT_EQ(error, "") << e.path().filename();
  }
  // The libraries that carry the shared static code are among those checked.
  for (const char* lib : {"updatectl.ocx", "setupctl.ocx", "webagent.dll"}) EXPECT_TRUE(seen.count(lib)) << lib;
}

}  // namespace
