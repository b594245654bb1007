/*
 * Decides how message boxes, modal forms, popup menus and a few scripted clicks are answered, so
 * that a program can run with or without a person at the screen. A test's handler comes first,
 * then the display backend, then the machine's answer file; message boxes also take queued answers
 * after the handler and end with their default button. Both box functions go through the one
 * Dialogs object, which keeps the handlers, the queue, the record of boxes shown and the marks of
 * rules already used. Rules for shown forms and for the tray are posted to the message loop
 * instead of being run on the spot.
 */
#include "forms/dialogs.h"

#include <limits>
#include <stdexcept>

#include "forms/backend.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/loop.h"
#include "forms/tray.h"
#include "platform/events.h"
#include "platform/hostfile.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace forms {

namespace {

// Indexed by the answer's number, 1 to 7. Slot 0 stays empty because 0 means "no such answer" in
// answer_from_name.
const char* const kAnswerNames[] = {"", "ok", "cancel", "abort", "retry", "ignore", "yes", "no"};

// The answers of each button set, in button order.
std::vector<int> buttons_of(int set) {
  // An unknown set counts as a lone OK button, so the result is never empty and default_answer can
  // read its first element.
  switch (set) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
  }
}

const char* buttons_name(int set) {
  switch (set) {
    case vbOKCancel: return "okcancel";
    case vbAbortRetryIgnore: return "abortretryignore";
    case vbYesNoCancel: return "yesnocancel";
    case vbYesNo: return "yesno";
    case vbRetryCancel: return "retrycancel";
    default: return "ok";
  }
}

const char* icon_name(int icon) {
  switch (icon) {
    case vbCritical: return "critical";
    case vbQuestion: return "question";
    case vbExclamation: return "exclamation";
    case vbInformation: return "information";
    default: return "";
  }
}

struct Rule {
  std::string what;
  std::string answer;
};

// The rules of the machine's answer file, read at every use (a test may rewrite it while a
// program runs).
std::vector<Rule> answer_rules() {
  std::vector<Rule> rules;
  const auto root = plat::machine_root();
  if (root.empty()) return rules;
  const auto text = plat::host_read(root / "answers.txt");
  if (!text) return rules;
  for (const std::string& raw : plat::split(*text, '\n')) {
    const std::string line = plat::trim(raw);
    if (line.empty() || line[0] == '#') continue;
    // The last "=" splits the line, so the left side may hold one itself: "a=b=yes" gives what
    // "a=b" and answer "yes".
    const size_t eq = line.rfind('=');
    if (eq == std::string::npos) continue;
    rules.push_back({plat::trim(line.substr(0, eq)), plat::trim(line.substr(eq + 1))});
  }
  return rules;
}

bool icontains(std::string_view hay, std::string_view needle) {
  return plat::ascii_lower(hay).find(plat::ascii_lower(needle)) != std::string::npos;
}

// The rule for a form or menu ("form:<name>"): the control it names, or "".
std::string rule_for(std::string_view prefix, std::string_view name) {
  // The first matching rule wins, even when its answer is empty.
  for (const Rule& r : answer_rules()) {
    if (plat::istarts_with(r.what, prefix) && plat::iequals(plat::trim(r.what.substr(prefix.size())), name)) {
      return r.answer;
    }
  }
  return "";
}

// Finds "name" or "name(3)" among a form's controls.
Control* named_control(const Form& f, std::string_view text) {
  // -1 is passed on when the text has no index. For "name(3)" the bracket is at 4 and the length
  // is 7, so one character from position 5 is parsed, giving 3. An index that doesn't parse or fit
  // an int finds no control.
  int index = -1;
  std::string name(text);
  const size_t open = name.find('(');
  if (open != std::string::npos && name.back() == ')') {
    const auto n = plat::parse_int(std::string_view(name).substr(open + 1, name.size() - open - 2));
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return nullptr;
    index = static_cast<int>(*n);
    name = name.substr(0, open);
  }
  return f.Controls(plat::trim(name), index);
}

}  // namespace

std::string& App_Title() {
  static std::string title;
  return title;
}

std::string answer_name(int answer) { return answer >= 1 && answer <= 7 ? kAnswerNames[answer] : ""; }

int answer_from_name(std::string_view name) {
  for (int i = 1; i <= 7; ++i) {
    if (plat::iequals(name, kAnswerNames[i])) return i;
  }
  return 0;
}

int MsgBoxRequest::default_answer() const {
  const std::vector<int> b = buttons_of(button_set());
  // Bits 8 and 9 hold the default button counted from 0. With Yes and No, 0x100 gives 1 and so No;
  // 0x200 gives 2, past the end, and falls back to Yes.
  const size_t which = (buttons & 0x300) >> 8;
  return which < b.size() ? b[which] : b[0];
}

bool MsgBoxRequest::offers(int answer) const {
  for (int a : buttons_of(button_set())) {
    if (a == answer) return true;
  }
  return false;
}

int MsgBox(std::string_view prompt, int buttons, std::string_view title) {
  MsgBoxRequest r{std::string(prompt), title.empty() ? App_Title() : std::string(title), buttons};
  return dialogs().ask(r);
}

// Unlike MsgBox, an empty caption stays empty here and isn't replaced by App_Title. The window
// handle is ignored.
int MessageBox(plat::Hwnd, std::string_view text, std::string_view caption, int type) {
  MsgBoxRequest r{std::string(text), std::string(caption), type};
  return dialogs().ask(r);
}

Dialogs& dialogs() {
  static Dialogs d;
  return d;
}

// Also forgets which rules have run, so shown and tray rules can run again. Actions already posted
// to the loop stay there.
void Dialogs::reset() {
  answers_.clear();
  shown_.clear();
  handler = nullptr;
  on_modal = nullptr;
  on_popup = nullptr;
  on_drag = nullptr;
  shown_rules_done_.clear();
  tray_rule_done_ = false;
}

void Dialogs::drag(Form& f) {
  if (on_drag) {
    on_drag(f);
  } else if (Backend* b = backend()) {
    b->caption_drag(f);
  }
}

// Each source is tried only while there is no answer yet. A handler that returns nothing passes
// the box on to the queue.
int Dialogs::ask(const MsgBoxRequest& r) {
  std::optional<int> answer;
  std::string by;
  if (handler) {
    answer = handler(r);
    if (answer) by = "test";
  }
  if (!answer && !answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
    by = "test";
  }
  // Only test answers get this check. It throws before the box is recorded or logged, and a queued
  // answer has already been taken off by then.
  if (answer && !r.offers(*answer)) {
    throw std::logic_error("the answer " + answer_name(*answer) + " is not a button of the box \"" + r.prompt + "\"");
  }
  // With a display a person answers.
  if (!answer) {
    if (Backend* b = backend()) {
      answer = b->message_box(r);
      if (answer) by = "user";
    }
  }
  if (!answer) {
    for (const Rule& rule : answer_rules()) {
      // These rules belong to forms, menus and the tray. Without the skip, their text could be
      // matched against a prompt.
      if (plat::istarts_with(rule.what, "form:") || plat::istarts_with(rule.what, "menu:") ||
          plat::istarts_with(rule.what, "shown:") || plat::iequals(rule.what, "tray"))
        continue;
      if (rule.what != "*" && !icontains(r.prompt, rule.what) && !icontains(r.title, rule.what)) continue;
      const int a = answer_from_name(rule.answer);
      // A rule whose answer the box doesn't offer is passed over and the search goes on: "*=yes"
      // on a box with only OK leaves the default to decide.
      if (a && r.offers(a)) {
        answer = a;
        by = "file";
        break;
      }
    }
  }
  if (!answer) {
    answer = r.default_answer();
    by = "default";
  }
  shown_.push_back({r, *answer, by});
  plat::log_event("msgbox", {{"caption", r.title},
                             {"text", r.prompt},
                             {"buttons", buttons_name(r.button_set())},
                             {"icon", icon_name(r.icon())},
                             {"answer", answer_name(*answer)},
                             {"by", by}});
  return *answer;
}

void Dialogs::modal_shown(Form& f) {
  if (on_modal) {
    // Logged before the handler runs, so that whatever the handler causes comes later in the log.
    plat::log_event("form_modal", {{"form", f.Name()}, {"caption", f.Caption.get()}, {"by", "test"}});
    on_modal(f);
    return;
  }
  if (Backend* b = backend()) {
    plat::log_event("form_modal", {{"form", f.Name()}, {"caption", f.Caption.get()}, {"by", "user"}});
    b->modal_shown(f);
    return;
  }
  const std::string answer = rule_for("form:", f.Name());
  plat::log_event("form_modal", {{"form", f.Name()},
                                 {"caption", f.Caption.get()},
                                 {"answer", answer},
                                 {"by", answer.empty() ? "" : "file"}});
  // Without a rule the form is left open for the program to deal with.
  if (answer.empty()) return;
  if (plat::iequals(answer, "close")) {
    f.close();
  } else if (Control* c = named_control(f, answer)) {
    c->mouse_click();
  }
}

void Dialogs::popup(Form& f, Menu& m) {
  if (on_popup) {
    on_popup(f, m);
    return;
  }
  if (Backend* b = backend()) {
    plat::log_event("menu_popup", {{"form", f.Name()}, {"menu", m.Name()}, {"by", "user"}});
    // When the backend doesn't handle the menu, the answer file is tried next and a second
    // menu_popup event is logged.
    if (b->popup_menu(f, m)) return;
  }
  const std::string answer = rule_for("menu:", m.Name());
  plat::log_event("menu_popup", {{"form", f.Name()}, {"menu", m.Name()}, {"answer", answer}});
  if (answer.empty()) return;
  if (Control* c = named_control(f, answer)) c->click();
}

void Dialogs::form_shown(Form& f) {
  // A form's rule runs once per name until reset, however often the form is shown. The name is
  // stored only once a rule is found, so a rule written to the file later still takes effect.
  for (const std::string& done : shown_rules_done_)
    if (plat::iequals(done, f.Name())) return;
  const std::string answer = rule_for("shown:", f.Name());
  if (answer.empty()) return;
  shown_rules_done_.push_back(f.Name());
  plat::log_event("form_rule", {{"form", f.Name()}, {"answer", answer}, {"by", "file"}});
  // The clicks come after the code that showed the form has gone on, as a user's would.
  const std::string name = f.Name();
  // Captures the name and not the form, which may be gone when this runs. The form is looked up
  // again for each part, since an earlier click may have unloaded it; the remaining parts are then
  // dropped.
  Post([name, answer] {
    for (const std::string& part : plat::split(answer, ',')) {
      Form* form = Find_Form(name);
      if (!form || !form->Loaded()) return;
      if (plat::iequals(plat::trim(part), "close")) {
        form->close();
      } else if (Control* c = named_control(*form, plat::trim(part))) {
        // A click on an option button chooses it, on a check box ticks or unticks it.
        if (auto* option = dynamic_cast<OptionButton*>(c))
          option->choose();
        else if (auto* check = dynamic_cast<CheckBox*>(c))
          check->toggle();
        else
          c->mouse_click();
      }
      // Lets the effects of this click run before the next part is looked up.
      Do_Events();
    }
  });
}

void Dialogs::tray_added(plat::Hwnd hwnd, int id) {
  // The flag is set only when a rule with an answer exists, so until then each added icon reads
  // the file again.
  if (tray_rule_done_) return;
  std::string answer;
  for (const Rule& r : answer_rules())
    if (plat::iequals(r.what, "tray")) {
      answer = r.answer;
      break;
    }
  if (answer.empty()) return;
  tray_rule_done_ = true;
  plat::log_event("tray_rule", {{"id", std::to_string(id)}, {"answer", answer}, {"by", "file"}});
  Post([hwnd, id, answer] {
    for (const std::string& part : plat::split(answer, ',')) {
      const auto parsed = plat::parse_int(part);
      // Message numbers run from 1 to 65535; other parts become 0 and are skipped. "7,x,9" sends 7
      // and then 9.
      const int message = parsed && *parsed > 0 && *parsed < 0x10000 ? static_cast<int>(*parsed) : 0;
      if (message <= 0) continue;
      // A failed send ends the whole sequence, leaving the later messages unsent.
      if (!tray().send(hwnd, id, message)) return;
      Do_Events();
    }
  });
}

}  // namespace forms
