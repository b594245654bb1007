#pragma once
// The update engine's data files and its two record forms.
//
// Every data file lies in the install folder and is an XML document with a UTF-8
// declaration and a `root` element; records are children of `root` in the order they were
// added. The update record `user_update` stands for one update (catalogue, applicable
// list, history); the item record `item` for one update offered to the user (item lists).
// Every program of the system reads these two forms, so their attributes and order are
// fixed here.

#include <array>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Engine;

// Data file names, appended to the install folder directly.
inline constexpr std::string_view kUpTempXml = "up_temp.xml";
inline constexpr std::string_view kUpDownXml = "up_down.xml";
inline constexpr std::string_view kUpList1Xml = "up_list_1.xml";
inline constexpr std::string_view kUpListXml = "up_list.xml";
inline constexpr std::string_view kUpHisXml = "up_his.xml";
inline constexpr std::string_view kDownDownXml = "html\\down\\down_down.xml";
inline constexpr std::string_view kDownListXml = "html\\down\\down_list.xml";
inline constexpr std::string_view kUpDownTmpXml = "up_down_tmp.xml";
inline constexpr std::string_view kUpTempTmpXml = "up_temp_tmp.xml";
inline constexpr std::string_view kUpTempTmp1Xml = "up_temp_tmp_1.xml";
inline constexpr std::string_view kUpTemp1Xml = "up_temp_1.xml";
inline constexpr std::string_view kDriverXml = "driver.xml";

// The item list a routine reads or writes: the tray program's up_list_1.xml or the pages'
// up_list.xml. The routines that serve both take it from their caller; it has no default, so
// no caller can fall back on the other program's list without saying so.
struct Item_List {
  explicit constexpr Item_List(std::string_view file_name) : File(file_name) {}
  std::string_view File;  // a name in the install folder
};
inline constexpr Item_List kTrayItems{kUpList1Xml};
inline constexpr Item_List kPageItems{kUpListXml};

// The empty data file: parsed and saved as it is, it holds no record.
inline constexpr std::string_view kEmptyDataXml = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>\r\n   </root>\r\n";

inline constexpr std::string_view kUpdateElement = "user_update";
inline constexpr std::string_view kItemElement = "item";

// The 41 attributes of an update record, in the order they are always written.
inline constexpr size_t kUpdateAttrCount = 41;
enum Up_Attr : int {
  up_sn,
  up_date,
  up_listid,
  up_model,
  up_model_sysid,
  up_modelver,
  up_type,
  up_typemodel,
  up_typedesc,
  up_typever,
  up_typever_field,
  up_typevds,
  up_priority,
  up_condition,
  up_os,
  up_lang,
  up_comtype,
  up_setuptype,
  up_setupinf,
  up_silent,
  up_silent_par,
  up_silent_uppar,
  up_exename,
  up_filename,
  up_filepath,
  up_filesize,
  up_reasontitle,
  up_reasondesc,
  up_reasondesc_up,
  up_reboot,
  up_before_con,
  up_before_str,
  up_before_value,
  up_install_con,
  up_install_str,
  up_install_value,
  up_uninstall_con,
  up_uninstall_str,
  up_excep,
  up_patch,
  up_devlang,
};
inline constexpr std::array<std::string_view, kUpdateAttrCount> kUpdateAttrs = {
    "up_sn",
    "up_date",
    "up_listid",
    "up_model",
    "up_model_sysid",
    "up_modelver",
    "up_type",
    "up_typemodel",
    "up_typedesc",
    "up_typever",
    "up_typever_field",
    "up_typevds",
    "up_priority",
    "up_condition",
    "up_os",
    "up_lang",
    "up_comtype",
    "up_setuptype",
    "up_setupinf",
    "up_silent",
    "up_silent_par",
    "up_silent_uppar",
    "up_exename",
    "up_filename",
    "up_filepath",
    "up_filesize",
    "up_reasontitle",
    "up_reasondesc",
    "up_reasondesc_up",
    "up_reboot",
    "up_before_con",
    "up_before_str",
    "up_before_value",
    "up_install_con",
    "up_install_str",
    "up_install_value",
    "up_uninstall_con",
    "up_uninstall_str",
    "up_excep",
    "up_patch",
    "up_devlang",
};

// The three attributes a history record adds after the 41, in order.
inline constexpr std::array<std::string_view, 3> kHistoryAttrs = {"up_install_date", "up_install_result", "setupsrc"};

// The attributes of an item record, in order; the last two are added later, not by a new item.
inline constexpr std::array<std::string_view, 14> kItemAttrs = {
    "id",       "detect", "webselect", "downselect", "curselect", "setupselect", "download",
    "runsetup", "setup",  "setupsrc",  "srvdate",    "patch",     "fileupchk",   "filesrc",
};

// The values of one update record, in attribute order.
using Update_Values = std::array<std::string, kUpdateAttrCount>;

// Index of an attribute name (exact), or -1.
int Update_Attr_Index(std::string_view name);

// A record whose attributes carry the neutral values of records made from the local lists
// (up_sn "0000", up_model_sysid "0", up_modelver "0.0", ...); the others are empty.
Update_Values Update_Record_Local();

// One attribute of a user_update element; a missing attribute reads as empty.
std::string up_value(const pugi::xml_node& rec, Up_Attr a);

// The values of a user_update element; a missing attribute reads as empty.
Update_Values Update_Record_Read(const pugi::xml_node& rec);

// The name a person sees for an update: its up_reasontitle, or, where the catalogue left that
// blank, its up_typedesc, or else the name of its file.
std::string Update_Title(const pugi::xml_node& rec);

// Appends a user_update element with all 41 attributes in order under root.
pugi::xml_node Update_Record_Append(pugi::xml_node root, const Update_Values& values);

// Appends a new item under root, its attributes set one by one (an id or detect string is
// a value, whatever it holds: it never adds an attribute of its own).
pugi::xml_node Item_Record_Append(pugi::xml_node root, std::string_view id, std::string_view detect,
                                  std::string_view srvdate, std::string_view patch);

// The language rule of a record: true when it belongs to the display-language catalogue
// (Windows updates without up_devlang or with "1", drivers and software with "1"), false
// for the user-language catalogue. A record carries up_devlang when its markup holds the
// text "up_devlang=" (without regard to case); the value counts as "1" when it is "1"
// after trimming.
bool Record_Display_Lang(const pugi::xml_node& rec);

// Path of a data file: the install folder followed by the name.
std::string Data_File_Path(const Engine& e, std::string_view name);

// Makes sure up_down.xml, the item list, up_temp.xml, up_his.xml, html\down\down_down.xml
// and html\down\down_list.xml of the install folder exist and parse, in this order.
void Data_Files_Reset(const Engine& e, Item_List items);

// Makes sure the file exists and parses: a missing file, or one that does not parse, is
// replaced by the empty data file; a file that parses is left as it is. Failures are ignored.
void Data_File_Reset(std::string_view path);

// Writes the empty data file, replacing what is there (its read-only, hidden and system
// attributes cleared first). False when it could not be written.
bool Empty_Xml_Write(std::string_view path);

// Writes the empty data file only when no file is there.
void History_File_Create(std::string_view path);

// up_priority (trimmed) of the entry of up_down.xml whose up_listid is the id; "0" when
// there is none.
std::string Item_Priority_Read(const Engine& e, std::string_view id);

// Removes the nodes a walk picked, after the walk: a node that lies inside another picked
// node leaves with it and is not removed a second time (a record nested in a record).
void Nodes_Remove(const std::vector<pugi::xml_node>& nodes);

// The first user_update element below the node whose up_listid equals the id exactly
// (the lookup "//user_update [@up_listid='id']"); empty when there is none.
pugi::xml_node Update_Record_Find(const pugi::xml_node& doc, std::string_view id);

}  // namespace engine
