// The backend's side of the browser view: the library that holds it is loaded at the first
// view made on a display (see web_module.h). Until then, and where the library is missing or
// does not load, there is no view: the pages run headless.
#include "forms/qt/web_module.h"

#include <QCoreApplication>
#include <dlfcn.h>

#include "forms/library_beside.h"
#include "forms/qt/display.h"
#include "platform/events.h"

namespace forms::qt {

namespace {

const Web_Module* g_module = nullptr;

const Web_Module* module() {
  static bool tried = false;
  if (tried) return g_module;
  tried = true;
  const Library_Beside lib = load_library_beside(reinterpret_cast<const void*>(&make_web_view), "libforms_web.so");
  if (!lib.handle) {
    plat::log_event("browser", {{"action", "no_view"}, {"library", lib.path}, {"why", lib.why}});
    return nullptr;
  }
  auto entry = reinterpret_cast<const Web_Module* (*)()>(::dlsym(lib.handle, "ncu_web_module"));
  g_module = entry ? entry() : nullptr;
  return g_module;
}

}  // namespace

// Before the application object: the engine draws through a GL context shared with the
// application's, which can only be asked for now, though the engine itself comes later with
// its library (the page scheme is registered then, before the engine's first object).
void prepare_web_engine() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

std::unique_ptr<BrowserView> make_web_view(WebBrowser& browser) {
  const Web_Module* m = module();
  return m ? m->make_view(browser) : nullptr;
}

void place_web_views(Form& form, QWidget* window) {
  if (g_module) g_module->place_views(form, window);
}

void release_web_views(QWidget* window) {
  if (g_module) g_module->release_views(window);
}

void close_web_views() {
  if (g_module) g_module->close_views();
}

QWebEnginePage* web_page_of(const WebBrowser& browser) { return g_module ? g_module->page_of(browser) : nullptr; }

QWidget* web_widget_of(const WebBrowser& browser) { return g_module ? g_module->widget_of(browser) : nullptr; }

}  // namespace forms::qt
