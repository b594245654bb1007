/*
 * Ties the shared checklist to the download side: ticks are kept in the engine's download
 * selection, and the start passes [userinfo] opt, read at that moment, to the program's background
 * download.
 */
#include "traycenter/frmDown.h"

#include "common/get_userinfo.h"
#include "engine/filedown.h"
#include "engine/install_order.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

frmDown::frmDown(Tray_Program& p)
    : Check_List_Window(p, "frmDown", "Tessaly Autopatch Center - Download",
                        {"frmdown", "tp2_b_download", {"check_all3", "check_all4"}}) {}

void frmDown::select_save(std::string_view id, std::string_view value) { engine::Down_Select_Save(p_.e, id, value); }

std::string frmDown::select_get(std::string_view id) { return engine::Down_Select_Get(p_.e, id); }

void frmDown::start_run() { p_.Download(common::Center_Ini_Read("userinfo", "opt")); }

}  // namespace traycenter
