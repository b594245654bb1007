#pragma once
// The browser view of the Qt backend: a WebBrowser's pages shown in a QWebEngineView, served
// from the page root under ncu://pages/, their objects through a web channel object `host`
// that answers with the headless runtime's page host. Private to the backend.

#include <QRect>
#include <memory>

#include "forms/browser_view.h"

class QWidget;

namespace forms {
class Form;
class WebBrowser;
}  // namespace forms

namespace forms::qt {

// Before the application object is made: the page scheme must be known to the engine first.
void prepare_web_engine();
// A view for the browser; nullptr where the backend was built without the browser engine.
std::unique_ptr<BrowserView> make_web_view(WebBrowser& browser);
// The views of a form's browsers follow their controls: placed in the form's window, sized
// and shown as the controls are.
void place_web_views(Form& form, QWidget* window);
// A form's window goes: the views in it leave it first.
void release_web_views(QWidget* window);
// The display ends: every view lets go of the engine, which goes too.
void close_web_views();

// A form's window shown inside another widget (a page control's window over its <object>),
// at a place of that widget; hidden while shown is false.
void embed_window(Form& form, QWidget* host, QRect at, bool shown);
// The windows shown inside a widget leave it (hidden), before the widget goes.
void release_embedded(QWidget* host);

}  // namespace forms::qt
