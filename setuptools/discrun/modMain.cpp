/*
 * Carries out the disc update as one sequence of steps that stops at the first step to fail.
 * Disc_Run::sequence fills the folders, tests the disc against the installation, stops the
 * programs, places the cabinet's files, refreshes the pools and only then records the new version.
 * The steps share the folders in f_, the disc values in cd_ and the two status windows, so the
 * folders and the gate must come before the first show_status. The windows live on timers, which
 * is why the steps let messages run between their waits.
 */
#include "setuptools/discrun/modMain.h"

#include <chrono>
#include <memory>

#include "common/Sys_Facts.h"
#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/modOS_Info.h"
#include "common/mod_str_Ver.h"
#include "common/trans.h"
#include "common/modregistry.h"
#include "common/wow64.h"
#include "engine/path_guard.h"
#include "forms/loop.h"
#include "platform/environ.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/folder_copy.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/window.h"
#include "setuptools/shared/modStop.h"
#include "setuptools/shared/modPlace.h"

namespace setuptools {

namespace {

constexpr uint32_t kKoreanLcid = 1042;
constexpr uint32_t kStillActive = 259;

struct Status_Text {
  const char* english;
  const char* korean;
};
constexpr Status_Text kPleaseWait = {"Please Wait.", "잠시만 기다려 주십시오."};
constexpr Status_Text kAnalyzing = {"Analyzing update information.", "업데이트 정보를 분석하고 있습니다."};
constexpr Status_Text kUpdating = {"Updating.", "업데이트 중입니다."};
constexpr Status_Text kCompleting = {"Completing update.", "업데이트를 완료하고 있습니다."};
constexpr Status_Text kVersionLabel = {"Ver : ", "버전 : "};

// The programs whose presence sends the run into a second stop.
constexpr std::string_view kCheckedPrograms[] = {"tessaly.exe",   "updcenter.exe", "batchsetup.exe",
                                                 "traywatch.exe", "hwscan.exe",    "autopatch.exe"};

constexpr std::string_view kPoolFiles[] = {"brow_string.xml", "DRIVERpool.xml", "loc_strings.xml", "softwarepool.xml",
                                           "xpup_update.xml"};

bool korean_user() { return plat::user_default_lcid() == kKoreanLcid; }

std::string text_of(const Status_Text& t) { return korean_user() ? t.korean : t.english; }

// The labels of the status window: bold 9.75 points in the title blue.
constexpr double kLabelFontSize = 9.75;
constexpr forms::Color kLabelColor = forms::RGB(0, 5, 112);
// Room for the longest status text on one line.
constexpr int kLabelWidth = 3975, kLabelHeight = 300;

// Messages run before the sleep, so a caption that was just set can be painted before the thread
// rests.
void pause(int ms) {
  forms::Do_Events();
  forms::Sleep(ms);
}

std::string quoted_path(std::string_view path) { return "\"" + std::string(path) + "\""; }

// Starts a program hidden (in a folder when given) and waits for it, letting
// messages run, up to a bound; true when it ended with exit code 0.
bool run_and_wait(const std::string& line, std::string_view folder, int bound_ms) {
  plat::Process p = plat::start_process_in(line, plat::kShowHide, folder);
  // A program that cannot be started gives the same answer as one that failed.
  if (!p.valid()) return false;
  // The steady clock keeps the bound independent of changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  while (!p.wait(kChildPollMs)) {
    forms::Do_Events();
    if (std::chrono::steady_clock::now() > deadline) {
      // The child is ended before returning, so that it does not go on writing into a folder which
      // the caller removes next.
      p.terminate(1);
      plat::log_event("discrun", {{"action", "child_timeout"}, {"command", line}});
      return false;
    }
  }
  return p.exit_code() == 0;
}

bool any_checked_program_runs() {
  for (const auto name : kCheckedPrograms)
    if (common::Process_Run_Check(name)) return true;
  return false;
}

constexpr size_t kCdIniBuffer = 128;

std::string cd_read(std::string_view own_dir, std::string_view section, std::string_view key) {
  // The default is empty, so a missing key reads as an empty value; the gate turns the disc down
  // when that happens to MODEL, LOCCON, LOCVER or CDVER.
  std::string value;
  plat::get_private_profile_string(section, key, "", value, kCdIniBuffer, plat::win_join(own_dir, kCdIniName));
  return plat::trim(value);
}

// The first dotted part of a version as a number; nullopt when it is none.
std::optional<long long> major_of(std::string_view version) {
  // Without a dot, find gives npos and substr takes the whole text: "10.0.3" gives 10 and "7"
  // gives 7.
  return plat::parse_int(plat::trim(version.substr(0, version.find('.'))));
}

}  // namespace

frmDiscStatus::frmDiscStatus(frmDiscShadow& shadow, std::string skin_folder)
    : forms::Form("frmDiscStatus"), shadow_(shadow), skin_(std::move(skin_folder)) {
  Caption = "Norvik Corvane Update";
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  Label4.Move(285, 630, kLabelWidth, kLabelHeight);
  Label1.Move(285, 990, kLabelWidth, kLabelHeight);
  for (forms::Label* l : {&Label4, &Label1}) {
    // Transparent, so that the skin picture shows behind the text.
    l->BackStyle = 0;
    l->Font.Bold = true;
    l->Font.Size = kLabelFontSize;
    l->ForeColor = kLabelColor;
  }
  Timer1.Interval = 100;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
}

void frmDiscStatus::Form_Load() {
  Picture = forms::LoadPicture(skin_ + std::string(kStatusPicture));
  Width = kWidth;
  Height = kHeight;
  // The form is measured in twips and the region in pixels, hence the divisions.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kWidth / forms::TwipsPerPixel,
                            kHeight / forms::TwipsPerPixel);
  Timer1.Enabled = true;
}

void frmDiscStatus::Timer1_Timer() {
  // Switched off first, because Do_Events below lets timers run and another tick could enter here
  // again.
  Timer1.Enabled = false;
  // The shadow is the owner, and Windows keeps an owned window above its owner, so the shadow
  // cannot cover the status text even though it is shown later.
  Show(forms::vbModeless, &shadow_);
  forms::Do_Events();
  forms::Sleep(10);
  shadow_.Show();
}

void frmDiscStatus::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  drag_ = true;
  press_x_ = X;
  press_y_ = Y;
  // Wakes the shadow's follower timer, which hides the shadow for as long as Dragging() is true.
  shadow_.Timer2.Enabled = true;
}

void frmDiscStatus::Form_MouseMove(int, int, float X, float Y) {
  if (!drag_) return;
  // X and Y count from the window's own corner, so their distance from the press point is the step
  // still to make: pressed at 300 and now at 450, Left grows by 150. The press point stays as it
  // is because the window moves along under the mouse.
  Move(Left + static_cast<int>(X - press_x_), Top + static_cast<int>(Y - press_y_));
}

// Only the flag changes here; the next tick of the shadow's Timer2 sees it and brings the shadow
// back.
void frmDiscStatus::Form_MouseUp(int, int, float, float) { drag_ = false; }

frmDiscShadow::frmDiscShadow(std::string skin_folder) : forms::Form("frmDiscShadow"), skin_(std::move(skin_folder)) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  for (forms::Timer* t : {&Timer1, &Timer2}) {
    t->Interval = 10;
    t->Enabled = false;
  }
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Tick = [this] { Timer2_Timer(); };
}

void frmDiscShadow::Form_Load() {
  Picture = forms::LoadPicture(skin_ + std::string(kShadowPicture));
  Width = kWidth;
  Height = kHeight;
  // Screen pixels become twips before the form's width is taken off. At 15 twips per pixel, a
  // screen 1024 pixels wide has 15360 twips, and (15360 - 4725) / 2 puts Left at 5317.
  Left = (plat::get_system_metrics(plat::SM_CXSCREEN) * forms::TwipsPerPixel - kWidth) / 2;
  Top = (plat::get_system_metrics(plat::SM_CYSCREEN) * forms::TwipsPerPixel - kHeight) / 2;
  // Windows takes an alpha value only for a window that already has the layered style, so the
  // style comes first.
  common::Layered_Style_Set(hWnd());
  common::Layered_Alpha_Set(hWnd(), kAlpha);
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kWidth / forms::TwipsPerPixel,
                            kHeight / forms::TwipsPerPixel);
  Timer1.Enabled = true;
}

void frmDiscShadow::Timer1_Timer() {
  Timer1.Enabled = false;
  if (!status_) return;
  // The status window gets its place from the shadow here; Timer2_Timer uses the same offset in
  // reverse. A shadow at 5317 puts the status window at 5422, and 5422 leads back to 5317.
  status_->Move(Left + kStatusOffset, Top + kStatusOffset);
  status_->Load();
}

void frmDiscShadow::Timer2_Timer() {
  forms::Do_Events();
  // During a drag the timer stays on and each tick keeps the shadow hidden. The first tick after
  // the release switches the timer off and shows the shadow at the new place.
  if (status_ && status_->Dragging()) {
    Hide();
    return;
  }
  Timer2.Enabled = false;
  if (status_) Move(status_->Left - kStatusOffset, status_->Top - kStatusOffset);
  Show();
}

Cd_Info CD_Ini_Read(std::string_view own_dir) {
  Cd_Info cd;
  cd.Model = cd_read(own_dir, "CD", "MODEL");
  cd.ApplyModel = cd_read(own_dir, "CD", "APPLYMODEL");
  cd.LocCon = cd_read(own_dir, "CD", "LOCCON");
  cd.LocVer = cd_read(own_dir, "CD", "LOCVER");
  cd.CdVer = cd_read(own_dir, "CD", "CDVER");
  cd.HddPath = cd_read(own_dir, "HDD", "path");
  return cd;
}

// Each test can only refuse the disc. MODEL is searched for cmodel as a part of its text, case
// included, so one value may name several models.
bool Cd_Gate_Passes(const Cd_Info& cd, std::string_view cmodel, std::string_view filever) {
  // An empty model (the check program failed) fits no disc.
  if (cmodel.empty() || cd.Model.find(cmodel) == std::string::npos) return false;
  if (filever.empty() || filever == "0.0.0.0") return false;
  if (cd.LocCon.empty() || cd.LocCon == "0") return false;
  const auto range = plat::split(cd.LocVer, '-');
  if (range.size() != 2) return false;
  const std::string lo = plat::trim(range[0]), hi = plat::trim(range[1]);
  if (common::Version_Compare(filever, lo) < 0 || common::Version_Compare(filever, hi) > 0) return false;
  // The disc serves the installed major version only ("10.0" is not "1.5").
  const auto cd_major = major_of(cd.CdVer), installed_major = major_of(filever);
  // A first part that is no number leaves its optional empty and refuses the disc as well; "2.4"
  // and "2.1" both give 2 and pass.
  return cd_major && installed_major && *cd_major == *installed_major;
}

std::string Hdd_Path_Expand(std::string_view tokens, const Disc_Folders& f) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t at = tokens.find("\\\\", start);
    parts.emplace_back(tokens.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 2;
  }
  const std::string first = plat::ascii_lower(plat::trim(parts[0]));
  std::string base;
  // ROOT alone adds no backslash, since Drive_Root already ends in one.
  if (first == "systemroot")
    base = f.Windows_Dir + "\\";
  else if (first == "system32root")
    base = f.System_Dir + "\\";
  else if (first == "programfiles")
    base = plat::environment_variable("programfiles").value_or("") + "\\";
  else if (first == "root")
    base = f.Drive_Root;
  else if (first == "system64root")
    base = f.System64_Dir + "\\";
  // A known word standing alone gives just its folder; an unknown one gives the empty text, which
  // write_disc_paths does not store.
  if (parts.size() == 1) return base;
  std::string rest;
  for (size_t i = 1; i < parts.size(); ++i) rest += (i > 1 ? "\\" : "") + parts[i];
  return base + rest + "\\";
}

namespace {

// Holds the state of one run. Only Own_Dir is known at construction; sequence() fills the other
// folders, and both windows stay null until show_status is first called.
class Disc_Run {
 public:
  explicit Disc_Run(std::string_view own_dir) { f_.Own_Dir = std::string(own_dir); }

  void Main();

 private:
  bool sequence();
  void show_status(const Status_Text& t);
  void Programs_Stop();
  bool Cab_Update_Apply();
  void File_Copy_Over(const std::string& from, const std::string& to);
  bool Folders_Copy_Out();
  bool Pool_Refresh();
  void write_disc_paths();
  void start_linkmaker();

  Disc_Folders f_;
  Cd_Info cd_;
  std::unique_ptr<frmDiscShadow> shadow_;
  // Declared after shadow_ and therefore destroyed before it, because the status window holds a
  // reference to the shadow.
  std::unique_ptr<frmDiscStatus> status_;
};

// The first call builds both windows and needs Autodir and cd_ filled; later calls only change the
// step text.
void Disc_Run::show_status(const Status_Text& t) {
  if (!status_) {
    // The pictures come from the installation's skin folder for the user's language.
    const std::string skin = f_.Autodir + "\\html\\img\\" + (korean_user() ? "kor" : "eng") + "\\";
    shadow_ = std::make_unique<frmDiscShadow>(skin);
    status_ = std::make_unique<frmDiscStatus>(*shadow_, skin);
    // The status window takes the shadow in its constructor, so the way back can be set only once
    // both exist.
    shadow_->Attach(*status_);
    status_->Label4.Caption = text_of(kVersionLabel) + cd_.CdVer;
    status_->Load();
  }
  status_->Label1.Caption = text_of(t);
  plat::log_event("discrun", {{"action", "status"}, {"text", text_of(t)}});
}

void Disc_Run::Programs_Stop() {
  common::Process_Kill("traywatch.exe");
  forms::Do_Events();
  common::Process_Kill("hwscan.exe");
  forms::Do_Events();
  // Leaves as soon as hwscan.exe is gone, or after 10000 / 10 = 1000 rounds. The kill that follows
  // is a second try for a process that outlasted the wait.
  for (int waited = 0; common::Process_Run_Check("hwscan.exe") && waited < kHwscanEndWaitMs; waited += 10) pause(10);
  common::Process_Kill("hwscan.exe");
  forms::Do_Events();
  common::Process_Kill("batchsetup.exe");
  forms::Do_Events();
  Window_Close_ByTitle(kTrayWindowTitle);
  forms::Do_Events();
  for (const auto name : {"TessalyMainCenter.exe", "updcenter.exe", "tessaly.exe", "autopatch.exe"}) {
    common::Process_Kill(name);
    forms::Do_Events();
  }
}

// Reports nothing to the caller. The old target loses its read-only mark so that it can be
// deleted, and the copy loses the one it takes over from a file on a CD.
void Disc_Run::File_Copy_Over(const std::string& from, const std::string& to) {
  if (!plat::file_exists(from)) return;
  if (plat::file_exists(to)) {
    plat::set_attributes(to, plat::kAttrNormal);
    plat::delete_file(to);
  }
  if (plat::copy_file(from, to, false)) plat::set_attributes(to, plat::kAttrNormal);
}

bool Disc_Run::Folders_Copy_Out() {
  // Every expanded file is placed in one step: the installation is either wholly the old
  // one or wholly the disc's.
  std::vector<Place_Item> items;
  for (const auto& e : plat::find_files(plat::win_join(f_.Work_Dir, "*.*"))) {
    if (!e.is_dir) continue;
    const std::string name = plat::ascii_upper(e.name);
    std::string target;
    if (name == "DATA")
      target = f_.Autodir;
    else if (name == "SYSTEM")
      target = f_.System_Dir;
    else if (name == "SYSTEM64")
      target = f_.System64_Dir;  // none on a 32-bit Windows: skipped
    else if (engine::Plain_Name_Ok(e.name))
      target = plat::win_join(f_.Drive_Root, e.name);
    else
      return false;
    if (target.empty()) continue;
    // The items are only gathered here and handed over in a single call after the loop, so a
    // refused folder name returns before that call.
    auto below = Folder_Place_Items(plat::win_join(f_.Work_Dir, e.name), target);
    items.insert(items.end(), below.begin(), below.end());
    pause(100);
  }
  return Files_Place_All(items);
}

bool Disc_Run::Cab_Update_Apply() {
  show_status(kAnalyzing);
  pause(500);
  // Leftovers of an earlier run would be placed together with the disc's files, so a work folder
  // that cannot be emptied ends the update.
  if (plat::dir_exists(f_.Work_Dir) && !plat::remove_tree(f_.Work_Dir)) return false;
  if (!plat::make_dirs(f_.Work_Dir)) return false;
  const std::string cab = plat::win_join(f_.Own_Dir, kCabName);
  if (!plat::file_exists(cab)) {
    plat::log_event("discrun", {{"action", "no_cab"}, {"file", cab}});
    return false;
  }
  File_Copy_Over(cab, plat::win_join(f_.Work_Dir, kCabName));
  pause(10);
  show_status(kUpdating);
  pause(500);
  // The expander is called by its full path, while the cabinet goes by its bare name because the
  // process starts in Work_Dir. A cabinet copy that failed above shows up here as a failed
  // expansion.
  const bool expanded = run_and_wait(quoted_path(plat::win_join(f_.System_Dir, kExpanderName)) + " " +
                                         std::string(kCabName) + " *.*",
                                     f_.Work_Dir, kExpandWaitMs);
  pause(100);
  // The cabinet itself is no folder to copy out; without DATA the disc holds no
  // program.
  plat::delete_file(plat::win_join(f_.Work_Dir, kCabName));
  if (!expanded || !plat::dir_exists(plat::win_join(f_.Work_Dir, "DATA"))) {
    plat::log_event("discrun", {{"action", "expand_failed"}, {"file", cab}});
    plat::remove_tree(f_.Work_Dir);
    return false;
  }
  // Expanding may take up to five minutes, in which a stopped program can have been started again
  // and would hold its files open.
  if (any_checked_program_runs()) Programs_Stop();
  const bool copied = Folders_Copy_Out();
  forms::Sleep(500);
  plat::remove_tree(f_.Work_Dir);
  return copied;
}

bool Disc_Run::Pool_Refresh() {
  // Windows does not overwrite a read-only file, so the five pool files of both languages, ten in
  // all, are made writable before the copy.
  for (const char* lang : {"eng", "kor"})
    for (const auto file : kPoolFiles)
      plat::set_attributes(f_.Autodir + "\\html\\pool\\" + lang + "\\" + std::string(file), plat::kAttrNormal);
  const std::string pool = plat::win_join(f_.Own_Dir, "pool");
  // A disc without a pool folder has nothing to replace and counts as success.
  const bool ok = !plat::dir_exists(pool) || plat::copy_folder_over(pool, f_.Autodir + "\\html\\pool");
  pause(100);
  return ok;
}

void Disc_Run::write_disc_paths() {
  const std::string disc_root = f_.Own_Dir.size() >= kSetupFolderLen
                                    ? f_.Own_Dir.substr(0, f_.Own_Dir.size() - kSetupFolderLen)
                                    : "";
  const std::string last_src = plat::ascii_upper(plat::trim(common::Center_Ini_Read("autoplay", "src_path")));
  // Without an earlier run there is no earlier disc root to move.
  if (last_src.size() >= kSetupFolderLen + 1 && !disc_root.empty()) {
    const std::string last_root = last_src.substr(0, last_src.size() - (kSetupFolderLen + 1));
    if (plat::ascii_upper(plat::trim(common::Center_Ini_Read("autoplay", "fullsetupdir"))) == last_root)
      common::Center_Ini_Write("autoplay", "fullsetupdir", disc_root);
  }
  forms::Do_Events();
  if (!disc_root.empty()) common::Center_Ini_Write("autoplay", "setupdir", disc_root);
  forms::Do_Events();
  // Written after the old value was read above, since that value is what identifies the earlier
  // disc root.
  common::Center_Ini_Write("autoplay", "src_path", f_.Own_Dir + "\\");
  forms::Do_Events();
  // Fills the hard-disk path only where none is set, so an existing choice is kept.
  if (common::Center_Ini_Read("hdd", "path").empty() && !cd_.HddPath.empty()) {
    if (const std::string path = Hdd_Path_Expand(cd_.HddPath, f_); !path.empty())
      common::Center_Ini_Write("hdd", "path", path);
  }
  forms::Do_Events();
}

bool Disc_Run::sequence() {
  common::Sys_Facts facts;
  common::Win_Folders_Load(facts);
  f_.Windows_Dir = facts.Windows_Dir;
  f_.System_Dir = facts.System_Dir;
  if (common::Os_Short_Code(facts).find("64") != std::string::npos) {
    // Our programs see the 64-bit system folder through its Sysnative name.
    f_.System64_Dir = plat::win_join(f_.Windows_Dir, "Sysnative");
    f_.System_Dir = common::Wow64_Dir_Get();
  }
  f_.Drive_Root = f_.Windows_Dir.substr(0, 3);

  // The exit code is not looked at; the gate judges by the settings, which are read after this
  // program has ended.
  run_and_wait(quoted_path(plat::win_join(f_.Own_Dir, kCheckName)), "", kCheckWaitMs);
  pause(10);

  const std::string cmodel = plat::trim(common::Center_Ini_Read("userinfo", "cmodel"));
  const std::string filever = plat::trim(common::Center_Ini_Read("userinfo", "filever"));
  cd_ = CD_Ini_Read(f_.Own_Dir);
  if (!Cd_Gate_Passes(cd_, cmodel, filever)) {
    plat::log_event("discrun", {{"action", "gate_failed"}, {"cmodel", cmodel}, {"filever", filever}});
    return false;
  }
  f_.Autodir = plat::trim(common::Center_Ini_Read("autoplay", "autodir"));
  // Later paths add "\html\..." to Autodir by hand, so a closing backslash would appear twice.
  if (!f_.Autodir.empty() && f_.Autodir.back() == '\\') f_.Autodir.pop_back();
  if (f_.Autodir.empty() || !plat::dir_exists(f_.Autodir)) return false;
  f_.Work_Dir = plat::win_join(f_.Autodir, kWorkFolderName);

  show_status(kPleaseWait);
  shadow_->Load();
  pause(1000);
  Programs_Stop();
  pause(500);
  // A second round for programs that survived the first or came back during the pause.
  if (any_checked_program_runs()) Programs_Stop();
  if (!Cab_Update_Apply()) return false;
  if (!Pool_Refresh()) return false;
  forms::Do_Events();
  show_status(kCompleting);
  pause(500);

  // Every file is in place: only now does the installation carry the disc's
  // version.
  common::Center_Ini_Write("userinfo", "filever", cd_.CdVer);
  forms::Do_Events();
  common::Center_Ini_Write("userinfo", "applymodel", cd_.ApplyModel);
  forms::Do_Events();
  write_disc_paths();
  const std::string guid = common::Center_Ini_Read("userinfo", "guid");
  // The guid becomes part of a registry path, so only a plain name is used. The result of the
  // write is not checked and does not change the run's outcome.
  if (engine::Plain_Name_Ok(guid))
    common::Reg_Sz_Write(plat::HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\" + guid, "DisplayVersion",
                         cd_.CdVer);
  return true;
}

void Disc_Run::start_linkmaker() {
  // Read afresh instead of from f_, because sequence() may have stopped before it filled Autodir.
  std::string autodir = plat::trim(common::Center_Ini_Read("autoplay", "autodir"));
  const std::string linkmaker = plat::trim(common::Center_Ini_Read("autoplay", "linkmaker"));
  if (autodir.empty() || !engine::Plain_Name_Ok(linkmaker)) {
    plat::log_event("discrun", {{"action", "no_linkmaker"}, {"name", linkmaker}});
    return;
  }
  plat::start_process(quoted_path(plat::win_join(autodir, linkmaker)), plat::kShowHide);
}

void Disc_Run::Main() {
  // The result only changes the log entry; the steps after it run either way, and the windows are
  // still null when the gate refused the disc.
  const bool done = sequence();
  plat::log_event("discrun", {{"action", done ? "done" : "stopped"}});
  start_linkmaker();
  if (status_) status_->Unload();
  if (shadow_) shadow_->Unload();
}

}  // namespace

void Discrun_Main(std::string_view own_dir) {
  Disc_Run run(own_dir);
  run.Main();
}

}  // namespace setuptools
