#pragma once
// The download run of the tray program: the install files of all selected items, one after
// another in prerequisite order, into one folder per item, with one progress display for
// the whole run; and the saving of the checklists' selections into the item list.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/fileDownloading.h"

namespace engine {

// The run; option is [userinfo] opt ("1", "2", "3", ...).
void Update_Files_Download(Download_Run& r, std::string_view option);

// One item: fetched, or counted as done when the local pool has it.
void Update_File_Download(Download_Run& r, std::string_view listid);

// The item still has to be fetched from the network.
bool Down_Needed_Check(const Engine& e, std::string_view listid);

// up_filesize of the item's last record in up_down.xml; 0 when there is none.
int64_t Down_Total_Size(const Engine& e, std::string_view listid);

// Adds a size to a running sum of sizes; false, with the sum unchanged, when the sum would
// pass the largest byte count (catalogue sizes near 2^63, which no real set of files has).
bool Size_Sum_Add(int64_t& sum, int64_t size);
inline constexpr std::string_view kSizeSumFailure = "The sizes of the items add up beyond any real download";

// Creates the update folder ("update") or an item folder (update\<name>) when missing.
// A name that is not a plain name creates nothing.
void Update_Folder_Make(const Engine& e, std::string_view name);

// The end of a run: state, tray, popup or schedule.
void Download_End_Notify(Download_Run& r, std::string_view option);

// downselect and curselect (Down_Select_Save) or setupselect (Setup_Select_Save) of every
// item with the id.
void Down_Select_Save(const Engine& e, std::string_view listid, std::string_view value);
void Setup_Select_Save(const Engine& e, std::string_view listid, std::string_view value);

// The sort key of a list id: its first two "_"-separated parts swapped (A_B_C gives B_A_C);
// the same swap turns a key back into its id.
std::string Run_Key(std::string_view id);

}  // namespace engine
