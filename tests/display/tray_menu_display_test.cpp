// The tray icon's menu as the display shows it: its two lines are separators, not rows
// without a caption, in both menus of the held state.

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include "common/App_Path.h"
#include "common/user_Msg.h"
#include "forms/qt/display.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "temp_machine.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/user_Msg.h"

namespace {

TEST(TrayMenuDisplay, TheLinesAreSeparators) {
  // The rows are read from a real popup window, so a machine without a display skips the test
  // instead of failing it.
  if (!forms::qt::start_display(forms::qt::Display_Mode::Display))
    GTEST_SKIP() << "no display for real windows: " << forms::qt::display_refusal();
  ncutest::TempMachine m(ncutest::kKoreanNotebook);
  const std::string prog = "C:\\Program Files\\Norvik\\update";
  common::App_Path_Set(prog);
  plat::make_dirs(prog);
  // The captions compared below are read with Lang_Msg_Get, so the message file has to be in the
  // application folder before the menu texts are set.
  ASSERT_TRUE(plat::write_file(prog + "\\msg_lang.xml",
                               plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml").value_or("")));
  traycenter::Tray_Program p;
  p.Main_Form.Load();
  p.Main_Form.Timer_FStart.Enabled = false;
  traycenter::Tray_Menu_Text_Set(p.Main_Form);
  const auto shown = [&](const char* held) {
    // The held state is set before the click because it decides which menu comes up: six rows for
    // "", four for "downloading".
    p.st.Held_State = held;
    QStringList rows;
    // The reader is registered before the click that opens the menu, and it closes the popup once
    // the rows are copied.
    forms::qt::when_shown(QApplication::activePopupWidget, [&](QWidget* w) {
      for (QAction* a : qobject_cast<QMenu*>(w)->actions())
        rows << (a->isSeparator() ? QStringLiteral("-") : a->text().isEmpty() ? QStringLiteral("(blank)") : a->text());
      w->close();
    });
    forms::tray().send(forms::WM_RBUTTONUP);
    return rows;
  };
  p.Icon_Add();
  const QString info = QString::fromStdString(common::Lang_Msg_Get("info_msg1"));
  EXPECT_EQ(shown(""), QStringList({info, "-", QString::fromStdString(common::Lang_Msg_Get("menu_tessalyrun")),
                                    QString::fromStdString(common::Lang_Msg_Get("menu_opt")), "-",
                                    QString::fromStdString(common::Lang_Msg_Get("menu_exit"))}));
  const QStringList downloading = shown("downloading");
  // An assertion, not an expectation: the next line indexes row 1 and needs it to exist.
  ASSERT_EQ(downloading.size(), 4);
  EXPECT_EQ(downloading[1], "-");
  p.Icon_Remove();
  common::App_Path_Set("");
}

}  // namespace
