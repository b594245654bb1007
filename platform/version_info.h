#pragma once
// Version resources of the machine's files: the fixed file version, the translation list
// and the string tables (FileVersion, ProductName, ...) that the version query services
// give for a file.
//
// Where a file keeps its resource:
// - embedded: our stand-in programs, installers and test fixtures carry it at the very end
//   of their own bytes, as the resource text followed by a 16-byte footer: the text's length
//   as 8 hexadecimal digits and the mark "NCUVRES1". An ELF program or library still runs
//   with it appended. A program that reads data appended to its own file takes
//   version_content_size() as the end of its data;
// - sidecar: any other file (one whose bytes we do not want to touch) may get its resource
//   in the machine's versions/ folder, at the same place below it as the file is below
//   drives/ (versions/c/WINDOWS/system32/x.dll for C:\WINDOWS\system32\x.dll). Programs of
//   the machine never see that folder.
// An embedded resource wins over a sidecar.
//
// The resource text (UTF-8, one item a line, values escaped with \\ and \xHH):
//   NCUVER 1
//   [fixed]
//   FileVersion=5.1.2600.2180
//   ProductVersion=5.1.2600.2180
//   [VarFileInfo]
//   Translation=040904B0,041204B0
//   [StringFileInfo\040904B0]
//   FileVersion=5.1.2600.2180 (xpsp_sp2_rtm.040803-2158)

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

namespace fs = std::filesystem;

struct VersionInfo {
  using Quad = std::array<uint16_t, 4>;  // most significant first

  // The fixed part; a resource without it reads as absent.
  std::optional<Quad> fixed_file_version;
  std::optional<Quad> fixed_product_version;

  // Language id and code page pairs, in order (\VarFileInfo\Translation).
  std::vector<std::pair<uint16_t, uint16_t>> translations;

  // String tables, each named by its block ("040904B0": language and code page as eight
  // hexadecimal digits), with their values in order.
  struct StringTable {
    std::string block;
    std::vector<std::pair<std::string, std::string>> values;
    bool operator==(const StringTable&) const = default;
  };
  std::vector<StringTable> strings;

  // The string of a block (block names compared without regard to case); nullopt when the
  // block or the name is missing.
  std::optional<std::string> string_value(std::string_view block, std::string_view name) const;

  // Sets (or adds) a string of a block, adding the block when missing.
  void set_string(std::string_view block, std::string_view name, std::string_view value);

  // A resource of one translation (US English, Unicode code page unless given) whose
  // FileVersion string is the text given, and whose fixed version is the leading dotted
  // numbers of that text (absent when it does not start with a number).
  static VersionInfo simple(std::string_view file_version, uint16_t language = 0x0409, uint16_t code_page = 0x04B0);

  bool operator==(const VersionInfo&) const = default;
};

// Eight hexadecimal digits of a translation, language first ("040904B0").
std::string translation_block(uint16_t language, uint16_t code_page);

// A dotted text of up to four numbers as a fixed version; nullopt when it has none.
std::optional<VersionInfo::Quad> parse_version_quad(std::string_view text);

// The resource text and back; nullopt when the text is not a resource.
std::string version_info_text(const VersionInfo& info);
std::optional<VersionInfo> parse_version_info_text(std::string_view text);

// The resource of a file of the machine (embedded, else sidecar); nullopt when the file is
// missing or has none.
std::optional<VersionInfo> read_version_info(std::string_view win_path);
std::optional<VersionInfo> read_version_info_host(const fs::path& host);

// Embeds a resource into a file, replacing one already embedded; the rest of the file
// stays as it was. The file must exist.
bool embed_version_info(std::string_view win_path, const VersionInfo& info);
bool embed_version_info_host(const fs::path& host, const VersionInfo& info);

// The bytes of a file with a resource appended (for writers that build a file whole).
std::string with_version_info(std::string_view content, const VersionInfo& info);

// The length of the file's own content: its size without an embedded resource.
size_t version_content_size(std::string_view file_bytes);

// Writes or removes the sidecar resource of an existing file of the machine.
bool write_version_sidecar(std::string_view win_path, const VersionInfo& info);
bool remove_version_sidecar(std::string_view win_path);

}  // namespace plat
