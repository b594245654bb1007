#pragma once
// The web settings file html\norvikmaster.xml that the local pages read (folders, language,
// the class identifiers of the web agent's classes), the selection marks of the pages' two
// list files, and the model of the program folder's device list.

#include <string>
#include <string_view>

namespace mainapp {

struct Main_Program;

// Rewrites <inst_path>html\norvikmaster.xml: PATHS with INST_HTML, SRC_PATH, FULL_SRC_PATH,
// LANG, DOWN, GETSTATUS, RUN, web_detect "0" and web_run "0", in that order; saved whole
// (a reader never sees a half-written file). Nothing is written without an html folder.
void Master_Paths_Write(const Main_Program& p);

// The class identifier of webagent.Down, webagent.GetStatus or webagent.Run (kind "down",
// "getstatus" or "run", any case) from HKEY_CLASSES_ROOT, its braces dropped; empty for
// another kind or a class that is not registered.
std::string Class_Id_Read(std::string_view kind);

// The default value of HKEY_CLASSES_ROOT\<prog_id>\Clsid with its first and last character
// (the braces) dropped; a value of blanks only is given unchanged, a missing one as "".
std::string Reg_Class_Id(std::string_view prog_id);

// webselect "1" on every item with an id of <program folder>\up_list.xml, and downselect
// "1" on every such item of <program folder>\html\down\down_list.xml.
void Web_Select_All();
void Down_List_Select_All();

// //MODEL of <program folder>\driver.xml, also kept as the program's model.
std::string Model_Read(Main_Program& p);

}  // namespace mainapp
