#include "webagent/item_actions.h"

#include <exception>
#include <optional>
#include <vector>

#include "common/ShellAndWait.h"
#include "common/System.h"
#include "common/hwinstall.h"
#include "common/modReboot.h"
#include "engine/detect_lists.h"
#include "engine/path_guard.h"
#include "forms/dialogs.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/shell_execute.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "install/Install_Steps.h"
#include "webagent/agent_env.h"
#include "webagent/frmSetupTmp.h"
#include "webagent/frmWaitTmp.h"
#include "webagent/popup.h"

namespace webagent {

namespace {

constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE\\";
constexpr std::string_view kUninstallValue = "uninstallstring";
// The description a failing read of a missing attribute gives.
constexpr std::string_view kMissingValueText = "Invalid use of Null";

std::string replace_all(std::string text, std::string_view what, std::string_view with) {
  size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    pos += with.size();
  }
  return text;
}

std::string collapse(std::string_view text) { return replace_all(std::string(text), "\\\\", "\\"); }

void log(const char* op, plat::EventFields fields) {
  fields.insert(fields.begin(), {"op", op});
  plat::log_event("webagent", fields);
}

// A step that fails with an error shows its description and the routine goes on.
void error_box(const Agent& a, std::string_view description) {
  forms::MsgBox(description, forms::vbOKOnly, a.title_text);
}

// The hidden window of the component, whose handle owns the library's windows when no wait
// window runs the install.
class frmtmp : public forms::Form {
 public:
  frmtmp() : Form("frmtmp") {}
  forms::TextBox txt_ini{this, "txt_ini"};
};

// ---- Removal ----

// A key text below HKEY_LOCAL_MACHINE: the root's name is taken off its start; a text that
// names the root (or another one) anywhere else, climbs with "..", or names no key at all is
// refused, so that the data of a catalogue entry cannot reach any other key.
std::optional<std::string> local_machine_key(std::string_view text) {
  std::string key(text);
  if (plat::istarts_with(key, kLocalMachine)) key = key.substr(kLocalMachine.size());
  if (plat::ascii_upper(key).find("HKEY_") != std::string::npos) return std::nullopt;
  bool any = false;
  for (const auto& part : plat::split(key, '\\')) {
    const std::string p = plat::trim(part, " ");
    if (p == "..") return std::nullopt;
    if (!p.empty()) any = true;
  }
  if (!any) return std::nullopt;
  return key;
}

// The program of an uninstall command and the text after it. A quoted program is taken as
// quoted; otherwise the program ends at the first ".exe" that a blank or the end follows, so
// a path with blanks is never cut at its first blank (where a planted C:\Program.exe would
// be found); without ".exe" it is the first word. The two helpers that take a whole command
// line run from the system folder.
struct Command {
  std::string program;
  std::string rest;
  bool whole_line = false;  // rundll32 and msiexec.exe get the command line as it is
};

Command split_command(std::string_view text) {
  Command c;
  const std::string t = plat::trim(text, " ");
  if (!t.empty() && t.front() == '"') {
    const size_t close = t.find('"', 1);
    c.program = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    c.rest = close == std::string::npos ? "" : plat::trim(t.substr(close + 1), " ");
  } else {
    const std::string lower = plat::ascii_lower(t);
    size_t end = std::string::npos;
    for (size_t p = lower.find(".exe"); p != std::string::npos; p = lower.find(".exe", p + 1)) {
      if (p + 4 == t.size() || t[p + 4] == ' ') {
        end = p + 4;
        break;
      }
    }
    if (end == std::string::npos) end = std::min(t.find(' '), t.size());
    c.program = t.substr(0, end);
    c.rest = plat::trim(t.substr(end), " ");
  }
  const std::string first = t.substr(0, std::min(t.find(' '), t.size()));
  c.whole_line = plat::iequals(first, "rundll32") || plat::iequals(first, "msiexec.exe");
  if (c.whole_line) {
    c.program = plat::win_join(plat::system_dir(), plat::iequals(first, "rundll32") ? "rundll32.exe" : "msiexec.exe");
    c.rest = plat::trim(t.substr(first.size()), " ");
  }
  return c;
}

void start_uninstall(Agent& a, const std::string& command_text) {
  const Command c = split_command(command_text);
  a.setup_exe_name = File_Name_Get(c.program);
  if (c.whole_line) {
    std::string line = "\"" + c.program + "\"";
    if (!c.rest.empty()) line += " " + c.rest;
    uint32_t error = 0;
    plat::Process p = plat::start_process(line, plat::kShowNormalFocus, &error);
    if (!p.valid()) error_box(a, "Cannot start " + line);
    return;
  }
  plat::shell_execute(0, "open", c.program, c.rest, "", plat::kShowHide);
}

void watch_uninstall(Agent& a, const std::string& wait_name) {
  frmSetupTmp w(a);
  w.setup_path.Text = "";
  w.showing.Text = "1";
  w.find_txt.Text = wait_name;
  w.time_length.Text = "1";
  w.Label2.Caption = Msg_Text_Get(a, "MSG", "22");
  // Its closing stops the download window's transfer, as the user's cancel there does.
  w.Closing = [&a](int unload_mode) {
    a.down.Down_Stop = true;
    if (a.windows) a.windows->down.Inet2.cancel();
    if (unload_mode == forms::vbFormControlMenu) a.down.User_Cancel = "yes";
  };
  w.Show(forms::vbModal);
}

void remove_reg_entry(Agent& a, const std::string& raw) {
  const std::string entry = collapse(raw);
  // Split at "+++": the key part, then the wait name.
  std::string key_part = entry, wait_name;
  const size_t first = entry.find("+++");
  if (first != std::string::npos) {
    key_part = entry.substr(0, first);
    const size_t second = entry.find("+++", first + 3);
    wait_name = entry.substr(first + 3, second == std::string::npos ? std::string::npos : second - first - 3);
  }
  const size_t p = plat::ascii_lower(key_part).find(kUninstallValue);
  if (p == std::string::npos) {
    Reg_Key_Remove(key_part);
    return;
  }
  const auto key = local_machine_key(key_part.substr(0, p));
  if (!key) {
    log("Old_Version_Remove", {{"entry", entry}, {"result", "refused: not a key below HKEY_LOCAL_MACHINE"}});
    return;
  }
  const std::string command = Reg_String_Read("HKEY_LOCAL_MACHINE", *key, "uninstallstring");
  if (plat::trim(command, " ").empty()) return;
  start_uninstall(a, command);
  watch_uninstall(a, wait_name);
}

// ---- The install of one item ----

std::string attr_nocase(const pugi::xml_node& n, std::string_view name, bool* present = nullptr) {
  for (auto at : n.attributes())
    if (plat::iequals(at.name(), name)) {
      if (present) *present = true;
      return at.value();
    }
  if (present) *present = false;
  return {};
}

}  // namespace

// ---- Driver update ----

bool Device_Driver_Update(Agent& a, std::string_view hardware_id, std::string_view inf_path, frmWaitTmp* wait) {
  const std::string question = Msg_Text_Get(a, "MSG", "8");
  auto close_wait = [wait] {
    if (wait && wait->Loaded()) wait->Unload();
  };
  if (plat::iequals(hardware_id, "not found")) {
    close_wait();
    return false;
  }
  frmtmp hidden;
  const bool wait_open = wait && wait->Loaded();
  if (!wait_open) hidden.Load();
  const plat::Hwnd owner = wait_open ? wait->hWnd() : hidden.hWnd();
  int32_t restart = 0;
  const int32_t installed = common::UpdateDrv4PNPDevices(owner, hardware_id, "none", inf_path, 1, 0, restart);
  if (installed == 0) {
    forms::MsgBox(Msg_Text_Get(a, "MSG", "0"), forms::vbOKOnly, a.title_text);
    close_wait();
    return false;
  }
  // Asked whatever the library's restart flag says; the flag only decides what Cancel does.
  const int answer = forms::MsgBox(question, forms::vbOKCancel + forms::vbQuestion, Msg_Text_Get(a, "MSGTITLE", "0"));
  if (answer != forms::vbOK) {
    if (restart != 0) close_wait();
    return true;
  }
  close_wait();
  // The user confirmed the restart: it happens on every Windows the agent runs on.
  common::System_Reboot(a.os_code);
  return true;
}

// ---- Removal ----

void Reg_Key_Remove(std::string_view key) {
  const auto k = local_machine_key(key);
  if (!k) {
    log("Reg_Key_Remove", {{"key", std::string(key)}, {"result", "refused: not a key below HKEY_LOCAL_MACHINE"}});
    return;
  }
  const long rc = plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, *k);
  log("Reg_Key_Remove", {{"key", *k}, {"result", std::to_string(rc)}});
}

void Old_Version_Remove(Agent& a, std::string_view kind, std::string_view data) {
  forms::MsgBox(data, forms::vbOKOnly, kind);
  const std::string k = plat::ascii_upper(kind);
  if (k == "DRIVER") {
    const std::string hwid = Comp_HwId_Find(collapse(data));
    if (plat::iequals(hwid, "not found")) return;
    Device_Inf_Remove(a, hwid);
    const int32_t rc = common::RemoveDevice(" ", hwid, 0);
    log("Old_Version_Remove", {{"kind", "driver"}, {"hardware_id", hwid}, {"result", std::to_string(rc)}});
  } else if (k == "REBOOT") {
    common::System_Reboot(a.os_code);
  } else if (k == "REG") {
    for (const auto& entry : plat::split(data, ',')) {
      try {
        remove_reg_entry(a, entry);
      } catch (const std::exception& e) {
        error_box(a, e.what());
      }
    }
  }
}

// ---- Install of one item ----

bool Catalog_Item_Install(Agent& a, std::string_view list_path, std::string_view detect_text, int16_t P_no) {
  if (!File_Exist_Check(list_path)) return false;
  plat::XmlDoc doc;
  doc.load_xml(engine::Xml_File_Text(list_path));
  const std::string want = collapse(detect_text);
  pugi::xml_node entry;
  std::string detect_stored;
  for (const auto& d : plat::xml_select_all(doc.doc(), ".//DETECT")) {
    const std::string text = plat::xml_text(d.node());
    if (plat::iequals(collapse(text), want)) {
      detect_stored = text;
      entry = d.node().parent().parent();
      break;
    }
  }
  if (!entry) return false;

  if (const pugi::xml_node del = plat::xml_select_single(entry, "./OS/DEL_SW")) {
    if (!del.attribute("CONDITION")) error_box(a, kMissingValueText);
    const std::string condition = plat::xml_attr(del, "CONDITION");
    const std::string del_text = plat::xml_text(del);
    // One removal word; false for a word that is none of the three.
    auto remove = [&](const std::string& word, size_t position, bool alone) {
      const std::string w = plat::ascii_upper(word);
      if (w == "DRIVER") {
        Old_Version_Remove(a, word, detect_stored);
      } else if (w == "REG") {
        Old_Version_Remove(a, word, del_text);
      } else if (w == "REBOOT") {
        if (!alone && position > 0) Old_Version_Remove(a, word, "");
      } else {
        return false;
      }
      return true;
    };
    const std::string trimmed = plat::trim(condition, " ");
    if (!trimmed.empty() && !plat::iequals(trimmed, "no")) {
      if (condition.find(',') != std::string::npos) {
        const auto words = plat::split(condition, ',');
        for (size_t i = 0; i < words.size(); ++i)
          if (!remove(words[i], i, false)) return false;
      } else if (!remove(condition, 0, true)) {
        return false;
      }
    }
  }
  if (P_no == 0) return true;
  const pugi::xml_node os = plat::xml_select_single(entry, "./OS");
  if (!os) return true;

  bool has_file = false;
  attr_nocase(os, "FILENAME", &has_file);
  if (has_file) {
    if (!os.attribute("ID")) {
      error_box(a, kMissingValueText);
      return false;
    }
    return Update_Item_Run(a, plat::xml_attr(os, "ID"), std::to_string(a.job_type)) == 1;
  }
  const pugi::xml_node setup = os.child("SETUP");
  if (!setup.attribute("SILENT_UPPAR")) error_box(a, kMissingValueText);
  if (!setup.attribute("FIND")) error_box(a, kMissingValueText);
  // The CD setup finds the entry's DETECT in the driver list by the entry's NAME.
  const std::string name = plat::xml_text(entry.child("NAME"));
  return Setup_From_Cd(a, plat::xml_text(os.child("SETUP_TYPE")), a.full_setup_dir, plat::xml_text(setup), name, "none",
                       plat::xml_attr(setup, "SILENT_UPPAR"), plat::xml_attr(setup, "FIND"),
                       attr_nocase(setup, "TIME_LEN")) == 1;
}

}  // namespace webagent
