#pragma once
// The display backend: what shows the forms to a person. Without one (the headless backend,
// the default) forms are state only: every property readable, every event triggerable,
// nothing drawn, dialogs answered by the test or the machine's answer file. A display
// backend (forms/qt) draws the same forms as real windows; the toolkit calls it at the few
// places where a window appears, goes or waits, and the backend reads everything else from
// the forms themselves. Logic never asks which backend runs.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "forms/browser_view.h"

namespace forms {

class Form;
class Menu;
class WebBrowser;
struct Font;
struct MsgBoxRequest;

class Backend {
 public:
  virtual ~Backend() = default;

  // A form was shown or hidden; its window follows at once.
  virtual void window_changed(Form& form) = 0;
  // A form is unloaded or destroyed: its window goes, and nothing of the backend may keep
  // the form afterwards.
  virtual void window_destroyed(Form& form) = 0;
  // The form's window comes to the front and takes the input (SetForegroundWindow).
  virtual void window_to_front(Form& form) { (void)form; }
  // Do_Events: lets the display's own events run (input, painting) and brings every shown
  // window up to date with its form.
  virtual void pump() = 0;
  // The idle wait on the real clock: blocks at most ms milliseconds, ending early on input
  // or on a message from another process.
  virtual void wait(int ms) = 0;
  // A message box for a person: the answer, or nullopt when none can be shown.
  virtual std::optional<int> message_box(const MsgBoxRequest& request) = 0;
  // A form shown modally, for a person to answer (the modal loop runs meanwhile).
  virtual void modal_shown(Form& form) = 0;
  // A popup menu at the mouse: returns when it closed (an item chosen is clicked); false
  // when none can be shown.
  virtual bool popup_menu(Form& form, Menu& menu) = 0;
  // A caption drag with the mouse: returns when the button is released; false when none
  // can be done.
  virtual bool caption_drag(Form& form) = 0;
  // The program's tray icons changed (forms::tray() holds them).
  virtual void tray_changed() = 0;
  // The width and height in twips that a text takes in a font on the display, broken at
  // words within width twips (0: only at its line breaks); nullopt when the display does not
  // measure text, and the headless metrics count.
  virtual std::optional<std::pair<int, int>> text_extent(const Font& font, std::string_view text, int width) {
    (void)font, (void)text, (void)width;
    return std::nullopt;
  }
  // A page control's window on a page that no view shows (a hidden loader's page): like the
  // page, it never comes on the screen.
  virtual void window_without_view(Form& form) { (void)form; }
  // A view in which a person sees the browser's pages; nullptr when the display shows none
  // (the pages then run headless).
  virtual std::unique_ptr<BrowserView> browser_view(WebBrowser& browser) {
    (void)browser;
    return nullptr;
  }
};

// The backend in use; nullptr: headless.
Backend* backend();
// Installs a backend (nullptr: back to headless). The caller keeps it alive.
void set_backend(Backend* b);

}  // namespace forms
