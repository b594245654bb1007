/*
 * Finds one entry of a detection list by its detect text and turns it into ten text fields joined
 * by kFieldSeparator. Setup_Fields_Get chooses the folder the setup path starts from: the update
 * folder, the temp folder, the full setup folder or the setup folder. For the temp folder it goes
 * through temp_copy to Setup_Temp_Copy, which fills a staging folder and then renames it into
 * place. Setup paths keep doubled backslashes in the fields and are made single before they are
 * checked or used on disk.
 */
#include "webagent/setup_fields.h"

#include <optional>
#include <vector>

#include "engine/detect_lists.h"
#include "engine/path_guard.h"
#include "platform/file.h"
#include "platform/folder_copy.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"

namespace webagent {

namespace {

constexpr std::string_view kDoubled = "\\\\";

std::string replace_all(std::string text, std::string_view what, std::string_view with) {
  size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    // Going on behind the inserted text keeps a replacement from being replaced again: "&amp;amp;"
    // becomes "&amp;" and stays so.
    pos += with.size();
  }
  return text;
}

bool contains_nocase(std::string_view hay, std::string_view needle) {
  // An empty needle matches any text that is not empty, so an empty detect text picks the first
  // DETECT that has content.
  if (needle.empty()) return !hay.empty();
  return plat::ascii_upper(hay).find(plat::ascii_upper(needle)) != std::string::npos;
}

// The entry of the first DETECT that contains the detect text.
pugi::xml_node entry_containing(const plat::XmlDoc& doc, std::string_view detect_text) {
  for (const auto& d : doc.select_all("//DETECT")) {
    const std::string text = replace_all(plat::xml_text(d.node()), "&amp;", "&");
    // The entry is the DETECT's grandparent, since the DETECT elements sit in a group element
    // inside it.
    if (contains_nocase(text, detect_text)) return d.node().parent().parent();
  }
  return {};
}

// A path as the file services take it: a doubled backslash is one separator.
std::string single(std::string_view path) { return engine::Backslash_Undouble(path); }

// The first element at the path below the entry, and whether it is there.
pugi::xml_node at(const pugi::xml_node& entry, const char* path) { return plat::xml_select_single(entry, path); }

// The copy of a type "2" setup's folder into <Windows drive>\temp\<relative folder>, from the
// full setup folder. Gives the temporary folder (doubled backslashes, no trailing one), or
// nothing on a failure.
std::optional<std::string> temp_copy(const Agent& a, const std::string& setup_text) {
  // Cuts off the file name: drv\\lan\\setup.exe leaves drv\\lan. A setup without a folder part
  // gives nothing, as there is no folder to copy.
  const size_t cut = setup_text.rfind(kDoubled);
  if (cut == std::string::npos || cut == 0) return std::nullopt;
  const auto temp = Setup_Temp_Copy(a, single(a.full_setup_dir), single(setup_text.substr(0, cut)));
  if (!temp) return std::nullopt;
  return Backslash_Double(*temp);
}

}  // namespace

std::optional<std::string> Setup_Temp_Copy(const Agent& a, std::string_view source_root,
                                           std::string_view relative_folder) {
  if (a.win_dir.size() < 3) return std::nullopt;
  // The first three characters are the drive root: C:\Windows gives C:\temp.
  const std::string temp = a.win_dir.substr(0, 3) + "temp";
  if (!plat::dir_exists(temp) && !plat::make_dir(temp)) return std::nullopt;
  const std::string relative(relative_folder);
  // The target below is deleted and replaced as a whole, so the relative folder must not be empty;
  // that would name the temp folder itself.
  if (relative.empty() || !engine::Relative_Path_Ok(relative)) return std::nullopt;
  const std::string target = plat::win_join(temp, relative);
  const std::string source = plat::win_join(source_root, relative);
  if (!plat::dir_exists(source)) return std::nullopt;

  std::string staging;
  // Counts up to the first free name, for process 812 ~copy812-0, then ~copy812-1. Staging lies in
  // the temp folder itself, so the final rename stays on one drive.
  for (int n = 0; staging.empty() || plat::dir_exists(staging) || plat::file_exists(staging); ++n)
    staging = temp + "\\~copy" + std::to_string(plat::current_process_id()) + "-" + std::to_string(n);
  auto give_up = [&] {
    plat::remove_tree(staging);
    return std::nullopt;
  };
  if (!plat::make_dir(staging) || !plat::copy_folder_over(source, staging)) return give_up();
  // The setup must be able to write beside itself: the copied files lose read-only.
  for (const auto& f : plat::find_files(plat::win_join(staging, "*.*"))) {
    if (f.is_dir) continue;
    const std::string path = plat::win_join(staging, f.name);
    const auto attrs = plat::get_attributes(path);
    // Hidden and system files are passed over, because setting kAttrNormal would remove those
    // marks as well.
    if (!attrs || (*attrs & (plat::kAttrHidden | plat::kAttrSystem))) continue;
    if (!plat::set_attributes(path, plat::kAttrNormal)) return give_up();
  }
  // An earlier copy is removed only now that the new one is complete, so a failed copy leaves it
  // in place.
  if (plat::dir_exists(target) && !plat::remove_tree(target)) return give_up();
  if (!plat::make_dirs(plat::win_parent(target)) || !plat::rename_file(staging, target)) return give_up();
  // Answers the temp folder and not the target, because the caller appends the setup path, which
  // still contains the relative folder.
  return temp;
}

std::string Setup_Fields_Get(const Agent& a, std::string_view list_path, std::string_view detect_text) {
  if (!File_Exist_Check(list_path)) return "";
  plat::XmlDoc doc;
  if (!doc.load_xml(engine::Xml_File_Text(list_path))) return "";
  const pugi::xml_node entry = entry_containing(doc, detect_text);
  if (!entry) return "";

  std::vector<std::string> f(10);
  f[0] = plat::xml_text(entry.child("NAME"));
  const pugi::xml_node os = at(entry, "./OS");
  const std::string file_name = plat::xml_attr(os, "FILENAME");
  const bool downloaded = !file_name.empty();
  std::string update_folder;
  f[1] = downloaded ? "1" : "0";
  if (downloaded) {
    // The update folder and the file become paths: plain names only.
    const std::string id = plat::xml_attr(os, "ID");
    if (!os.attribute("ID") || !engine::Plain_Name_Ok(id) || !engine::Plain_Name_Ok(file_name)) return "";
    update_folder = Backslash_Double(a.inst_dir + "update\\" + id + "\\");
    f[2] = update_folder + file_name;
  }

  const pugi::xml_node type_node = at(entry, "./OS/SETUP_TYPE");
  const pugi::xml_node setup = at(entry, "./OS/SETUP");
  if (type_node) {
    std::string type = plat::xml_text(type_node);
    if (setup) {
      const std::string setup_text = plat::xml_text(setup);
      if (!engine::Relative_Path_Ok(single(setup_text))) return "";
      std::string folder;
      // Tests for the setup file itself, so a full setup folder that lacks this file does not
      // count.
      const bool full_has = File_Exist_Check(single(Backslash_Double(a.full_setup_dir) + setup_text));
      // The download is tested first: a downloaded type "2" setup runs from the update folder and
      // keeps its type.
      if (downloaded) {
        folder = update_folder;
      } else if (plat::trim(type, " ") == "2") {
        // The type becomes "1" in both cases below, also when the file is not in the full setup
        // folder and the setup folder is used without a copy.
        type = "1";
        if (full_has) {
          const auto temp = temp_copy(a, setup_text);
          if (!temp) return "";
          folder = *temp + "\\\\";
        } else {
          folder = Backslash_Double(a.setup_dir);
        }
      } else {
        folder = Backslash_Double(full_has ? a.full_setup_dir : a.setup_dir);
      }
      f[3] = folder + setup_text;
    }
    f[4] = type;
  }

  const std::string silent = plat::xml_attr(setup, "SILENT");
  // A blank silent flag is written as "0"; the other attributes are passed on as they are, even
  // when empty.
  f[5] = plat::trim(silent, " ").empty() ? "0" : silent;
  f[6] = plat::xml_attr(setup, "SILENT_UPPAR");
  f[7] = plat::xml_attr(setup, "FIND");
  f[8] = plat::xml_attr(at(entry, "./OS/DEL_SW"), "CONDITION");
  f[9] = plat::xml_text(at(entry, "./OS/DEL_SW"));

  std::string out = f[0];
  // Empty fields keep their separator, so the text has nine separators and a reader can find a
  // field by its position.
  for (size_t i = 1; i < f.size(); ++i) out += std::string(kFieldSeparator) + f[i];
  return out;
}

}  // namespace webagent
