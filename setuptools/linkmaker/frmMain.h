#pragma once
// linkmaker's hidden window: two seconds after its start it puts a new copy of
// the updater in place (autopatch.new, tslautoup.new), writes the machine's Run
// entry and the two shortcuts, and starts the updater again with the command
// line it was given.

#include <string>
#include <string_view>

#include "forms/controls.h"
#include "forms/form.h"
#include "setuptools/shared/modUpdater.h"

namespace setuptools {

constexpr std::string_view kIconName = "new1.ico";

constexpr std::string_view kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view kRunValue = "Norvik Corvane Update";
constexpr std::string_view kRunCaller = "updcenter";
constexpr std::string_view kLinkName = "Norvik Corvane Update.lnk";
constexpr std::string_view kLinkFolder = "Norvik Corvane Update";
constexpr std::string_view kLinkArguments = "tessaly";
constexpr std::string_view kLinkDescription = "tslautoup.exe";

constexpr int kStartDelayMs = 2000;
// How long a pending swap waits for the updater that started us to end, and how
// often it looks.
constexpr int kUpdaterEndWaitMs = 30000;
constexpr int kUpdaterEndPollMs = 100;

// The Run entry's data: the updater's quoted path and the logon caller.
std::string Run_Entry_Text(std::string_view program_folder);

class frmMain : public forms::Form {
 public:
  // program_folder: linkmaker's own folder (without the trailing "\");
  // command_line: the trimmed text it was started with, passed on to the
  // updater.
  frmMain(std::string program_folder, std::string command_line);

  forms::Timer Timer1{this, "Timer1"};

  // The shortcuts on the desktop and in the programs menu; false when one
  // cannot be made.
  bool Create_SIcon();
  bool Create_DeskIcon();
  bool Create_ProgramIcon();

 protected:
  void Form_Load() override;

 private:
  void Timer1_Timer();
  // Steps of one pass; each false on a failure.
  bool swap_old_updater();
  bool swap_updater();
  bool finish_pass();
  void wait_for_updaters();
  bool start_program(std::string_view name);

  std::string path(std::string_view name) const;

  std::string folder_;
  std::string command_;
  bool started_ = false;  // the updater runs: a second pass does not start it again
};

}  // namespace setuptools
