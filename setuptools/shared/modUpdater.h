#pragma once
// The updater's own files in the program folder: the program (tslautoup.exe, or autopatch.exe
// under its older name), the new copy a self-update leaves beside it (.new) and the copy an
// earlier swap put aside (.old).

#include <string_view>

namespace setuptools {

constexpr std::string_view kUpdaterName = "tslautoup.exe";
constexpr std::string_view kUpdaterNewName = "tslautoup.new";
constexpr std::string_view kOldUpdaterName = "autopatch.exe";
constexpr std::string_view kOldUpdaterNewName = "autopatch.new";
constexpr std::string_view kAsideSuffix = ".old";

// For each updater name: when the program is missing but a copy of it lies aside (a swap
// that was cut off between its two renames), the copy goes back under its name, so that
// whatever starts the updater finds it. The programs that start the updater call it first.
void Updater_Put_Back(std::string_view program_folder);

}  // namespace setuptools
