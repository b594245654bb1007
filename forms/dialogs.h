#pragma once
// The dialog service: message boxes, modal forms and popup menus. Headless, a message box is
// answered by the test (a queue of answers or a handler), else by the machine's answer file
// <machine>/answers.txt, else with its default button; every box and its answer is written to
// the machine's event log ("msgbox"). A form shown modally is offered to the test's handler
// or to the answer file, which may click one of its controls.
//
// answers.txt, one rule a line, the first rule that matches wins ('#' starts a comment):
//   <what> = <answer>
//   <what>:   *                any message box
//             <text>           a message box whose text or caption contains it (any case)
//             form:<name>      a form shown modally (name without regard to case)
//             menu:<name>      a popup menu
//             shown:<name>     a form of any kind once it is shown (its first showing in
//                              the process): the controls of the answer, separated by
//                              commas, are clicked in order from the next Do_Events on
//             tray             the program's tray icon once it is added (the first add in
//                              the process): the answer's mouse messages (515, 514 517...,
//                              separated by commas) reach the icon from the next Do_Events
//   <answer>: ok, cancel, abort, retry, ignore, yes or no for a message box;
//             the control to click for a form or menu ("img_Yes", "Check1(2)"), or "close";
//             for shown: a list of controls ("Option3, cmd_Ok")

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace forms {

class Form;
class Menu;

// Buttons, icons and default button of a message box (added together).
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
constexpr int vbDefaultButton1 = 0;
constexpr int vbDefaultButton2 = 256;
constexpr int vbDefaultButton3 = 512;
constexpr int vbSystemModal = 4096;
constexpr int vbMsgBoxSetForeground = 0x10000;
constexpr int vbMsgBoxTopMost = 0x40000;

// Answers.
constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

// The program's title, shown by message boxes without a caption (App.Title).
std::string& App_Title();

// MsgBox: the answer (vbOK ... vbNo).
int MsgBox(std::string_view prompt, int buttons = vbOKOnly, std::string_view title = "");
// The window-handle form (MessageBox): the same box; the owner changes nothing headless.
int MessageBox(plat::Hwnd owner, std::string_view text, std::string_view caption, int type);

struct MsgBoxRequest {
  std::string prompt;
  std::string title;
  int buttons = 0;
  int button_set() const { return buttons & 7; }
  int icon() const { return buttons & 0x70; }
  // The answer of the default button.
  int default_answer() const;
  // Whether the box offers that answer.
  bool offers(int answer) const;
};

// A box that was shown, with its answer (the record of this process, in order).
struct MsgBoxRecord {
  MsgBoxRequest request;
  int answer = 0;
  std::string by;  // "test", "file" or "default"
};

class Dialogs {
 public:
  // Test side: answers for the next boxes, in order (an answer the box does not offer is
  // refused with std::logic_error when the box comes).
  void answer(int a) { answers_.push_back(a); }
  // A handler asked before the queue: an answer, or nullopt to pass.
  std::function<std::optional<int>(const MsgBoxRequest&)> handler;
  // Called when a form is shown modally, after its Load and Activate; it may click its
  // controls. Without it the answer file is asked.
  std::function<void(Form&)> on_modal;
  // Called when a popup menu opens; it may click one of the menu's items.
  std::function<void(Form&, Menu&)> on_popup;
  // Called when the user drags a window by its caption; it may move the form and let time
  // pass (forms::advance) before the mouse is released by returning.
  std::function<void(Form&)> on_drag;

  const std::vector<MsgBoxRecord>& shown() const { return shown_; }
  void reset();

  // Toolkit side.
  int ask(const MsgBoxRequest& r);
  void modal_shown(Form& f);
  void popup(Form& f, Menu& m);
  void drag(Form& f);
  // A form became visible / the program added a tray icon: the answer file's "shown:" and
  // "tray" rules act on it, each once per process.
  void form_shown(Form& f);
  void tray_added(plat::Hwnd hwnd, int id);

 private:
  std::deque<int> answers_;
  std::vector<MsgBoxRecord> shown_;
  std::vector<std::string> shown_rules_done_;  // form names whose "shown:" rule has acted
  bool tray_rule_done_ = false;
};

Dialogs& dialogs();

// Answer names used by the answer file and the event log ("yes", "ok", ...), and back (0 for
// an unknown name).
std::string answer_name(int answer);
int answer_from_name(std::string_view name);

}  // namespace forms
