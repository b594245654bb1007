#pragma once
// The browser view lives in a library of its own (libforms_web.so, with the browser engine and
// its web channel), loaded by the backend when the first view is made on a display: a program
// that shows no page in a view, or runs headless, never loads the engine. The library exports
// one entry, which hands the backend a table of its functions; everything else in it is its
// own. The functions below are the backend's side: they pass on to the table once the library
// is loaded, and do nothing (or answer nullptr) before that or where it does not load.

#include <memory>

#include "forms/browser_view.h"

class QWebEnginePage;
class QWidget;

namespace forms {
class Form;
class WebBrowser;
}  // namespace forms

namespace forms::qt {

struct Web_Module {
  std::unique_ptr<BrowserView> (*make_view)(WebBrowser& browser);
  void (*place_views)(Form& form, QWidget* window);
  void (*release_views)(QWidget* window);
  void (*close_views)();
  QWebEnginePage* (*page_of)(const WebBrowser& browser);
  QWidget* (*widget_of)(const WebBrowser& browser);
};

// Before the application object is made: what the engine needs of the application, which it
// cannot ask for once the engine's library comes.
void prepare_web_engine();
// A view for the browser (loading the library at the first); nullptr where the library is
// missing or does not load.
std::unique_ptr<BrowserView> make_web_view(WebBrowser& browser);
// The views of a form's browsers follow their controls: placed in the form's window, sized
// and shown as the controls are.
void place_web_views(Form& form, QWidget* window);
// A form's window goes: the views in it leave it first.
void release_web_views(QWidget* window);
// The display ends: every view lets go of the engine, which goes too.
void close_web_views();

}  // namespace forms::qt

// The library's one export: registers the page scheme with the engine (before any of the
// engine's objects exist) and gives the table.
extern "C" __attribute__((visibility("default"))) const forms::qt::Web_Module* ncu_web_module();
