#pragma once
// The main program's program-wide state: what the start sets once (folders, switch, language,
// message title) and the flags its windows share (CD present, CD busy, quit, drag). One
// object per process, held by main() and handed to every routine that needs it.

#include <string>

#include "common/modinternet.h"
#include "platform/xml.h"

namespace mainapp {

struct Main_Program {
  // Folders of the machine, without a trailing backslash (Win_Folders_Load).
  std::string Windows_Dir;
  std::string System_Dir;
  // <Windows folder>\norvikcenter.ini.
  std::string Settings_File;

  // The whole command line, blanks trimmed at both ends; compared without regard to case.
  std::string Start_Switch;

  // [autoplay] autodir with "\" appended when missing: base of image\, html\, help\,
  // driver.xml, brow_string.xml, loc_strings.xml, hwscan.exe, hwfind.ini and the pages.
  std::string Auto_Dir;
  // [autoplay] setupdir and fullsetupdir as stored.
  std::string Setup_Dir;
  std::string Full_Setup_Dir;
  // [autoplay] inst_path as stored, and it followed directly by "html\".
  std::string Inst_Path;
  std::string Inst_Html;
  // [center] url.
  std::string Center_Url;

  // The platform text of WinVer ("Windows XP", "Windows XP64", "Windows LH", ...).
  std::string Os_Name;
  // "kor" or "eng": picks image\<lang>\, html\pool\<lang>\, the help file and the section of
  // msg_lang.xml. "eng" until the start has settled it (a second start never does).
  std::string Lang_Folder = "eng";
  // //TITLE of brow_string.xml: the title of every numbered message box.
  std::string Msg_Title;
  // //MODEL of the program folder's driver.xml (Model_Read).
  std::string Model;

  // The shared text document: brow_string.xml of the auto-start folder, loaded once.
  plat::XmlDoc Msg_Doc;

  // The server names of [userinfo] ipname and sitename, and the last server test.
  common::Server_State Server;

  // True when the product CD is in the setup drive (Product_CD_Check).
  bool CD_Present = false;
  // While a CD event is handled: the network icon is not refreshed.
  bool CD_Busy = false;
  // The user chose to quit, or a close request came from outside: the exit clean-up then
  // ends lingering instances and restarts the tray watcher.
  bool Quit_Flag = false;
  // The main window is being dragged (the shadow window follows when it ends).
  bool Drag_Flag = false;
};

}  // namespace mainapp
