#pragma once
// The kept file-date list (filedate_old.ini in the updater's program folder) is
// stored scrambled between two runs: a 51-byte header record (the header word
// padded with blanks to 50 characters, then the byte 1) and the plain bytes,
// each combined with one key byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setuptools {

constexpr std::string_view kListHeaderWord = "norvikfwup";
constexpr size_t kListHeaderTextLen = 50;
constexpr size_t kListHeaderLen = kListHeaderTextLen + 1;  // the record: text and one byte
constexpr uint8_t kListHeaderMark = 1;
// The key byte: files scrambled with one value are read back only with the same
// value.
constexpr uint8_t kListKeyByte = 0xA7;

constexpr std::string_view kKeptListName = "filedate_old.ini";
// The work file an interrupted run of an older updater may have left behind.
constexpr std::string_view kListWorkName = "TEMPFILE.$$$";

// The scrambled form of plain bytes, and the plain bytes of a scrambled form
// (nullopt when the bytes do not begin with the header word).
std::string list_scrambled(std::string_view plain);
std::optional<std::string> list_unscrambled(std::string_view scrambled);

// Turns <program folder>filedate_old.ini (the folder ends with "\") into its
// scrambled form in place, and back; a file that does not begin with the header
// word is left as it is by List_Unscramble. Each writes the new content in one
// atomic step, so a failure leaves the old file whole. Neither reports
// anything.
void List_Scramble(std::string_view program_folder);
void List_Unscramble(std::string_view program_folder);

}  // namespace setuptools
