#include "engine/server_update.h"

#include <stdexcept>
#include <string>

#include "common/ShellAndWait.h"
#include "common/get_userinfo.h"
#include "common/transfer_bounds.h"
#include "engine/engine.h"
#include "engine/item_list.h"
#include "engine/modSetup_PutTemp.h"
#include "engine/path_guard.h"
#include "engine/update_data.h"
#include "engine/update_filter.h"
#include "forms/forms.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

constexpr int kHidden = 0;

void File_Remove(std::string_view path) {
  if (!plat::file_exists(path)) return;
  plat::set_attributes(path, plat::kAttrNormal);
  plat::delete_file(path);
}

// The catalogue of a language as bytes; nullopt when the transfer reported an error.
std::optional<std::string> Catalogue_Fetch(const Engine& e, const common::Server_State& server,
                                           plat::InetTransfer& Inet1, std::string_view lang_code) {
  const std::string url = server.Server_Site + "/drvdata/xml/" + std::string(lang_code) + "/" + e.Model_Name + ".cab";
  return common::Url_Bytes_Get(Inet1, url);
}

// Writes the cabinet into the install folder and expands one member there; the expander
// writes into the current folder, which stays the install folder afterwards.
void Catalogue_Expand(const Engine& e, const std::string& cab_name, std::string_view member, const std::string& bytes) {
  plat::write_file(e.Inst_Path + cab_name, bytes);
  const std::string folder = plat::win_full_path(e.Inst_Path);
  if (const char drive = plat::drive_letter(folder)) plat::set_current_drive(drive);
  plat::set_current_dir(folder);
  const std::string command = "\"" + plat::win_join(e.System_Dir, "extrac32.exe") + "\" \"" + cab_name + "\" " +
                              std::string(member);
  try {
    common::Shell_Run_Wait(command, kHidden);
  } catch (const std::runtime_error&) {
    // The expander could not start: no member comes out, and the parse test below fails.
  }
}

}  // namespace

void DevLang_Items_Remove(std::string_view path) {
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  std::vector<pugi::xml_node> gone;
  for (const auto& x : doc.select_all("//user_update"))
    if (Record_Display_Lang(x.node())) gone.push_back(x.node());
  Nodes_Remove(gone);
  doc.save(path);
}

void DevLang_Items_Append(std::string_view first, std::string_view second) {
  plat::XmlDoc a, b;
  if (!a.load(first) || !b.load(second)) return;
  for (const auto& x : b.select_all("//user_update"))
    if (Record_Display_Lang(x.node())) a.root().append_copy(x.node());
  a.save(first);
}

Catalogue_Result Catalogue_Download(Engine& e, const common::Server_State& server, plat::InetTransfer& Inet1,
                                    const std::function<void()>& messages) {
  auto let_messages_run = [&] {
    if (messages) messages();
  };
  // The model name becomes the cabinet's file name: only a plain name is fetched.
  if (!Plain_Name_Ok(e.Model_Name)) return Catalogue_Result::Not_Fetched;
  const std::string cab = e.Model_Name + ".cab";
  const std::string cab_1 = e.Model_Name + "_1.cab";
  const std::string tmp = Data_File_Path(e, kUpTempTmpXml);
  const std::string tmp_1 = Data_File_Path(e, kUpTempTmp1Xml);
  const std::string temp = Data_File_Path(e, kUpTempXml);
  const std::string temp_1 = Data_File_Path(e, kUpTemp1Xml);

  let_messages_run();
  auto bytes = Catalogue_Fetch(e, server, Inet1, e.Lang_Code);
  let_messages_run();
  if (!bytes) return Catalogue_Result::Not_Fetched;
  File_Remove(tmp);
  File_Remove(e.Inst_Path + cab);
  Catalogue_Expand(e, cab, kUpTempTmpXml, *bytes);

  plat::XmlDoc check;
  if (!check.load(tmp)) return Catalogue_Result::Unreadable;
  File_Remove(temp);
  plat::rename_file(tmp, temp);
  let_messages_run();

  if (e.Ui_Lang != e.Lang_Code) {
    if (auto bytes_1 = Catalogue_Fetch(e, server, Inet1, e.Ui_Lang)) {
      File_Remove(tmp_1);
      File_Remove(e.Inst_Path + cab_1);
      Catalogue_Expand(e, cab_1, kUpTempTmp1Xml, *bytes_1);
      let_messages_run();
      File_Remove(temp_1);
      plat::rename_file(tmp_1, temp_1);
      let_messages_run();
      // The display-language records leave up_temp.xml only when their replacements are
      // readable, so an unreadable second catalogue does not lose them for this cycle.
      plat::XmlDoc check_1;
      if (check_1.load(temp_1)) {
        DevLang_Items_Remove(temp);
        let_messages_run();
        forms::Sleep(100);
        DevLang_Items_Append(temp, temp_1);
        let_messages_run();
      }
    }
  }
  return Catalogue_Result::Replaced;
}

void Catalogue_Temp_Remove(const Engine& e) {
  for (auto name : {kUpTempTmpXml, kUpTempTmp1Xml, kUpTemp1Xml}) File_Remove(Data_File_Path(e, name));
  // The cabinets are named after the model; a name that is not plain was never fetched.
  if (!Plain_Name_Ok(e.Model_Name)) return;
  for (const char* suffix : {".cab", "_1.cab"}) File_Remove(e.Inst_Path + e.Model_Name + suffix);
}

void Server_List_Download(Engine& e, const common::Server_State& server, plat::InetTransfer& Inet1) {
  if (plat::trim(common::Center_Ini_Read("userinfo", "getsrv")) == "1") {
    Update_List_Filter(e);
    return;
  }
  const Catalogue_Result got = Catalogue_Download(e, server, Inet1);
  if (got == Catalogue_Result::Not_Fetched) return;
  if (got == Catalogue_Result::Replaced) {
    Local_Lists_Add(e);
    Update_List_Filter(e);
    common::Center_Ini_Write("userinfo", "getsrv", "1");
  }
  Catalogue_Temp_Remove(e);
}

void Server_Update_Check(Engine& e, const common::Server_State& server, plat::InetTransfer& Inet1) {
  Server_List_Download(e, server, Inet1);
  New_Item_Check(e, kTrayItems);
}

}  // namespace engine
