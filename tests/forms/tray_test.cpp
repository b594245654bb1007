// Tray icons: the record the shell keeps, the 64-byte tip field, the callback messages.

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "forms/testing.h"
#include "platform/ansi.h"
#include "platform/events.h"
#include "temp_machine.h"

namespace {

using namespace forms;

// Checks tray icons from both sides: the program's calls to Shell_NotifyIcon and the shell's view
// in tray(). The picture box lends its window as the sink, and its record asks for WM_MOUSEMOVE as
// the callback message. What happens on the icon thus arrives as a MouseMove whose X carries the
// message number in twips, and dividing by TwipsPerPixel gives the number back. A record is found
// by its window and id together, so the form has to be loaded before one is added.
class Main : public Form {
 public:
  Main() : Form("frmMain") {
    picTemp.MouseMove = [this](int, int, float X, float) { messages.push_back(static_cast<int>(X) / TwipsPerPixel); };
  }
  PictureBox picTemp{this, "picTemp"};
  std::vector<int> messages;
};

NOTIFYICONDATA record_of(const Main& f, std::string tip) {
  NOTIFYICONDATA d;
  d.hWnd = f.picTemp.hWnd();
  d.uID = 1;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = WM_MOUSEMOVE;
  d.hIcon = 77;
  d.szTip = std::move(tip);
  return d;
}

TEST(Tray, AddModifyDeleteKeepTheRecordAndLogEachChange) {
  ncutest::TempMachine m;
  VirtualSession s;
  Main f;
  f.Load();
  // The NUL is added as a single char because a string literal would end there; this way the bytes
  // behind it really reach the call.
  const NOTIFYICONDATA d = record_of(f, std::string("Norvik Update Center") + '\0' + "left over");
  EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, d));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, d)) << "one icon per window and id";
  auto icon = tray().find(f.picTemp.hWnd(), 1);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->tip, "Norvik Update Center") << "the shell reads up to the NUL";
  EXPECT_EQ(icon->callback_message, WM_MOUSEMOVE);
  EXPECT_EQ(icon->icon, 77);
  // The 32-bit layout: six fields of 4 bytes make 24, and the 64-byte tip brings it to 88.
  EXPECT_EQ(icon->cb_size, 88);

  NOTIFYICONDATA tip_only;
  tip_only.hWnd = d.hWnd;
  tip_only.uID = 1;
  tip_only.uFlags = NIF_TIP;
  tip_only.szTip = "Downloading 40%";
  EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, tip_only));
  icon = tray().find(f.picTemp.hWnd(), 1);
  EXPECT_EQ(icon->tip, "Downloading 40%");
  EXPECT_EQ(icon->icon, 77) << "fields without their flag stay";

  tip_only.uID = 2;
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, tip_only));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, tip_only));
  tip_only.uID = 1;
  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, tip_only));
  EXPECT_TRUE(tray().icons().empty());

  // Three entries for six calls after the first add and its refused repeat would be too many to
  // expect otherwise: refused calls leave no event, and a delete carries an empty tip.
  std::vector<std::string> actions;
  for (const auto& e : plat::read_events())
    if (plat::event_field(e, "kind") == "tray")
      actions.push_back(plat::event_field(e, "action") + ":" + plat::event_field(e, "tip"));
  EXPECT_EQ(actions, (std::vector<std::string>{"add:Norvik Update Center", "modify:Downloading 40%", "delete:"}));
}

TEST(Tray, TipFieldHoldsSixtyThreeAnsiBytes) {
  struct Case {
    const char* facts;
    std::string tip;
    std::string kept;
  };
  const std::string a63(63, 'a');
  const std::string ko31 = [] {
    std::string s;
    for (int i = 0; i < 31; ++i) s += "한";
    return s;
  }();
  // The field's 64th byte is kept for the NUL. With the "a" in front, 1 + 62 bytes fill the other
  // 63 exactly, and the next character is dropped whole, not split.
  const std::vector<Case> cases = {
      {ncutest::kEnglishDesktop, a63 + "bcd", a63},
      {ncutest::kEnglishDesktop, "short", "short"},
      // 31 Korean characters are 62 bytes; a 32nd would end inside the field's last byte.
      {ncutest::kKoreanNotebook, ko31 + "한", ko31},
      {ncutest::kKoreanNotebook, "a" + ko31 + "한", "a" + ko31},
      {ncutest::kKoreanNotebook, "업데이트 센터", "업데이트 센터"},
  };
  // Each case needs its own machine, because the ANSI code page that sets the byte length of a
  // character comes from its facts.
  for (const Case& c : cases) {
    ncutest::TempMachine m(c.facts);
    EXPECT_EQ(tray_tip_bytes(c.tip), plat::to_ansi(c.kept)) << c.tip;
    EXPECT_LE(tray_tip_bytes(c.tip).size(), 63u);
  }
}

TEST(Tray, CallbackMessagesArriveAsMouseMovesOfTheSink) {
  ncutest::TempMachine m;
  VirtualSession s;
  Main f;
  f.Load();
  EXPECT_FALSE(tray().send(WM_LBUTTONUP)) << "no icon yet";
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, record_of(f, "tip")));
  for (int msg : {WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP}) EXPECT_TRUE(tray().send(msg));
  EXPECT_EQ(f.messages, (std::vector<int>{512, 514, 515, 517}));
  EXPECT_FALSE(tray().send(f.picTemp.hWnd(), 9, WM_LBUTTONUP));
}

TEST(Tray, EndOfProgramDropsItsIcons) {
  ncutest::TempMachine m;
  VirtualSession s;
  Main f;
  EXPECT_EQ(Program_Main([&] {
              f.Load();
              Shell_NotifyIcon(NIM_ADD, record_of(f, "tip"));
              End(0);
            }),
            0);
  EXPECT_TRUE(tray().icons().empty());
}

}  // namespace
