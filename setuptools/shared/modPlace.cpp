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

bool present(const std::string& path) { return plat::file_exists(path) || plat::dir_exists(path); }

// How far one item got: its old file moved aside, its new file in place.
struct Swap_State {
  bool aside = false;
  bool placed = false;
};

// Undoes the swaps, the last first, and removes every new copy. The old file of an item is
// never deleted: it comes back under its name over the new one (or into the empty place),
// and where that fails it stays aside, logged, for the next run to find.
void roll_back(const std::vector<Place_Item>& items, const std::vector<Swap_State>& states) {
  for (size_t i = states.size(); i-- > 0;) {
    const std::string& to = items[i].to;
    const std::string aside = with(to, kPlaceOldSuffix);
    bool ok = true;
    if (states[i].placed && states[i].aside) {
      plat::set_attributes(to, plat::kAttrNormal);
      ok = plat::replace_file(aside, to);
    } else if (states[i].placed) {
      drop(to);
    } else if (states[i].aside) {
      ok = plat::rename_file(aside, to);
    }
    if (!ok) plat::log_event("place", {{"action", "restore_failed"}, {"file", to}, {"kept", aside}});
  }
  for (const auto& item : items) drop(with(item.to, kPlaceNewSuffix));
}

// Swaps one item: its old file aside, the new copy in. The state says how far it got.
bool swap_one(const Place_Item& item, Swap_State& state) {
  const std::string& to = item.to;
  const std::string aside = with(to, kPlaceOldSuffix);
  // A leftover that cannot be cleared (a folder, a file still in use) blocks the item: the
  // old file stays where it is.
  drop(aside);
  if (present(aside) || plat::dir_exists(to)) return false;
  if (plat::file_exists(to)) {
    plat::set_attributes(to, plat::kAttrNormal);
    if (!plat::rename_file(to, aside)) return false;
    state.aside = true;
  }
  if (!plat::rename_file(with(to, kPlaceNewSuffix), to)) return false;
  state.placed = true;
  return true;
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
  std::vector<Swap_State> states(items.size());
  // First every new file beside its target: a failure here leaves every target untouched.
  for (const auto& item : items) {
    const std::string folder = plat::win_parent(item.to);
    const std::string fresh = with(item.to, kPlaceNewSuffix);
    drop(fresh);
    if ((!plat::dir_exists(folder) && !plat::make_dirs(folder)) || !plat::copy_file(item.from, fresh, false)) {
      plat::log_event("place", {{"action", "copy_failed"}, {"file", item.to}});
      roll_back(items, states);
      return false;
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (!swap_one(items[i], states[i])) {
      plat::log_event("place", {{"action", "swap_failed"}, {"file", items[i].to}});
      roll_back(items, states);
      return false;
    }
  }
  for (const auto& item : items) drop(with(item.to, kPlaceOldSuffix));
  return true;
}

}  // namespace setuptools
