#include "common/frmwait.h"

#include <cctype>

#include "common/App_Path.h"
#include "common/System.h"
#include "common/hwinstall.h"
#include "common/modOS_Info.h"
#include "common/modReboot.h"
#include "common/vbXML.h"
#include "forms/dialogs.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace common {

namespace {

// An element name, so that a term never carries query syntax.
bool is_element_name(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s.front())) || s.front() == '_')) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

// The dialog's own background, made with the form: a light panel with a dark blue frame
// and a blue mark at the left, where the label's text does not reach.
forms::Picture design_picture(int width, int height) {
  constexpr forms::Color kPanel = forms::RGB(246, 247, 250);
  constexpr forms::Color kFrame = forms::RGB(0, 5, 112);
  constexpr forms::Color kMark = forms::RGB(49, 106, 197);
  constexpr int kFrameWidth = 2;
  constexpr int kMarkLeft = 16, kMarkSize = 24;
  std::vector<forms::Color> pixels(static_cast<size_t>(width) * height, kPanel);
  const int mark_top = (height - kMarkSize) / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      forms::Color& c = pixels[static_cast<size_t>(y) * width + x];
      if (x < kFrameWidth || y < kFrameWidth || x >= width - kFrameWidth || y >= height - kFrameWidth) {
        c = kFrame;
      } else if (x >= kMarkLeft && x < kMarkLeft + kMarkSize && y >= mark_top && y < mark_top + kMarkSize) {
        c = kMark;
      }
    }
  }
  return forms::Picture::from_pixels(width, height, std::move(pixels));
}

}  // namespace

frmwait::frmwait() : Form("frmwait") {
  BorderStyle = forms::vbBSNone;
  ControlBox = false;
  ShowInTaskbar = false;
  Width = 5355;
  Height = 1275;
  Picture = design_picture(Width / forms::TwipsPerPixel, Height / forms::TwipsPerPixel);
  msg.Move(780, 300, 4350, 675);
  hw_id.Visible.set_raw(false);
  s_path.Visible.set_raw(false);
  msg.BackStyle = 0;
  msg.Font.Bold = true;
  msg.Font.Size = 9.75;
  msg.Font.Charset = 129;
  Timer2.Interval = 100;
  Timer2.Enabled.set_raw(false);
  Timer2.Tick = [this] { Timer2_Timer(); };
}

std::string frmwait::get_xmlfile(std::string_view term, std::string_view number) {
  if (!is_element_name(term)) return {};
  std::string query = "//" + plat::ascii_upper(term);
  if (!number.empty()) query += "[@NO=" + plat::xpath_literal(number) + "]";
  vbXML reader;
  reader.OpenXML(plat::win_join(App_Path(), "brow_string.xml"), 0);
  return reader.ReadNode(query);
}

void frmwait::Form_Load() { msg.Caption = get_xmlfile("MSG", "9"); }

void frmwait::Form_Activate() { Timer2.Enabled = true; }

void frmwait::Timer2_Timer() {
  Timer2.Enabled = false;
  setup_xp(hw_id.Text, s_path.Text);
  Unload();
}

void frmwait::setup_xp(const std::string& hardware_id, const std::string& driver_folder) {
  const std::string question = get_xmlfile("MSG", "8");
  const std::string fail_caption = get_xmlfile("TITLE", "");
  if (plat::ascii_upper(hardware_id) == "NOT FOUND") {
    Unload();
    return;
  }
  if (!Loaded()) Load();  // the window handle is the library's owner window
  int32_t restart = 0;
  const int32_t installed = UpdateDrv4PNPDevices(hWnd(), hardware_id, "none", driver_folder, 1, 0, restart);
  if (installed != 0) {
    // Asked whether or not the library set its restart flag.
    const int answer = forms::MsgBox(question, forms::vbOKCancel + forms::vbQuestion, get_xmlfile("MSGTITLE", "0"));
    Unload();
    if (answer != forms::vbOK) return;
    // The user confirmed the restart: it happens on every Windows the programs run on
    // (64-bit XP and LH included), not only on the versions the dialog first knew.
    if (Os_Code.empty()) {
      Sys_Facts f;
      Os_Code = Os_Short_Code(f);
    }
    System_Reboot(Os_Code);
    return;
  }
  forms::MsgBox(get_xmlfile("MSG", "0"), forms::vbOKOnly, fail_caption);
  Unload();
}

}  // namespace common
