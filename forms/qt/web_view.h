#pragma once
// What the browser view's library (web_view.cpp) takes from the backend beside the forms:
// a page control's window shown inside the view.

#include <QRect>

class QWidget;

namespace forms {
class Form;
}  // namespace forms

namespace forms::qt {

// A form's window shown inside another widget (a page control's window over its <object>),
// at a place of that widget; hidden while shown is false.
void embed_window(Form& form, QWidget* host, QRect at, bool shown);
// The windows shown inside a widget leave it (hidden), before the widget goes.
void release_embedded(QWidget* host);

}  // namespace forms::qt
