/*
 * Binds the shared checklist window to the install step: ticks are read and written by item id
 * through the engine's setup selection, no tick is kept in this class, and starting the run opens
 * the install window through Updating_Window_Open.
 */
#include "traycenter/frmUpdate_Detail.h"

#include "engine/filedown.h"
#include "engine/install_order.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/Updating_Window.h"

namespace traycenter {

frmUpdate_Detail::frmUpdate_Detail(Tray_Program& p)
    : Check_List_Window(p, "frmUpdate_Detail", "Tessaly Autopatch Center - Update",
                        {"frmupdate_detail", "tp1_b_installl", {"check_all5", "check_all6"}}) {}

void frmUpdate_Detail::select_save(std::string_view id, std::string_view value) {
  engine::Setup_Select_Save(p_.e, id, value);
}

std::string frmUpdate_Detail::select_get(std::string_view id) { return engine::Setup_Select_Get(p_.e, id); }

void frmUpdate_Detail::start_run() { Updating_Window_Open(p_); }

}  // namespace traycenter
