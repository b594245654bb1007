#pragma once
// The web agent's environment: its initialisation, its own forms of the shared settings,
// language and OS routines, the folder loader, the device and hotfix lookups, the text
// tables and the small helpers its lists use.

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "webagent/agent.h"

namespace webagent {

// ---- Initialisation (the body of SavePath) ----

// Folders, languages, the message table and the OS gate: "Windows XP", "Windows XP64" and
// "Windows LH" pass; any other platform shows ERROR 4 and stops here.
void Agent_Init(Agent& a);
// img_lang from a primary-language number: "kor" for 18, "eng" for any other number,
// "etc" for an empty text or one that is not a number.
void Img_Lang_Set(Agent& a, std::string_view number);
// sp_major from the extended version query (0 when it fails), and the SP1 flag.
void Os_Sp_Load(Agent& a);
// os_edition and os_sp_text from the version query ("Windows Longhorn" on version 6).
void Os_Edition_Text(Agent& a);

// ---- Settings, folders, platform facts ----

void Win_Folders_Load(Agent& a);
// [section] key of the settings file at center_ini_path, up to its first NUL.
std::string Center_Ini_Read(const Agent& a, std::string_view section, std::string_view key);
bool Center_Ini_Write(const Agent& a, std::string_view section, std::string_view key, std::string_view value);
std::string Ini_File_Read(std::string_view section, std::string_view key, std::string_view path);
// The folders with their trailing backslashes, the message table and its title.
void Inst_Paths_Load(Agent& a);
void Tablet_Flag_Set(Agent& a);
void Xp_Home_Check(Agent& a);
// "XP-PRO-SP2", ...; "LH-SP<n>" on version 6.
std::string Os_Short_Code(Agent& a);
// Four-character codes of the user locale / the system UI language; Chinese other than
// 2052 and 1028 gives "".
std::string User_Lang_Code();
std::string Ui_Lang_Code();
// Three-letter folder code of a primary-language number ("18" -> "kor"); "etc" for the
// unknown. On a tablet only 9 and 18 are known.
std::string Lang_Code_Name(const Agent& a, std::string_view number);
// "kor" for "0012", else "eng".
std::string List_Lang_Of(std::string_view user_lang_code);

bool File_Exist_Check(std::string_view path);
// Copies source over target (target's attributes cleared first); nothing when either is
// blank or the source is missing. False when the copy failed.
bool File_Copy_Over(std::string_view source, std::string_view target);
// True when the list holds no comma and equals the name, or one comma part equals it;
// without regard to case, nothing trimmed.
bool Comma_List_Has(std::string_view name, std::string_view list);

// ---- Devices, hotfixes, macros ----

// A value of the device's driver class key; "not found" when the device or its instance is
// missing.
std::string Device_Class_Value(std::string_view enum_path, std::string_view device_id, std::string_view value_name);
std::string Comp_HwId_Find(std::string_view hardware_id);
// The device entry of driver.xml of that class whose DETECT holds the id (the last one), or
// its hard-disk copy; sets setup_location and setup_found.
std::string Class_Device_Setup(Agent& a, std::string_view class_name, std::string_view hardware_id);
// "BTN,OVER,NAME" of the pool entry of a hardware id; "" when none.
std::string Hwid_Name_Btn_Get(Agent& a, std::string_view list_file, std::string_view hardware_id);
// "ok" or "not found".
std::string Hotfix_Check(const Agent& a, std::string_view hotfix_id);
std::string Path_Macro_Expand(const Agent& a, std::string_view text);
// Deletes the INF file of the device's driver from the Windows inf folder, after showing its
// name (the hardware id as caption). Only a plain file name of that folder is deleted.
void Device_Inf_Remove(const Agent& a, std::string_view hardware_id);
// True when a running process's exe name ends with the name (any case); no pause between
// the entries of the snapshot.
bool Process_Run_Check(std::string_view exe_name);
// Process_Run_Check of the setup the agent started last.
bool Setup_Proc_Running(const Agent& a);

// ---- Text tables ----

void Msg_Doc_Load(Agent& a, std::string_view path);
std::string Msg_Text_Get(const Agent& a, std::string_view element, std::string_view number);
std::string Lang_Str_Get(const Agent& a, std::string_view number);
std::string Loc_Text_Get(const Agent& a, std::string_view element, std::string_view number);
// kind 1 HW_DESC, 2 SW_DESC, 3 WUP_DESC.
std::string Loc_Desc_Get(const Agent& a, int kind, std::string_view key, std::string_view second_key);
// Message box with ERROR n of the message table, titled with title_text.
void Show_Error_Msg(const Agent& a, int number);

// ---- Helpers ----

// REG_SZ (Reg_Sz_Read of the shared library) or also REG_EXPAND_SZ; keys named by root name.
std::string Reg_String_Read(std::string_view root_name, std::string_view key, std::string_view value_name);
std::string File_Ext_Get(std::string_view text);
std::string File_Name_Get(std::string_view text);
// The text before the last "\"; "" when it holds none (a failure the callers treat as
// an empty result).
std::string Parent_Path_Get(std::string_view text);
std::string Path_Mid_Part(std::string_view text);
// The child nodes of the fragment's root under a root of that name; "" when the fragment
// does not parse or has no root, or the name is no XML name, a failure each caller handles as its step says (the
// software lists end their step, the driver lists skip the statement).
std::string Xml_Rewrap(std::string_view name, std::string_view xml);
std::string Xml_Field_Lookup(std::string_view path, std::string_view element, std::string_view value,
                             std::string_view field);
std::string Local_Ver_Entry(std::string_view version, std::string_view setup_path);
// File_Ext_Get, handed back for callers that take a general value.
std::string File_Ext_Value(std::string_view text);
// The braced, upper-case text form of a 16-byte interface identifier; "" for none.
std::string Iid_To_Text(const unsigned char* iid);
// The hook the setup classes call when they refuse to start beside a batch run; it does
// nothing.
void Setup_Log_Stub(std::string_view text);
// Starts the command line with the window style and waits, letting messages run every
// 10 ms, until it ends. False when it could not be started.
bool Shell_Wait_End(std::string_view command_line, int window_style);
// The elements of that name below the node, in document order (names compared in code, so
// a name from a list never becomes part of a query).
std::vector<pugi::xml_node> Elements_Named(const pugi::xml_node& from, std::string_view name);
// Every "\" doubled unless the text already holds "\\".
std::string Backslash_Double(std::string_view text);
// Text cut before the character that precedes the first occurrence of a marker ("rev",
// "subsys"), any case; unchanged when the marker is missing.
std::string Cut_Before_Marker(std::string_view text, std::string_view marker);

}  // namespace webagent
