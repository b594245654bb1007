#pragma once
// The browser view lives in a library of its own (libforms_web.so, with the browser engine and
// its web channel), loaded by the backend when the first view is made on a display: a program
// that shows no page in a view, or runs headless, never loads the engine. The library hands
// the backend one table of its entry points.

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

}  // namespace forms::qt

// The library's one exported entry: registers the page scheme with the engine (before any of
// the engine's objects exist) and gives the table.
extern "C" const forms::qt::Web_Module* ncu_web_module();
