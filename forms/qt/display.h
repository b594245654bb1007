#pragma once
// The Qt 6 Widgets display backend of the forms toolkit: every form of the program becomes
// a real window, drawn from its properties (twips / 15 = pixels), its controls painted at
// their places, mouse and keys from the window reaching the same event methods that the
// headless tests trigger. Layered alpha, corner regions, topmost and owner windows, message
// boxes and popup menus as real dialogs, tray icons as system tray icons; Do_Events pumps
// Qt's events and the idle wait sleeps in Qt's event loop, woken by input and by messages
// from other processes.
//
// A program that shows windows calls start_display() before its first form: the backend runs
// when a display exists and NCU_DISPLAY is not "headless"; else the program stays headless.

#include <functional>
#include <string>

class QImage;
class QWebEnginePage;
class QWidget;
class QSystemTrayIcon;

namespace forms {
class Form;
class WebBrowser;
}  // namespace forms

namespace forms::qt {

enum class Display_Mode {
  Auto,     // a display when one exists and NCU_DISPLAY is not "headless"
  Display,  // a display or nothing (tests of real windows)
};

// Starts the Qt backend; true when it runs (it stays for the life of the process, or until
// stop_display). False: the program is headless.
bool start_display(Display_Mode mode = Display_Mode::Auto);
// Back to headless: every window is removed (the forms stay as they are).
void stop_display();
bool display_running();

// Why start_display answered false ("" when it did not).
const std::string& display_refusal();

// For tests and screenshots: the window of a shown form (nullptr when none), what the
// screen shows over it (its region cut out shows what lies behind), and the tray icon of a
// window and id (nullptr when none).
QWidget* window_of(const Form& form);
QImage grab_window(const Form& form);
QImage grab_screen(int x, int y, int width, int height);
QSystemTrayIcon* tray_icon_of(unsigned hwnd, int id);
// Saves what the screen shows of a form's window as a PNG; false when it is not shown.
bool save_screenshot(const Form& form, const std::string& host_path);

// Pumps Qt's events until the window is on the screen and painted; false after timeout_ms.
bool wait_painted(QWidget* window, int timeout_ms = 3000);
// From inside the program's loop (a modal form or message box waiting): once find() gives a
// window that is on the screen and painted, runs act with it; after timeout_ms with the window
// find() gives then, if any.
void when_shown(std::function<QWidget*()> find, std::function<void(QWidget*)> act, int timeout_ms = 5000);
// The message box on the screen, or nullptr.
QWidget* message_box_shown();
// A click of the left mouse button at a point of a window, as the window system delivers it.
void click_at(QWidget* window, int x, int y);

// The browser view of a WebBrowser and its page (nullptr while its pages run headless).
QWidget* web_widget_of(const WebBrowser& browser);
QWebEnginePage* web_page_of(const WebBrowser& browser);

}  // namespace forms::qt
