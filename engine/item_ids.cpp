/*
 * Takes list ids apart and builds download paths from them. The id and the file name must each
 * pass Plain_Name_Ok before they are joined, and a refusal comes back as an empty path, which
 * callers have to test for.
 */
#include "engine/item_ids.h"

#include "engine/engine.h"
#include "engine/path_guard.h"
#include "platform/file.h"
#include "platform/text.h"

namespace engine {

std::string Id_Part(std::string_view id, size_t n) {
  // AB_D_12 splits into AB, D and 12, so part 1 is the type letter.
  const auto parts = plat::split(id, '_');
  return n < parts.size() ? parts[n] : std::string();
}

bool Cd_List_Id(std::string_view id) { return plat::istarts_with(id, "CD"); }

int Local_List_Job(std::string_view type_letter) {
  const std::string t = plat::ascii_upper(type_letter);
  if (t == "D") return 1;
  if (t == "S") return 2;
  if (t == "W") return 3;
  return 0;
}

std::string Download_Folder(const Engine& e, std::string_view id) {
  if (!Plain_Name_Ok(id)) return {};
  return e.Inst_Path + "update\\" + std::string(id) + "\\";
}

bool File_Length_Is(std::string_view path, std::string_view size_text) {
  const std::string t = plat::trim(size_text, " ");
  // Signs, dots and inner blanks are refused before parse_int sees them, so "12 KB" matches no
  // file.
  const auto want = t.find_first_not_of("0123456789") == std::string::npos ? plat::parse_int(t) : std::nullopt;
  if (!want) return false;
  const auto len = plat::file_length(path);
  return len && *len == *want;
}

std::string Download_File(const Engine& e, std::string_view id, std::string_view file_name) {
  const std::string folder = Download_Folder(e, id);
  if (folder.empty() || !Plain_Name_Ok(file_name)) return {};
  return folder + std::string(file_name);
}

}  // namespace engine
