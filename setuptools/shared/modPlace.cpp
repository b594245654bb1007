#include "setuptools/shared/modPlace.h"

#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"

namespace setuptools {

namespace {

std::string with(const std::string& path, std::string_view suffix) { return path + std::string(suffix); }

void drop(const std::string& path) {
  if (!plat::file_exists(path)) return;
  plat::set_attributes(path, plat::kAttrNormal);
  plat::delete_file(path);
}

// Puts the old files back for the first count items, and removes every new copy.
void roll_back(const std::vector<Place_Item>& items, size_t count, const std::vector<bool>& had_old) {
  for (size_t i = count; i-- > 0;) {
    drop(items[i].to);
    if (had_old[i]) plat::rename_file(with(items[i].to, kPlaceOldSuffix), items[i].to);
  }
  for (const auto& item : items) drop(with(item.to, kPlaceNewSuffix));
}

}  // namespace

std::vector<Place_Item> Folder_Place_Items(std::string_view from_dir, std::string_view to_dir) {
  std::vector<Place_Item> out;
  for (const auto& e : plat::find_files(plat::win_join(from_dir, "*.*"))) {
    const std::string from = plat::win_join(from_dir, e.name);
    const std::string to = plat::win_join(to_dir, e.name);
    if (!e.is_dir) {
      out.push_back({from, to});
      continue;
    }
    auto below = Folder_Place_Items(from, to);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

bool Files_Place_All(const std::vector<Place_Item>& items) {
  // First every new file beside its target: a failure here leaves every target untouched.
  for (const auto& item : items) {
    const std::string folder = plat::win_parent(item.to);
    const std::string fresh = with(item.to, kPlaceNewSuffix);
    drop(fresh);
    if ((!plat::dir_exists(folder) && !plat::make_dirs(folder)) || !plat::copy_file(item.from, fresh, false)) {
      plat::log_event("place", {{"action", "copy_failed"}, {"file", item.to}});
      roll_back(items, 0, std::vector<bool>(items.size(), false));
      return false;
    }
  }
  std::vector<bool> had_old(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& to = items[i].to;
    const std::string aside = with(to, kPlaceOldSuffix);
    drop(aside);
    bool ok = true;
    if (plat::file_exists(to)) {
      plat::set_attributes(to, plat::kAttrNormal);
      ok = plat::rename_file(to, aside);
      had_old[i] = ok;
    } else if (plat::dir_exists(to)) {
      ok = false;
    }
    ok = ok && plat::rename_file(with(to, kPlaceNewSuffix), to);
    if (!ok) {
      plat::log_event("place", {{"action", "swap_failed"}, {"file", to}});
      // The item that failed is rolled back with the ones before it.
      roll_back(items, i + 1, had_old);
      return false;
    }
  }
  for (const auto& item : items) drop(with(item.to, kPlaceOldSuffix));
  return true;
}

}  // namespace setuptools
