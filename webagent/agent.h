#pragma once
// The web agent's state: one record of the component's globals, shared by its detection
// jobs, catalogue merges and scriptable classes, kept for the component's life. Texts start
// empty, flags false, numbers 0. A job runs on the page's thread, one at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/detect_lists.h"
#include "platform/xml.h"
#include "webagent/popup_state.h"

namespace webagent {

class Agent_Windows;

struct Agent {
  // Folders. win_dir has no trailing "\"; inst_dir and data_dir get one from Agent_Init and
  // Inst_Paths_Load; setup_dir and full_setup_dir only from Inst_Paths_Load; hdd_path ends
  // with "\" when it is not empty.
  std::string win_dir;
  std::string system_dir;
  std::string center_ini_path;
  std::string inst_dir;
  std::string data_dir;
  std::string setup_dir;
  std::string full_setup_dir;
  std::string hdd_path;
  std::string html_dir;

  // The message table brow_string.xml and its title.
  std::string msg_file_path;
  std::string title_text;

  // Languages: picture and page language ("kor" / "eng"), the user's four-character code
  // while a job runs, the pool folder, and [OS] lang in its three-letter form.
  std::string img_lang;
  std::string lang_code;
  std::string lang_folder;
  std::string os_lang;

  // Platform: WinVer's text ("Windows XP", "Windows XP64", "Windows LH"), tablet and Home
  // flags, service pack, edition texts and the OS short code.
  std::string os_name;
  bool tablet_flag = false;
  bool xp_home_flag = false;
  int16_t sp_major = 0;
  bool sp1_flag = false;
  std::string os_edition;
  std::string os_sp_text;
  std::string os_code;

  // Machine facts of the device list and the computer type ("d", "n", "t").
  std::string computer_type;
  std::string list_sysname;  // the model the pool lists are chosen by; "<type>**" after a miss
  std::string subsys_no;

  // The current job.
  int job_type = 0;
  bool online_flag = false;
  std::string catalogue_file;
  std::string list_file;

  // Result of the last pool lookup and of the catalogue merges.
  std::string setup_location;  // "HDD2", "HDD", "CD", "NETWORK" or ""
  bool setup_found = false;

  // Selector of the device-type test; the before-condition rules set it to "0".
  std::string device_type_text;

  // File name of the setup the agent started last.
  std::string setup_exe_name;

  // A member of the Run class is installing (from its first step to its return): a second
  // install that a page starts meanwhile is refused.
  bool install_under_way = false;

  // The popup protocol's request and flags, and the download window's run.
  Popup_State popup;
  Down_Window_State down;
  // The popup windows, made when first shown (Windows_Of).
  std::shared_ptr<Agent_Windows> windows;
  // The status jobs and the popups: whether the update site answered the last check, the
  // version window's request to end the main program, and the end of the current popup.
  bool site_online = false;
  bool end_main_program = false;
  bool popup_done = false;

  // The shared documents: the text table, and the list and catalogue of the current job.
  plat::XmlDoc text_doc;
  engine::List_Job job;
};

}  // namespace webagent
