#pragma once
// The forms toolkit: forms with controls placed in twips, their events, the message loop
// with its timers on the clock service, message boxes, the tray icon, and End.
//
// A form is a class; each control is a member; each event is a method. Controls' events are
// wired in the constructor; the form's own events are overrides:
//
//   class frmWait : public forms::Form {
//    public:
//     frmWait() : Form("frmWait") {
//       Caption = "Please wait";
//       Width = 5355; Height = 1275;
//       lbl_Msg.Move(120, 240, 5100, 360);
//       Timer1.Interval = 100;
//       Timer1.Tick = [this] { Timer1_Timer(); };
//       cmd_Cancel.Click = [this] { cmd_Cancel_Click(); };
//     }
//     forms::Label lbl_Msg{this, "lbl_Msg"};
//     forms::Timer Timer1{this, "Timer1"};
//     forms::CommandButton cmd_Cancel{this, "cmd_Cancel"};
//     forms::ControlArray<forms::CheckBox> Check1{this, "Check1"};   // Check1(0) at design
//
//    protected:
//     void Form_Load() override { Timer1.Enabled = true; }
//     void Form_KeyUp(int& KeyCode, int Shift) override {
//       if (KeyCode == forms::vbKeyF4 && Shift == forms::vbAltMask) forms::End();
//     }
//    private:
//     void Timer1_Timer() { Timer1.Enabled = false; lbl_Msg.Caption = "Done"; }
//     void cmd_Cancel_Click() {
//       if (forms::MsgBox("Stop?", forms::vbYesNo + forms::vbQuestion) == forms::vbYes) Unload();
//     }
//   };
//
// A program's main: `return forms::Program_Main([&] { ... frm.Show(); });`. Waits are written
// `while (...) { forms::Sleep(10); forms::Do_Events(); }`. Tests hold a forms::VirtualSession
// (forms/testing.h) and drive the forms with forms::advance(ms), the controls' click(),
// mouse_down(), key_up() ..., forms::dialogs() answers and forms::tray().send().

#include "forms/backend.h"
#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/form.h"
#include "forms/loop.h"
#include "forms/picture.h"
#include "forms/tray.h"
