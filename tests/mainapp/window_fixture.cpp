/*
 * Builds a machine on which the main window can load: settings and the text table first, then the
 * program's values, then one small picture for each listed skin name.
 */
#include "window_fixture.h"

#include "forms/loop.h"
#include "forms/picture.h"

namespace windowtest {

std::string Bitmap(int w, int h, forms::Color c) {
  return forms::encode_bmp(w, h, std::vector<forms::Color>(static_cast<size_t>(w * h), c));
}

Window_Machine::Window_Machine(const char* facts) : m(facts) {
  common::Center_Ini_Write("autoplay", "inst_path", kInst);
  common::Center_Ini_Write("autoplay", "autodir", kInst);
  m.write(kInst + "msg_lang.xml", kMsgLang);
  common::App_Path_Set(kProg);
  p.Auto_Dir = kInst;
  p.Inst_Path = kInst;
  p.Inst_Html = kInst + "html\\";
  p.Lang_Folder = "eng";
  p.Start_Switch = "start";
  for (const char* f : {"netuse.bmp", "netdiscon.bmp", "netunuse.bmp", "L1.bmp", "L2_o.bmp", "l2_1.bmp", "l2_1_O.bmp",
                        "M_5.bmp", "l2_b1.bmp", "l2_b2.bmp", "cap_close_o.bmp"})
    Skin(f);
}

// The application path belongs to the process, not to this object, so without this reset it would
// carry over into the next test.
Window_Machine::~Window_Machine() { common::App_Path_Set(""); }

void Window_Machine::Skin(std::string_view file, std::string_view lang) const {
  m.write(kInst + "image\\" + std::string(lang) + "\\" + std::string(file), Bitmap(4, 4));
}

void Window_Machine::Load_And_Show() {
  main.Load();
  // Moves the virtual clock, so no real time is spent waiting.
  forms::advance(mainapp::kFirstShowMs);
}

}  // namespace windowtest
