#pragma once
// Small rules shared by the item list routines: the parts of a list id, the local list of a
// type letter, the download folder of an item and the completeness test of a file.

#include <string>
#include <string_view>

namespace engine {

struct Engine;

// The n-th part (from 0) of a list id split at "_"; empty when there are fewer parts.
std::string Id_Part(std::string_view id, size_t n);

// An id of an entry of the local lists: it begins with "CD" (any case).
bool Cd_List_Id(std::string_view id);

// The detection-list job of a type letter ("D" 1, "S" 2, "W" 3, any case); 0 for others.
int Local_List_Job(std::string_view type_letter);

// The item's download folder, the install folder, "update\", the id and "\"; empty when the
// id is not a plain name (it would name a folder elsewhere).
std::string Download_Folder(const Engine& e, std::string_view id);

// True when the file exists and its length in bytes equals the size text read as a whole
// number; a size text that is not a number matches no file.
bool File_Length_Is(std::string_view path, std::string_view size_text);

// The file of a catalogue record in the item's download folder: folder + file name, when
// the name is a plain name (no folder part); empty otherwise.
std::string Download_File(const Engine& e, std::string_view id, std::string_view file_name);

}  // namespace engine
