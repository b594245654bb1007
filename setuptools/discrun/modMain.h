#pragma once
// discrun: refreshes an installed system from the product disc. It lies in the
// disc's five-letter setup folder beside cdver.ini, data3.cab, check.exe and
// pool\; when the disc fits the installation it stops the system's programs,
// expands data3.cab into a private work folder, copies the expanded folders
// over the installation and the Windows folders, replaces the catalogue pools
// and records the disc's version and paths. Whatever happens, it ends by
// starting linkmaker, which repairs the entry points.

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/controls.h"
#include "forms/form.h"

namespace setuptools {

constexpr std::string_view kCdIniName = "cdver.ini";
constexpr std::string_view kCabName = "data3.cab";
constexpr std::string_view kCheckName = "check.exe";
constexpr std::string_view kExpanderName = "extrac32.exe";
constexpr std::string_view kWorkFolderName = "pellamdiscrun";
constexpr std::string_view kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr size_t kSetupFolderLen = 5;  // "setup": the own folder below the disc root

// Named bounds on the children discrun waits for; a child still running at its
// bound is ended and counts as failed.
constexpr int kCheckWaitMs = 120000;
constexpr int kExpandWaitMs = 300000;
constexpr int kHwscanEndWaitMs = 10000;
constexpr int kChildPollMs = 10;

// The values of cdver.ini that the run uses, each trimmed.
struct Cd_Info {
  std::string Model, ApplyModel, LocCon, LocVer, CdVer, HddPath;
};

// The folders of one run (computed once).
struct Disc_Folders {
  std::string Windows_Dir;   // C:\WINDOWS
  std::string System_Dir;    // the system folder our programs use (SysWOW64 on 64-bit)
  std::string System64_Dir;  // the real 64-bit system folder; empty on a 32-bit Windows
  std::string Drive_Root;    // C:\ .
  std::string Own_Dir;       // the disc's setup folder, without "\"
  std::string Autodir;       // [autoplay] autodir, trimmed, one trailing "\" removed
  std::string Work_Dir;      // the private work folder
};

Cd_Info CD_Ini_Read(std::string_view own_dir);

// The gate: true when this disc may update the installation. cmodel and filever
// are the settings' values (trimmed).
bool Cd_Gate_Passes(const Cd_Info& cd, std::string_view cmodel, std::string_view filever);

// The hard-disk setup path of a [HDD] path token text
// ("PROGRAMFILES\\Vendor\\Setups"); empty when it gives nothing.
std::string Hdd_Path_Expand(std::string_view tokens, const Disc_Folders& f);

// The skin pictures of the two windows, in <autodir>\html\img\<kor|eng>\.
constexpr std::string_view kStatusPicture = "cd_main.bmp";
constexpr std::string_view kShadowPicture = "cd_back.bmp";
// The status window sits this far right of and below the shadow's corner (twips).
constexpr int kStatusOffset = 105;

class frmDiscShadow;

// The status window: the version and the step in progress. Its load shows it over the
// shadow once its timer runs; a drag with the mouse moves it and the shadow follows.
class frmDiscStatus : public forms::Form {
 public:
  frmDiscStatus(frmDiscShadow& shadow, std::string skin_folder);
  static constexpr int kWidth = 4545, kHeight = 1410;
  forms::Label Label4{this, "Label4"};  // version
  forms::Label Label1{this, "Label1"};  // status text
  forms::Timer Timer1{this, "Timer1"};
  bool Dragging() const { return drag_; }

 protected:
  void Form_Load() override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

 private:
  void Timer1_Timer();
  frmDiscShadow& shadow_;
  std::string skin_;
  bool drag_ = false;
  float press_x_ = 0, press_y_ = 0;
};

// The translucent shadow centred on the screen behind the status window.
class frmDiscShadow : public forms::Form {
 public:
  explicit frmDiscShadow(std::string skin_folder);
  static constexpr int kWidth = 4725, kHeight = 1620;
  static constexpr uint8_t kAlpha = 180;
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};  // follows the status window after a drag
  void Attach(frmDiscStatus& status) { status_ = &status; }

 protected:
  void Form_Load() override;

 private:
  void Timer1_Timer();
  void Timer2_Timer();
  std::string skin_;
  frmDiscStatus* status_ = nullptr;
};

// The whole program; own_dir is the folder of discrun.exe.
void Discrun_Main(std::string_view own_dir);

}  // namespace setuptools
