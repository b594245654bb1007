#include "mainapp/mod_Helpers.h"

#include <stdexcept>

#include "common/ShellAndWait.h"
#include "common/get_userinfo.h"
#include "common/modLcidCp.h"
#include "common/mod_str_Ver.h"
#include "common/modregistry.h"
#include "forms/loop.h"
#include "mainapp/Main_Program.h"
#include "mainapp/frmMain.h"
#include "platform/process.h"
#include "platform/shutdown.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/window.h"

namespace mainapp {

namespace {

constexpr uint32_t kStillActive = 259;
constexpr int kChinesePrimary = 4;
constexpr int32_t kSimplifiedChinese = 2052;
constexpr int32_t kTraditionalChinese = 1028;

}  // namespace

std::string Reg_String_Read(plat::HKey root, std::string_view key, std::string_view value_name) {
  return common::Reg_String_Read(root, key, value_name);
}

int32_t Reg_Dword_Read(plat::HKey root, std::string_view key, std::string_view value_name) {
  return common::Reg_Dword_Read(root, key, value_name);
}

int Process_Id_Find(std::string_view exe_name) {
  for (const auto& e : plat::process_snapshot())
    if (plat::iequals(e.exe_name, exe_name)) return e.pid;
  return 0;
}

void Shell_Run_Wait(std::string_view command_line, int32_t window_style) {
  plat::Process proc = plat::start_process(command_line, window_style);
  if (!proc.valid()) throw std::runtime_error("cannot start " + std::string(command_line));
  while (proc.exit_code() == kStillActive) common::Process_Poll(proc, 10);
}

plat::Hwnd Version_Window_Find() {
  // The agent keeps its version window's handle in the settings file; a handle left there by
  // an earlier session may name another window by now, so it counts only while it is a live
  // window that the agent made a child of this main window. Its caption is the agent's text
  // in the user's language, so it is not compared.
  const auto number = plat::parse_int(plat::trim(common::Center_Ini_Read("userinfo", "Frm_ver"), " "));
  if (!number || *number <= 0) return 0;
  const auto h = static_cast<plat::Hwnd>(*number);
  const plat::Hwnd parent = plat::get_parent(h);
  const forms::Form* main = forms::Form_From_Hwnd(parent);
  if (!plat::is_window(h) || !main || main->Name() != "frmMain" ||
      !plat::iends_with(plat::get_window_text(parent), kMainCaptionTail))
    return 0;
  return h;
}

void Window_Close_ByTitle(std::string_view title) {
  const plat::Hwnd hwnd = title == kVersionWindowTitle ? Version_Window_Find() : plat::find_window(std::nullopt, title);
  if (hwnd) plat::send_message(hwnd, plat::WM_CLOSE);
}

bool Workstation_Check(Workstation_State& w) {
  const auto ex = plat::get_version_ex();
  if (!ex) return false;
  w.Product_Type = ex->product_type;
  if (ex->product_type == 1) w.Workstation = true;
  return true;
}

bool NT_Reboot() {
  if (!plat::enable_privilege("SeShutdownPrivilege")) return false;
  return plat::exit_windows(plat::EWX_REBOOT);
}

int32_t Primary_LangId(int32_t id) { return common::Primary_LangId(id); }

std::string Lang_Code_Of_Lcid(int32_t lcid) {
  // The shared table, except that a Chinese locale other than the two named ones has no code.
  if (Primary_LangId(lcid) != kChinesePrimary) return common::Lang_Code_Of(lcid);
  if (lcid == kSimplifiedChinese) return "0804";
  if (lcid == kTraditionalChinese) return "0404";
  return "";
}

std::string User_Lang_Code() { return Lang_Code_Of_Lcid(static_cast<int32_t>(plat::user_default_lcid())); }

int Version_Compare(std::string& a, std::string& b) {
  if (a.empty()) a = "0";
  if (b.empty()) b = "0";
  const auto parts_a = plat::split(a, '.').size();
  const auto parts_b = plat::split(b, '.').size();
  for (auto n = parts_a; n < parts_b; ++n) a += ".0";
  for (auto n = parts_b; n < parts_a; ++n) b += ".0";
  return common::Version_Compare(a, b);
}

void Server_Names_Load(Main_Program& p) { common::Server_Names_Load(p.Server); }

}  // namespace mainapp
