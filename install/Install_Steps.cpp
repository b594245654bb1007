/*
 * Runs the setup of one update item and waits for it while the window stays responsive.
 * File_Installing starts from a downloaded file and User_CD_Install_Start from a local source;
 * both enter the right folder, unpack if needed, and then choose a plain setup, a silent setup or
 * an INF install. The plain and silent setups meet in Run_And_Wait, which tells the host about the
 * start and does the waiting. Messages handled during the waits let the host's cancel flag change,
 * so it is tested again after an unpack and in the process waits. The current folder belongs to
 * the whole process, which is why both paths set it back at the end.
 */
#include "install/Install_Steps.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/App_Path.h"
#include "common/ShellAndWait.h"
#include "common/find_appPath.h"
#include "common/frmwait.h"
#include "common/hwinstall.h"
#include "common/killapp.h"
#include "common/mod_Delreg.h"
#include "engine/engine.h"
#include "engine/fileDownloading.h"
#include "engine/item_ids.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/modSilet_Par.h"
#include "engine/mod_Silent_Str.h"
#include "engine/update_data.h"
#include "forms/clock.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/folder_copy.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/xml.h"

namespace install {

namespace {

constexpr const char* kNotFound = "not found";
constexpr size_t kDeviceNodeBuffer = 256;
constexpr const char* kLocalCopyPrefix = "ncusetup_";

// Messages, then a pause: the step of every wait of an install.
void Settle(int steps, int64_t ms) {
  // With 21 steps of 100 ms this takes at least 2.1 seconds. The cancel flag is not read here, so
  // callers test it afterwards.
  for (int k = 0; k < steps; ++k) {
    forms::Do_Events();
    forms::Sleep(ms);
  }
}

// The first user_update whose up_listid equals the id (exactly, or without regard to case).
pugi::xml_node Entry_Find(const plat::XmlDoc& down, std::string_view id, bool exact) {
  if (exact) return engine::Update_Record_Find(down.doc(), id);
  for (const auto& x : down.select_all("//user_update"))
    if (plat::iequals(plat::xml_attr(x.node(), "up_listid"), id)) return x.node();
  return {};
}

// Both an empty name and "0" stand for no process to wait for.
bool Blank_Or_Zero(std::string_view name) {
  const std::string t = plat::trim(name);
  return t.empty() || t == "0";
}

}  // namespace

bool Folder_Enter(std::string_view folder) {
  if (folder.size() < 2 || folder[1] != ':') return false;
  std::string dir(folder);
  if (dir.size() == 2) dir += '\\';  // "C:" is the drive's root here
  // "C:\Temp\" becomes "C:\Temp", but "C:\" keeps its backslash, since "C:" alone would mean the
  // current folder of that drive.
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return plat::set_current_drive(folder[0]) && plat::set_current_dir(dir);
}

// A downloaded file is preferred to a local source. Both tests run again after each Yes, so the
// loop ends only when one succeeds or the host's question returns false.
Item_Source Item_Source_Find(engine::Engine& e, engine::Item_List items, Install_Host& host, std::string_view id) {
  for (;;) {
    if (engine::HDD_Item_Exists(e, id)) return Item_Source::Downloaded;
    if (engine::CD_Item_Exists(e, items, id)) return Item_Source::Local;
    if (!host.CD_Question()) return Item_Source::Skipped;
  }
}

// Engine and host are held by reference and must outlive this object; the options are copied.
Install_Steps::Install_Steps(engine::Engine& e, Install_Host& host, Install_Options options)
    : e_(e), host_(host), opt_(options) {}

// Type "1" is a setup program and any other type an INF install. For type "1", an exe name of "0"
// means the downloaded file is itself the setup; otherwise the file is a package that is unpacked
// first.
Setup_Result Install_Steps::File_Installing(engine::Item_List items, std::string_view id) {
  plat::XmlDoc down;
  if (!down.load(engine::Data_File_Path(e_, engine::kUpDownXml))) return Setup_Result::Not_Started;
  const pugi::xml_node rec = Entry_Find(down, id, opt_.Exact_Id_Lookup);
  if (!rec) return Setup_Result::Not_Started;
  const std::string type = engine::up_value(rec, engine::up_setuptype);
  const std::string exe = engine::up_value(rec, engine::up_exename);
  const bool silent = type == "1" && engine::up_value(rec, engine::up_silent) == "1";
  const std::string parameters = silent ? engine::Silent_Param_Choose(engine::Upgrade_Param_Check(e_, items, id),
                                                                      engine::up_value(rec, engine::up_silent_par),
                                                                      engine::up_value(rec, engine::up_silent_uppar))
                                        : std::string();
  const std::string excep = engine::up_value(rec, engine::up_excep);
  const std::string file = engine::Download_File(e_, id, engine::up_value(rec, engine::up_filename));

  Setup_Result result = Setup_Result::Not_Started;
  // The folder is entered before anything starts because the unpack program is started without a
  // target folder and inherits the current one.
  if (!file.empty() && Folder_Enter(engine::Download_Folder(e_, id))) {
    if (type == "1" && exe != "0") {
      // The package unpacks the setup program into the item's folder.
      const std::string setup = engine::Download_File(e_, id, exe);
      if (install_Unzip_Wait(file) && !setup.empty() && !Cancelled())
        result = silent ? Install_S_Starting(setup, parameters, id, excep) : Install_Starting(setup, id, excep);
    } else if (type == "1") {
      result = silent ? Install_S_Starting(file, parameters, id, excep) : Install_Starting(file, id, excep);
    } else {
      const std::string inf = engine::Download_File(e_, id, engine::up_value(rec, engine::up_setupinf));
      if (install_Unzip_Wait(file) && !inf.empty() && !Cancelled())
        result = sudong_Install(inf, engine::up_value(rec, engine::up_typevds), id);
    }
  }
  // Reached after failures and cancels too, so the process does not stay in the item's folder,
  // which Windows could not remove while it is current. The early returns above come before any
  // folder change.
  Folder_Enter(opt_.Return_To_Inst_Path ? e_.Inst_Path : common::App_Path());
  return result;
}

Setup_Result Install_Steps::User_CD_Install_Start(std::string_view id) {
  // Taken as a copy, so the values stay the same through the waits even if a handled message leads
  // to the engine's record being filled again.
  const engine::Local_Setup_Record rec = e_.Items.Local_Setup;
  const std::string type = plat::trim(rec.Setup_Type);
  const std::string wait = rec.Wait_Process.empty() ? "0" : rec.Wait_Process;
  const auto run = [&](const std::string& setup) {
    return rec.Silent == "1" ? Install_S_Starting(setup, rec.Silent_Par, id, wait) : Install_Starting(setup, id, wait);
  };
  Setup_Result result = Setup_Result::Not_Started;
  const std::string folder = engine::Str_Last_Split(rec.Setup_Path, "\\", true);
  // A hard-disk entry that came as a downloaded package: the package unpacks the setup in
  // its own folder first (the setup's folder may only exist afterwards).
  if (!rec.Unpack_File.empty()) {
    // The unpack program works in the current folder, so the package's own folder must be entered
    // first.
    const bool unpacked = Folder_Enter(plat::win_parent(rec.Unpack_File)) && install_Unzip_Wait(rec.Unpack_File);
    if (!unpacked || Cancelled()) {
      Folder_Enter(e_.Inst_Path);
      return result;
    }
  }
  if (Folder_Enter(folder + "\\")) {
    if (type == "1") {
      result = run(rec.Setup_Path);
    } else if (type == "2") {
      // The setup runs from a copy of its folder: a folder of this run alone, removed once
      // the setup and its waits are over.
      plat::PrivateTempDir copy(kLocalCopyPrefix);
      if (copy.valid() && plat::copy_folder_over(folder, copy.path())) {
        forms::Do_Events();
        forms::Sleep(kLocal_Copy_Pause_Ms);
        if (Folder_Enter(copy.path()))
          result = run(plat::win_join(copy.path(), engine::Str_Last_Split(rec.Setup_Path, "\\", false)));
      }
      // The copy's folder has to be left before copy goes out of scope at the end of this branch,
      // because Windows does not remove a folder that is the current one of a process.
      Folder_Enter(e_.Inst_Path);
    } else {
      result = sudong_Install(rec.Setup_Path, rec.Detect, id);
    }
  }
  Folder_Enter(e_.Inst_Path);
  return result;
}

Setup_Result Install_Steps::Install_Starting(std::string_view file, std::string_view id, std::string_view excep) {
  // Stored before the start, because Cancel may ask for Setup_Path while the wait below is still
  // handling messages.
  setup_path_ = std::string(file);
  return Run_And_Wait(engine::Setup_Command_Line(file), id, excep);
}

Setup_Result Install_Steps::Install_S_Starting(std::string_view file, std::string_view parameters, std::string_view id,
                                               std::string_view excep) {
  setup_path_ = std::string(file);
  return Run_And_Wait(engine::Silent_Command_Line(file, engine::Silent_Param_Expand(e_, parameters)), id, excep);
}

// Setup_Starting is reported even when the start then fails; Setup_Started only once a process
// exists. From there on the result is Started, whatever the exit code and even after a cancel or a
// wait that ran out.
Setup_Result Install_Steps::Run_And_Wait(const std::string& command, std::string_view id, std::string_view excep) {
  host_.Setup_Starting(id);
  plat::Process p = plat::start_process(command, plat::kShowNormalFocus);
  if (!p.valid()) return Setup_Result::Not_Started;
  host_.Setup_Started(id);
  Wait_Exit(p);
  Settle(kSetup_Settle_Steps, kSettle_Step_Ms);
  if (Cancelled() || Blank_Or_Zero(excep)) return Setup_Result::Started;
  const std::string name(excep);
  Settle(1, kExcep_Pause_Ms);
  // The process is awaited with two different tests, each with its own limit of 30 minutes, so
  // this part can take about an hour. Only a cancel skips the second wait.
  if (!Wait_While([&] { return common::App_Running_Check(name, 2); }, name)) return Setup_Result::Started;
  Settle(1, kExcep_Pause_Ms);
  Wait_While([&] { return common::Process_Run_Check(name); }, name);
  return Setup_Result::Started;
}

// Polls at least once, even for a process that has already ended. A cancel ends only the waiting;
// the process itself is left running here.
void Install_Steps::Wait_Exit(plat::Process& p) {
  uint32_t code = 0;
  do {
    code = p.exit_code();
    common::Process_Poll(p, opt_.Run_Poll_Ms);
  } while (code == plat::STILL_ACTIVE && !Cancelled());
}

// False means cancelled. Reaching the time limit is logged and gives true, just as if the process
// had ended.
bool Install_Steps::Wait_While(const std::function<bool()>& running, std::string_view name) {
  const int64_t start = forms::GetTickCount();
  while (!Cancelled() && running()) {
    if (forms::GetTickCount() - start >= kExcep_Wait_Limit_Ms) {
      plat::log_event("install_wait_limit", {{"process", std::string(name)}});
      return true;
    }
    forms::Do_Events();
    forms::Sleep(kWait_Poll_Ms);
  }
  return !Cancelled();
}

// True says that the program was started, not that it unpacked anything or that the wait ran to
// its end; callers test Cancelled() before they go on.
bool Install_Steps::install_Unzip_Wait(std::string_view file) {
  plat::Process p = plat::start_process(engine::Setup_Command_Line(file), plat::kShowHide);
  if (!p.valid()) return false;
  Wait_Exit(p);
  Settle(kUnzip_Settle_Steps, kSettle_Step_Ms);
  return true;
}

Setup_Result Install_Steps::sudong_Install(std::string_view inf_path, std::string_view hardware_ids,
                                           std::string_view id) {
  host_.Setup_Starting(id);
  std::string hw;
  // A single ID is taken as it is, without a look at driver.xml. From a list such as "A, B" the
  // first ID found there is used; if none is found hw stays empty and get_devicenode answers "not
  // found".
  if (hardware_ids.find(',') == std::string_view::npos) {
    hw = plat::trim(hardware_ids);
  } else {
    for (const auto& part : plat::split(hardware_ids, ',')) {
      const std::string t = plat::trim(part);
      if (Hw_KeyId_Check(t)) {
        hw = t;
        break;
      }
    }
  }
  const std::string node = get_devicenode(hw, hw);
  const bool found = node != kNotFound;
  if (found) host_.Setup_Started(id);
  common::frmwait w;
  w.setup_xp(node, std::string(inf_path));
  Settle(kSetup_Settle_Steps, kSettle_Step_Ms);
  return found ? Setup_Result::Started : Setup_Result::Not_Started;
}

bool Install_Steps::Hw_KeyId_Check(std::string_view hardware_id) {
  plat::XmlDoc doc;
  if (hardware_id.empty() || !doc.load(engine::Data_File_Path(e_, engine::kDriverXml))) return false;
  const std::string wanted = plat::ascii_upper(hardware_id);
  for (const auto& x : doc.select_all("//STATUS")) {
    const pugi::xml_node detect = plat::xml_select_single(x.node().parent(), ".//DETECT");
    // A substring test in upper case: "PCI\VEN_1234" is found in "pci\ven_1234&dev_0001". An ID
    // shorter than the device's full text therefore counts as present.
    if (plat::ascii_upper(plat::xml_text(detect)).find(wanted) != std::string::npos) return true;
    forms::Do_Events();
    // Each device that does not match costs a pause of 10 ms, so a list of 200 devices takes at
    // least 2 seconds to search in vain.
    forms::Sleep(kWait_Poll_Ms);
  }
  return false;
}

std::string Install_Steps::get_devicenode(std::string_view hardware_id, std::string_view compatible_id) {
  if (plat::trim(hardware_id).empty()) return kNotFound;
  // The buffer has to be sized before the call, which writes the node into it; the text is then
  // cut at the first NUL to drop the leftover blanks.
  std::string buffer(kDeviceNodeBuffer, ' ');
  if (common::FindCompHardwareId(hardware_id, compatible_id, buffer) == 0) return kNotFound;
  return buffer.substr(0, buffer.find('\0'));
}

bool Side_Window_Watch(bool& rtlupd_seen) {
  Settle(1, kWait_Poll_Ms);
  common::NewHw_Wizard_Close_Try();
  Settle(1, kWait_Poll_Ms);
  // The caller keeps this flag from tick to tick. Once set it is not tested again, so an
  // "Attention" window still counts when it appears after the process has ended.
  if (!rtlupd_seen) rtlupd_seen = common::Process_Run_Check("Rtlupd.exe");
  if (!rtlupd_seen || !plat::find_window(std::nullopt, "Attention")) return false;
  common::Process_Kill("Rtlupd.exe");
  return true;
}

std::string Silent_Setup_Check(const engine::Engine& e, std::string_view list_id) {
  plat::XmlDoc doc;
  // A catalogue that cannot be loaded counts as not silent.
  if (!doc.load(engine::Data_File_Path(e, engine::kUpDownXml))) return "0";
  const auto rec = engine::Update_Record_Find(doc.doc(), list_id);
  return plat::xml_attr(rec, "up_setuptype") == "1" && plat::xml_attr(rec, "up_silent") == "1" ? "1" : "0";
}

std::string Run_List_Path() { return plat::win_join(common::App_Path(), "batchsetup.xml"); }

int Progress_Percent(int i, int n) {
  if (n <= 0) return 0;
  // Divides as floating point and rounds down: item 3 of 7 gives 42, where whole-number division
  // would give 0.
  return static_cast<int>(std::floor(static_cast<double>(i) / n * 100));
}

// The division by 100 comes before the factor 15, so the width is always whole pixels: 33 percent
// is 143 pixels, or 2145 twips.
int Progress_Width(int percent) { return percent * kBar_Full_Pixels / 100 * 15; }

std::optional<int> Creep_Percent(int t, int i, int n) {
  // Each item covers 1000 positions, and tick 0 is the first of them. For item 2 of 4 at tick 500
  // the position is 1501 of 4000, which gives 37 percent. At tick 999 it reaches 2000, the end of
  // the item, and the creep stops.
  const int p = t + 1000 * i - 999;
  if (p >= 1000 * i || n <= 0) return std::nullopt;
  return static_cast<int>(std::floor(static_cast<double>(p) / (1000.0 * n) * 100));
}

}  // namespace install
