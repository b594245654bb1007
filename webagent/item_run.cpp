#include "webagent/item_run.h"

#include <optional>
#include <string>
#include <vector>

#include "common/ShellAndWait.h"
#include "common/System.h"
#include "common/modReboot.h"
#include "common/user_Msg.h"
#include "engine/detect_lists.h"
#include "engine/path_guard.h"
#include "forms/dialogs.h"
#include "install/Install_Steps.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/shell_execute.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"
#include "webagent/frmWaitTmp.h"
#include "webagent/popup.h"
#include "webagent/setup_fields.h"

namespace webagent {

namespace {

std::string collapse(std::string_view text) {
  std::string t(text);
  size_t pos = 0;
  while ((pos = t.find("\\\\", pos)) != std::string::npos) t.erase(pos, 1);
  return t;
}

bool windows_with_drivers(std::string_view os_name) {
  return os_name == "Windows XP" || os_name == "Windows XP64" || os_name == "Windows LH";
}

// The OS name of the context; read when no job has read it yet.
void os_name_load(Agent& a) {
  if (!a.os_name.empty()) return;
  int16_t major = 0, minor = 0;
  common::System().WinVer(major, minor, a.os_name);
}

bool batch_running(const Agent& a) {
  if (!Process_Run_Check("batchsetup.exe")) return false;
  Show_Error_Msg(a, 11);
  return true;
}

void image_language_load(Agent& a) {
  Img_Lang_Set(a, Center_Ini_Read(a, "OS", "UI_lang"));
  if (a.img_lang == "etc") a.img_lang = "eng";
}

std::string list_file_of(const Agent& a, std::string_view dev_type) {
  const std::string t(dev_type);
  if (t == "1") return a.inst_dir + "driver_g.xml";
  if (t == "2") return a.inst_dir + "software.xml";
  if (t == "3") return a.inst_dir + "w_update.xml";
  return {};
}

// What the run reads of the list's element with the id.
struct Item_Entry {
  std::string setup_rel;  // relative to the update folder, single backslashes
  std::string name;
  std::string file_name;
  std::string file_size;
  std::string setup_type;
  std::string detect;
  std::string find;
};

std::optional<Item_Entry> item_entry(Agent& a, std::string_view id, std::string_view dev_type) {
  const std::string list = list_file_of(a, dev_type);
  image_language_load(a);
  if (list.empty() || !File_Exist_Check(list)) return std::nullopt;
  plat::XmlDoc doc;
  doc.load(list);
  pugi::xml_node e;
  // The id is compared in code: it never becomes part of a query.
  for (const auto& n : doc.select_all("//*[@ID]"))
    if (n.node().attribute("ID").value() == id) {
      e = n.node();
      break;
    }
  if (!e) return std::nullopt;
  Item_Entry r;
  const pugi::xml_node setup = e.child("SETUP");
  r.setup_rel = collapse(plat::xml_text(setup));
  r.name = plat::xml_text(e.parent().child("NAME"));
  if (setup) {
    r.file_name = plat::xml_attr(e, "FILENAME");
    if (setup.first_attribute()) r.find = plat::xml_attr(setup, "FIND");
  }
  r.file_size = plat::xml_attr(e, "FILESIZE");
  r.setup_type = plat::trim(plat::xml_text(e.child("SETUP_TYPE")), " ");
  r.detect = plat::xml_text(plat::xml_select_single(e.parent(), "./DETECTS/DETECT"));
  return r;
}

std::string quote_path(std::string_view path) { return "\"" + std::string(path) + "\""; }

// A setup that installed but needs a restart to finish: the restart question asked after a
// driver install; OK restarts.
void restart_offer(Agent& a) {
  const int answer = forms::MsgBox(Msg_Text_Get(a, "MSG", "8"), forms::vbOKCancel + forms::vbQuestion,
                                   Msg_Text_Get(a, "MSGTITLE", "0"));
  if (answer == forms::vbOK) common::System_Reboot(a.os_code);
}

// The setup runs in a normal window from its folder and is watched in the setup watch
// window until it and the processes it names have ended. True when its exit code says it
// installed (a restart it asks for is offered).
bool setup_watch(Agent& a, const std::string& setup, std::string_view find) {
  install::Folder_Enter(plat::win_parent(setup));
  a.setup_exe_name = File_Name_Get(setup);
  frm_find& w = Windows_Of(a).find;
  w.find_txt.Text = std::string(find);
  // The setup's quoted path and a blank: the parameter text after it is empty.
  w.setup_text.Text = quote_path(setup) + " ";
  Popup_Show(a, kUpFrmFind);
  const auto code = w.Exit_Code();
  plat::log_event("webagent",
                  {{"op", "setup"}, {"setup", setup}, {"exit_code", code ? std::to_string(*code) : "none"}});
  if (!code) return false;
  const common::Setup_Exit judged = common::Setup_Exit_Judge(*code);
  if (judged == common::Setup_Exit::Installed_Restart_Needed) restart_offer(a);
  return common::Setup_Installed(judged);
}

enum class Run_From { Update_Folder, Download };

// Steps 7 to 9 of the item run: unpack, then install by setup type.
int item_install(Agent& a, std::string_view id, const Item_Entry& e, Run_From from) {
  const std::string folder = a.inst_dir + "update\\" + std::string(id) + "\\";
  const std::string archive = folder + e.file_name;
  // A setup named "0" is no file of its own: the downloaded file is the setup, run without
  // an unpack step (as the catalogue's records say and the tray program installs them).
  const bool file_is_setup = e.setup_rel == "0";
  if (!file_is_setup) {
    a.setup_exe_name = e.file_name;
    install::Folder_Enter(folder);
    Windows_Of(a).wait.setup_text.Text = quote_path(archive);
    Popup_Show(a, kUpFrmWait);
  }
  const std::string setup = file_is_setup ? archive : folder + e.setup_rel;
  if (!file_is_setup && (e.setup_rel.empty() || !engine::Relative_Path_Ok(e.setup_rel) || !File_Exist_Check(setup))) {
    if (from == Run_From::Update_Folder) {
      Show_Error_Msg(a, a.online_flag ? 27 : 13);
    } else {
      // After a download a missing setup is a failed run, online or not.
      Show_Error_Msg(a, a.online_flag ? 27 : 28);
      a.down.download_failed = true;
    }
    return 0;
  }
  if (e.setup_type == "4") return plat::shell_execute(0, "open", setup, "", "", plat::kShowDefault) > 32 ? 1 : 0;
  if (e.setup_type == "1") return setup_watch(a, setup, e.find) ? 1 : 0;
  os_name_load(a);
  if (!windows_with_drivers(a.os_name)) return 1;  // nothing to install on this Windows
  if (plat::trim(e.detect, " ").empty()) {
    Show_Error_Msg(a, 2);
    return 0;
  }
  return Device_Driver_Update(a, Comp_HwId_Find(collapse(e.detect)), setup) ? 1 : 0;
}

int64_t file_length(const std::string& path) { return plat::file_length(path).value_or(-1); }

}  // namespace

int Update_Item_Run(Agent& a, std::string_view id, std::string_view dev_type) {
  Win_Folders_Load(a);
  Inst_Paths_Load(a);
  if (batch_running(a)) return 0;
  const auto e = item_entry(a, id, dev_type);
  if (!e) return 0;
  // The update folder and the file become paths only as plain names.
  if (!engine::Plain_Name_Ok(id) || !engine::Plain_Name_Ok(e->file_name) ||
      !File_Exist_Check(a.inst_dir + "update\\" + std::string(id) + "\\" + e->file_name)) {
    Show_Error_Msg(a, a.online_flag ? 26 : 13);
    return 0;
  }
  return item_install(a, id, *e, Run_From::Update_Folder);
}

void DownTmp_Captions_Load(Agent& a) {
  frmDownTmp& w = Windows_Of(a).down;
  w.lbl_label.Caption = common::Lang_Msg_Get("web_down_ins_msg1");
  w.lbl_downPro.Caption = common::Lang_Msg_Get("web_down_ins_msg3");
  w.lbl_Remain.Caption = common::Lang_Msg_Get("new_down1");
  w.lbl_installPro.Caption = common::Lang_Msg_Get("web_down_ins_msg4");
  w.cmd_DownCancel.Caption = common::Lang_Msg_Get("web_down_ins_msg7");
  for (forms::Control* c :
       std::initializer_list<forms::Control*>{&w.lbl_label, &w.lbl_Title, &w.lbl_downPro, &w.lbl_Remain,
                                              &w.lbl_installPro, &w.cmd_DownCancel, &w.lbl_Downsize, &w.lbl_RemainTime})
    c->Visible = true;
}

int Update_Item_DownRun(Agent& a, std::string_view id, std::string_view dev_type, std::string_view) {
  Win_Folders_Load(a);
  Inst_Paths_Load(a);
  if (batch_running(a)) {
    a.down.download_failed = true;
    return 0;
  }
  const auto e = item_entry(a, id, dev_type);
  if (!e) {
    a.down.download_failed = true;
    return 0;
  }
  Down_Window_State& d = a.down;
  frmDownTmp& w = Windows_Of(a).down;
  d.Lang_Name = a.img_lang == "kor" ? "Korean" : "English";
  d.one_item = 1;
  w.List1.Clear();
  w.List1.AddItem(std::string(id));
  d.Run_Mode = "down";
  d.Run_Last = 0;
  d.Down_Stop = false;
  d.transfer = engine::Down_State{};
  d.User_Cancel.clear();
  DownTmp_Captions_Load(a);
  Popup_Show(a, kUpFrmDownTmp);

  // The file counts only when this run's transfer completed it and its length is the list's.
  const bool names_ok = engine::Plain_Name_Ok(id) && engine::Plain_Name_Ok(e->file_name);
  const std::string archive = a.inst_dir + "update\\" + std::string(id) + "\\" + e->file_name;
  if (!d.Down_Stop || !names_ok || !File_Exist_Check(archive)) {
    if (!a.online_flag) Show_Error_Msg(a, 28);
    d.download_failed = true;
    return 0;
  }
  const auto size = plat::parse_int(plat::trim(e->file_size, " "));
  if (!size || file_length(archive) != *size || !d.transfer.Down_Done_Flag) {
    if (!a.online_flag && d.User_Cancel != "yes") Show_Error_Msg(a, 28);
    d.download_failed = true;
    plat::log_event("webagent", {{"op", "Update_Item_DownRun"},
                                 {"id", std::string(id)},
                                 {"result", "not run: the file is not whole"},
                                 {"length", std::to_string(file_length(archive))},
                                 {"size", e->file_size}});
    return 0;
  }
  return item_install(a, id, *e, Run_From::Download);
}

namespace {

// The two setups of the CD folders: three candidate folders (the CD run) or the given one
// alone (the hard-disk run).
int setup_from(Agent& a, bool cd, std::string_view setup_type, std::string_view folder, std::string_view setup_path,
               std::string_view name, std::string_view find) {
  Win_Folders_Load(a);
  Inst_Paths_Load(a);
  if (batch_running(a)) return 0;
  const std::string detect = Xml_Field_Lookup(a.inst_dir + "driver_g.xml", "NAME", name, "DETECT");
  std::string full = plat::trim(Center_Ini_Read(a, "autoplay", "fullsetupdir"), " ");
  if (!full.empty() && full.back() != '\\') full += '\\';
  image_language_load(a);

  // The setup path is a path below its folder; the first folder that holds it wins.
  const std::string rel = collapse(setup_path);
  std::vector<std::string> bases{collapse(folder)};
  if (cd) {
    bases.push_back(collapse(full));
    bases.push_back(collapse(a.setup_dir));
  }
  std::string located, base_found;
  if (engine::Relative_Path_Ok(rel) && !plat::trim(rel, " ").empty()) {
    for (const std::string& base : bases) {
      if (base.empty() || !File_Exist_Check(base + rel)) continue;
      located = base + rel;
      base_found = base;
      break;
    }
  }
  if (located.empty()) {
    forms::MsgBox(Msg_Text_Get(a, "ERROR", "12") + "\r\n" + Msg_Text_Get(a, "ERROR", a.online_flag ? "26" : "13"),
                  forms::vbOKOnly, a.title_text);
    return 0;
  }
  a.os_name.clear();
  os_name_load(a);
  install::Folder_Enter(plat::win_parent(located));

  if (plat::trim(setup_type, " ") == "4")
    return plat::shell_execute(0, "open", located, "", "", plat::kShowDefault) > 32 ? 1 : 0;
  if (plat::iequals(File_Ext_Get(located), "inf")) {
    if (!windows_with_drivers(a.os_name)) return 1;
    if (plat::trim(detect, " ").empty()) {
      Show_Error_Msg(a, 2);
      return 0;
    }
    std::string hwid = collapse(detect);
    const size_t rev = plat::ascii_upper(hwid).find("REV");
    if (rev != std::string::npos) hwid = rev >= 1 ? hwid.substr(0, rev - 1) : std::string();
    const std::string found = Comp_HwId_Find(collapse(hwid));
    if (plat::iequals(found, "not found")) {
      Show_Error_Msg(a, 16);
      return 0;
    }
    frmWaitTmp w(a);
    w.Title_List.set_Text(std::string(name));
    w.s_path.Text = located;
    w.hw_id.Text = found;
    w.Show(forms::vbModal);
    return w.Installed() ? 1 : 0;
  }
  a.setup_exe_name = File_Name_Get(located);
  // A kind "2" setup on a medium without free space (a CD) runs from a copy of its folder
  // in the Windows drive's temp folder, where it can write beside itself.
  const auto space = plat::get_disk_free_space_ex(located.substr(0, 3));
  if (plat::trim(setup_type, " ") == "2" && space && space->free_to_caller == 0) {
    const size_t cut = rel.rfind('\\');
    const std::string setup_folder = cut == std::string::npos ? std::string() : rel.substr(0, cut);
    if (const auto temp = Setup_Temp_Copy(a, collapse(folder), setup_folder))
      located = *temp + "\\" + rel;
    else
      plat::log_event("webagent", {{"op", "setup_temp_copy"}, {"folder", setup_folder}, {"result", "failed"}});
  }
  return setup_watch(a, located, find) ? 1 : 0;
}

}  // namespace

int Setup_From_Cd(Agent& a, std::string_view setup_type, std::string_view folder, std::string_view setup_path,
                  std::string_view name, std::string_view, std::string_view, std::string_view find, std::string_view) {
  return setup_from(a, true, setup_type, folder, setup_path, name, find);
}

int Setup_From_Win(Agent& a, std::string_view setup_type, std::string_view folder, std::string_view setup_path,
                   std::string_view name, std::string_view, std::string_view, std::string_view find, std::string_view) {
  return setup_from(a, false, setup_type, folder, setup_path, name, find);
}

}  // namespace webagent
