#pragma once
// A temporary machine for a test: a folder with machine.ini, drive C: with the Windows,
// system and Program Files folders, and empty registry/, devices/ and run/ folders.
// NCU_MACHINE points at it while the object lives; the folder is removed afterwards.

#include <filesystem>
#include <string>
#include <string_view>

namespace ncutest {

namespace fs = std::filesystem;

// Facts of an English 32-bit Windows XP Professional SP2 desktop, administrator user.
extern const char* const kEnglishDesktop;
// Facts of a Korean 32-bit Windows XP Home SP2 notebook, standard user.
extern const char* const kKoreanNotebook;

class TempMachine {
 public:
  // facts: the text of machine.ini.
  explicit TempMachine(std::string_view facts = kEnglishDesktop);
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const fs::path& root() const { return root_; }

  // Host path of a Windows path of this machine.
  fs::path host(std::string_view win) const;

  // Writes a file by its Windows path, creating its folders (bytes as given).
  void write(std::string_view win, std::string_view bytes) const;

  // Replaces machine.ini.
  void set_facts(std::string_view facts) const;

  // Sets one fact in machine.ini.
  void set_fact(std::string_view section, std::string_view key, std::string_view value) const;

 private:
  fs::path root_;
  std::string old_machine_;
  std::string old_cwd_;
};

// Path of a program or library of the build (build/bin/<name>).
fs::path bin_path(std::string_view name);

}  // namespace ncutest
