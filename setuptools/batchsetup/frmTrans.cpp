/*
 * Keeps a translucent backdrop aligned with whichever install window is named in the shared
 * Trans_Owner_Name. The install window starts Timer2 when a drag begins; the ticks then watch the
 * shared drag flag and bring the backdrop back after the button is released.
 */
#include "setuptools/batchsetup/frmTrans.h"

#include "common/trans.h"
#include "forms/loop.h"
#include "platform/text.h"
#include "setuptools/batchsetup/modMain.h"

namespace setuptools {

namespace {
constexpr std::string_view kOwnerInstall = "frmupdating";
constexpr std::string_view kOwnerWeb = "frmupdatingweb";
}  // namespace

bool Trans_Owner_Known(std::string_view owner_name) {
  return plat::iequals(owner_name, kOwnerInstall) || plat::iequals(owner_name, kOwnerWeb);
}

frmTrans::frmTrans(Batch_Program& p) : Form("frmTrans"), p_(p) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Timer1.Interval = 10;
  Timer1.Enabled = false;
  Timer2.Interval = 10;
  Timer2.Enabled = false;
  Timer1.Tick = [this] { Timer1.Enabled = false; };
  Timer2.Tick = [this] { Timer2_Timer(); };
}

// The name must be set and the window loaded; otherwise Backdrop_Place gets nullptr and leaves the
// position alone.
forms::Form* frmTrans::Owner_Window() const {
  if (plat::iequals(p_.st.Trans_Owner_Name, kOwnerInstall) && p_.Updating.Loaded()) return &p_.Updating;
  if (plat::iequals(p_.st.Trans_Owner_Name, kOwnerWeb) && p_.Updating_Web.Loaded()) return &p_.Updating_Web;
  return nullptr;
}

void frmTrans::Form_Load() {
  // The owner name is read once here, so the install window has to set it before this form loads.
  if (Trans_Owner_Known(p_.st.Trans_Owner_Name)) {
    common::Layered_Style_Set(hWnd());
    common::Layered_Alpha_Set(hWnd(), kAlpha);
    Picture = forms::LoadPicture(p_.Skin_Folder() + "pd_back.bmp");
    Width = kWidth;
    Height = kHeight;
    common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  }
  Timer1.Enabled = true;
}

void frmTrans::Backdrop_Place() {
  if (forms::Form* owner = Owner_Window()) {
    Left = owner->Left - kLeftOffset;
    Top = owner->Top - kTopOffset;
  }
}

void frmTrans::Timer2_Timer() {
  forms::Do_Events();
  // The timer stays enabled during a drag, so each tick hides the window again. The first tick
  // after the flag is cleared stops the timer, moves the window and shows it.
  if (p_.st.Dialog_Drag_Flag) {
    Hide();
    return;
  }
  Timer2.Enabled = false;
  Backdrop_Place();
  Show();
}

}  // namespace setuptools
