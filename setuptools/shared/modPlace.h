#pragma once
// Placing a set of fetched or expanded files over the installed ones as one step: every new
// file is first copied beside its target, then each target is swapped for its new copy with
// the old one kept aside; when any swap fails every target already swapped gets its old
// file back. So an installation is either wholly old or wholly new.

#include <string>
#include <string_view>
#include <vector>

namespace setuptools {

constexpr std::string_view kPlaceNewSuffix = ".place-new";
constexpr std::string_view kPlaceOldSuffix = ".place-old";

struct Place_Item {
  std::string from;  // the new file (Windows path)
  std::string to;    // the file it replaces or becomes
};

// The items that put every file below from_dir at the same place below to_dir.
std::vector<Place_Item> Folder_Place_Items(std::string_view from_dir, std::string_view to_dir);

// Places all items or none; true when all are in place. Missing target folders are made
// (and stay). Attributes of replaced files are reset, as a copy over them would.
bool Files_Place_All(const std::vector<Place_Item>& items);

}  // namespace setuptools
