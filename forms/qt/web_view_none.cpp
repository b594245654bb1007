// The backend without the browser engine: the pages run headless also on a display.
#ifndef NCU_WEBENGINE
#include "forms/qt/display.h"
#include "forms/qt/web_view.h"

namespace forms::qt {

void prepare_web_engine() {}
std::unique_ptr<BrowserView> make_web_view(WebBrowser&) { return nullptr; }
void place_web_views(Form&, QWidget*) {}
void release_web_views(QWidget*) {}
void close_web_views() {}
QWebEnginePage* web_page_of(const WebBrowser&) { return nullptr; }
QWidget* web_widget_of(const WebBrowser&) { return nullptr; }

}  // namespace forms::qt
#endif
