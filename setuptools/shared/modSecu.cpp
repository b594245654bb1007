/*
 * Converts the kept list between plain and scrambled bytes. Each file function reads the list
 * whole, passes it through the matching in-memory function and writes the result over it; a
 * missing list is not created. Either way the work file is then cleared.
 */
#include "setuptools/shared/modSecu.h"

#include "forms/loop.h"
#include "platform/file.h"
#include "platform/path.h"

namespace setuptools {

namespace {

// XOR with one byte undoes itself, so the same call scrambles and restores.
std::string xor_key(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ kListKeyByte);
  return out;
}

// A work file left over from an interrupted run is of no use: the new content
// goes to the kept list in one step.
void drop_work_file(std::string_view program_folder) {
  const std::string work = plat::win_join(program_folder, kListWorkName);
  if (plat::file_exists(work)) {
    plat::set_attributes(work, plat::kAttrNormal);
    plat::delete_file(work);
    forms::Do_Events();
  }
}

}  // namespace

std::string list_scrambled(std::string_view plain) {
  std::string out(kListHeaderWord);
  out.resize(kListHeaderTextLen, ' ');
  out.push_back(static_cast<char>(kListHeaderMark));
  return out + xor_key(plain);
}

std::optional<std::string> list_unscrambled(std::string_view scrambled) {
  if (scrambled.substr(0, kListHeaderWord.size()) != kListHeaderWord) return std::nullopt;
  // A header with nothing after it, or one cut short, yields an empty list, not nullopt.
  if (scrambled.size() <= kListHeaderLen) return std::string();
  return xor_key(scrambled.substr(kListHeaderLen));
}

void List_Scramble(std::string_view program_folder) {
  const std::string list = plat::win_join(program_folder, kKeptListName);
  // The list must be plain here: scrambling a scrambled one would wrap it twice.
  if (const auto plain = plat::read_file(list)) plat::write_file(list, list_scrambled(*plain));
  drop_work_file(program_folder);
}

void List_Unscramble(std::string_view program_folder) {
  const std::string list = plat::win_join(program_folder, kKeptListName);
  if (const auto bytes = plat::read_file(list))
    if (const auto plain = list_unscrambled(*bytes)) plat::write_file(list, *plain);
  drop_work_file(program_folder);
}

}  // namespace setuptools
