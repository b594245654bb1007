/*
 * Handles what a second start and the system send to the main window: a restore request, a switch
 * text, and discs arriving in or leaving the setup drive. Main_Wnd_Hook installs Main_Wnd_Proc,
 * which acts on the messages it knows and consumes none. A device change must pass the job, volume
 * and drive kind tests there before CD_InOut_Handle compares the drive and disc and calls the
 * window with the job. Prev_Instance_Forward is the sending side, and its message id and buffer
 * size must match CopyData_Receive. CD_Present carries the disc state from one event to the next.
 */
#include "mainapp/modHook.h"

#include <exception>
#include <memory>

#include "common/get_userinfo.h"
#include "common/Module1.h"
#include "forms/loop.h"
#include "mainapp/Main_Program.h"
#include "mainapp/Main_Windows.h"
#include "mainapp/main_window.h"
#include "platform/ansi.h"
#include "platform/discs.h"
#include "platform/file.h"
#include "platform/events.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace mainapp {

namespace {

// Keeps a std::exception thrown by a step from leaving the window procedure.
template <class F>
void step(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

// Each stage overwrites the one before, so the file keeps the last one reached. The numbers are
// not in running order: a removal that goes all the way writes 12, 14, 16, 17, 18 and then 13.
void trace(std::string_view stage) { common::Center_Ini_Write("userinfo", "cdinout", stage); }

bool Job_Runs(std::string_view job) { return job == "1" || job == "2" || job == "3" || job == "4"; }

// The full-setup folder occurs in the auto-start folder's path (an empty one always does):
// the program runs from the disc's own copy, and the disc is no product CD to watch.
bool Runs_From_Setup(const Main_Program& p) {
  return plat::ascii_lower(p.Auto_Dir).find(plat::ascii_lower(p.Full_Setup_Dir)) != std::string::npos;
}

std::string Cd_Ini_Read(const Main_Program& p, std::string_view key) {
  return common::Ini_File_Read("CD", key, p.Setup_Dir + "setup\\cdver.ini");
}

}  // namespace

// The handler keeps a reference to w, so w must outlive the hook or be unhooked first.
void Main_Wnd_Hook(Main_Windows& w) {
  w.Main.Message_Hook = [&w](const plat::WindowMessage& m) { return Main_Wnd_Proc(w, m); };
  w.Hooked = true;
}

void Main_Wnd_Unhook(Main_Windows& w) {
  if (!w.Hooked) return;
  w.Main.Message_Hook = nullptr;
  w.Hooked = false;
}

std::optional<int64_t> Main_Wnd_Proc(Main_Windows& w, const plat::WindowMessage& m) {
  if (m.msg == plat::WM_COMMAND) {
    step([&] { w.Main.Window_State_Set(kStateNormal); });
  } else if (m.msg == plat::WM_COPYDATA) {
    CopyData_Receive(w, m);
  } else if (m.msg == plat::WM_STYLECHANGED && static_cast<int64_t>(m.wparam) == plat::GWL_STYLE) {
    // GWL_STYLE is negative, hence the signed comparison; a change of the extended style does not
    // get here.
    w.Main.Lock_Follow(static_cast<uint32_t>(m.lparam));
  } else if (m.msg == plat::WM_DEVICECHANGE &&
             (m.wparam == plat::DBT_DEVICEARRIVAL || m.wparam == plat::DBT_DEVICEREMOVECOMPLETE)) {
    Main_Program& p = w.p;
    ++w.Device_Change_Count;
    common::Center_Ini_Write("userinfo", "cdinoutcnt", std::to_string(w.Device_Change_Count));
    trace("1");
    const std::string job = plat::trim(common::Center_Ini_Read("userinfo", "tessaly_job"), " ");
    forms::Do_Events();
    if (!Job_Runs(job)) return std::nullopt;
    trace("2");
    if (m.lparam == 0) return std::nullopt;
    const auto header = plat::parse_device_header(m.data);
    if (!header) return std::nullopt;
    trace("3");
    if (header->device_type != plat::DBT_DEVTYP_VOLUME) return std::nullopt;
    trace("4");
    trace("5");
    trace("6");
    const std::string letters = Drive_Letters_Get(header->unit_mask);
    trace("7");
    // Only the lowest drive in the mask is followed: 0x18 gives "DE", so D is taken.
    const std::string letter = letters.substr(0, 1);
    trace("8");
    const std::string kind = Drive_Kind_Text(plat::get_drive_type(letter + ":\\"));
    trace("9");
    if (kind != "CD") return std::nullopt;
    trace("10");
    if (m.wparam == plat::DBT_DEVICEARRIVAL) {
      trace("11");
      CD_InOut_Handle(w, plat::ascii_upper(letter), "in");
    } else {
      trace("12");
      CD_InOut_Handle(w, plat::ascii_upper(letter), "out");
      trace("13");
      // Cleared only after the call, because the "out" branch there returns at once unless
      // CD_Present is still true.
      p.CD_Present = false;
    }
  }
  return std::nullopt;
}

void CopyData_Receive(Main_Windows& w, const plat::WindowMessage& m) {
  if (m.copydata_id != kCopyDataSwitch) return;
  // Never more than the buffer holds, whatever the sender claims.
  std::string buffer = m.data.substr(0, kCopyDataBuffer);
  // With no NUL, find gives npos and the whole buffer stays.
  buffer = buffer.substr(0, buffer.find('\0'));
  const std::string text = plat::from_ansi(buffer);
  w.Main.ProcessCmd(text);
}

std::string Drive_Letters_Get(uint32_t mask) {
  std::string out;
  for (int i = 0; i <= 30; ++i)
    if (mask & (1u << i)) out.push_back(static_cast<char>('A' + i));
  return out;
}

std::string Drive_Kind_Text(uint32_t type) {
  switch (type) {
    case 1: return "USB";
    case 2: return "Removable";
    case 3: return "Fixed";
    case 4: return "Remote";
    case 5: return "CD";
    case 6: return "RAM disk";
    default: return "[ Unknown ]";
  }
}

void CD_InOut_Handle(Main_Windows& w, std::string_view letter, std::string_view action) {
  Main_Program& p = w.p;
  p.CD_Busy = false;
  if (Runs_From_Setup(p)) return;
  if (p.Setup_Dir.empty() || !plat::iequals(letter, p.Setup_Dir.substr(0, 1))) return;
  trace("14");
  if (action == "in") {
    p.CD_Busy = true;
    trace("15");
    if (!Product_CD_Check(p)) {
      p.CD_Busy = false;
      p.CD_Present = false;
      return;
    }
    p.CD_Present = true;
  } else {
    trace("16");
    if (!p.CD_Present) return;
  }
  p.CD_Busy = true;
  trace("17");
  // Read again, since Main_Wnd_Proc lets messages run after its own read and the job may have
  // changed by then.
  const std::string job = plat::trim(common::Center_Ini_Read("userinfo", "tessaly_job"), " ");
  if (!Job_Runs(job)) {
    p.CD_Busy = false;
    return;
  }
  w.Main.CD_Change_Call(job);
  trace("18");
}

bool Product_CD_Check(Main_Program& p) {
  // Cleared first, so that each early return below leaves it false.
  p.CD_Present = false;
  if (Runs_From_Setup(p)) return false;
  trace("19");
  if (!common::FileExists(p.Setup_Dir + "NORVIKMASTER.001")) return false;
  const std::string model = plat::ascii_upper(Cd_Ini_Read(p, "MODEL"));
  const std::string user_model = plat::ascii_upper(common::Center_Ini_Read("userinfo", "cdmodel"));
  trace("20");
  if (plat::trim(model, " ") != plat::trim(user_model, " ")) return false;
  const std::string ver = plat::ascii_upper(Cd_Ini_Read(p, "VER"));
  const std::string user_ver = plat::ascii_upper(common::Center_Ini_Read("userinfo", "cdver"));
  if (plat::trim(ver, " ") != plat::trim(user_ver, " ")) return false;
  p.CD_Present = true;
  return true;
}

void Prev_Instance_Forward(Main_Program& p, std::string_view command_line) {
  Main_Windows* w = Program_Windows();
  if (!w) {
    Main_Window_Load(p);
    w = Program_Windows();
  }
  frmMain& own = w->Main;
  own.Load();
  const plat::Hwnd me = own.hWnd();
  const std::string cls = plat::get_class_name(me).substr(0, kCopyDataBuffer);
  const std::string caption = plat::get_window_text(me);
  // The class and caption are read before this change; the new caption keeps find_window from
  // finding this run's own window instead of the first one.
  own.Caption = std::string(kDuplicatedCaption);
  w->First_Instance = plat::find_window(cls, caption);
  if (!w->First_Instance) return;
  plat::send_message(w->First_Instance, plat::WM_COMMAND, 0, 0);
  plat::set_foreground_window(w->First_Instance);
  if (plat::iequals(command_line, "start")) return;
  // Up to 255 bytes of text plus the NUL go out; of a 300-byte line the receiver keeps 255 bytes,
  // finds no NUL among them and uses them all.
  std::string buffer = plat::to_ansi(command_line).substr(0, kCopyDataBuffer);
  plat::send_copydata(w->First_Instance, me, kCopyDataSwitch, buffer + '\0');
}

}  // namespace mainapp
