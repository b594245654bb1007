#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QFontMetrics>
#include <QPushButton>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "forms/backend.h"
#include "forms/dialogs.h"
#include "forms/loop.h"
#include "forms/qt/display.h"
#include "forms/qt/internal.h"
#include "forms/qt/web_module.h"
#include "forms/qt/web_view.h"
#include "forms/tray.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "platform/window.h"

namespace forms::qt {

namespace {

// The Korean primary language of a language id.
constexpr unsigned kLangKorean = 0x12;
// How often the loop looks at most whether a shown window's form changed (it is repainted
// only then).
constexpr qint64 kRepaintMs = 15;
// How many windows deep one window may stand on another (a guard against an owner cycle).
constexpr int kStandDepth = 16;

std::exception_ptr g_pending;

// Button texts of message boxes in the machine's display language.
struct Button_Texts {
  const char* ok;
  const char* cancel;
  const char* abort;
  const char* retry;
  const char* ignore;
  const char* yes;
  const char* no;
};
constexpr Button_Texts kKoreanButtons{"확인", "취소", "중단", "다시 시도", "무시", "예", "아니요"};
constexpr Button_Texts kEnglishButtons{"OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};

const Button_Texts& button_texts() {
  return (plat::system_default_ui_language() & 0x3FF) == kLangKorean ? kKoreanButtons : kEnglishButtons;
}

// The answers of a message box's button set, in button order.
std::vector<std::pair<int, const char*>> box_buttons(int set) {
  const Button_Texts& t = button_texts();
  switch (set) {
    case vbOKCancel: return {{vbOK, t.ok}, {vbCancel, t.cancel}};
    case vbAbortRetryIgnore: return {{vbAbort, t.abort}, {vbRetry, t.retry}, {vbIgnore, t.ignore}};
    case vbYesNoCancel: return {{vbYes, t.yes}, {vbNo, t.no}, {vbCancel, t.cancel}};
    case vbYesNo: return {{vbYes, t.yes}, {vbNo, t.no}};
    case vbRetryCancel: return {{vbRetry, t.retry}, {vbCancel, t.cancel}};
    default: return {{vbOK, t.ok}};
  }
}

QMessageBox::Icon box_icon(int icon) {
  switch (icon) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The icon the program gave for its tray icon: the picture of that handle among its forms,
// else a plain mark of ours.
QIcon tray_image(int64_t handle) {
  if (handle) {
    for (Form* f : Loaded_Forms()) {
      for (const Picture* p : {&f->Icon, &f->Picture}) {
        if (p->Handle() == handle) {
          const QImage img = to_qimage(*p);
          if (!img.isNull()) return QIcon(QPixmap::fromImage(img));
        }
      }
      for (Control* c : f->AllControls()) {
        const Picture* p = nullptr;
        if (auto* i = dynamic_cast<Image*>(c)) p = &i->Picture;
        if (auto* b = dynamic_cast<PictureBox*>(c)) p = &b->Picture;
        if (p && p->Handle() == handle) {
          const QImage img = to_qimage(*p);
          if (!img.isNull()) return QIcon(QPixmap::fromImage(img));
        }
      }
    }
  }
  QPixmap mark(16, 16);
  mark.fill(QColor(0, 5, 112));
  QPainter p(&mark);
  p.setPen(Qt::white);
  QFont font;
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  p.drawText(mark.rect(), Qt::AlignCenter, "N");
  return QIcon(mark);
}

class QtBackend : public Backend {
 public:
  QtBackend() {
    static int argc = 1;
    static char name[] = "ncu";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
      prepare_web_engine();
      app_ = std::make_unique<QApplication>(argc, argv);
      QApplication::setQuitOnLastWindowClosed(false);
    }
  }

  ~QtBackend() override {
    close_web_views();
    for (auto& [f, w] : windows_) {
      w->forget();
      delete w;
    }
    windows_.clear();
    for (auto& [k, icon] : icons_) delete icon;
    icons_.clear();
    delete tray_widget_filter_;
  }

  FormWidget* window(const Form& f) const {
    auto it = windows_.find(&f);
    return it == windows_.end() ? nullptr : it->second;
  }

  QSystemTrayIcon* tray_icon(plat::Hwnd h, int id) const {
    auto it = icons_.find({h, id});
    return it == icons_.end() ? nullptr : it->second;
  }

  void window_changed(Form& f) override {
    if (!f.Visible) drop_modal(f);
    sync(f);
    if (FormWidget* w = window(f); w && w->isVisible()) w->repaint();
  }

  void window_to_front(Form& f) override {
    sync(f);
    FormWidget* w = window(f);
    if (!w || !w->isVisible()) return;
    raise_tree(f, true);
    if (takes_input(f))
      w->activateWindow();
    else
      activate_popup(f);
  }

  // The form whose window another form's window stands on: the window a page control's form
  // is shown in, else its owner, else the form of this process that it was made a child of.
  Form* stands_on(const Form& g) const {
    if (auto e = embedded_.find(&g); e != embedded_.end() && e->second.host)
      if (auto* top = dynamic_cast<FormWidget*>(e->second.host->window())) return top->form();
    if (Form* o = g.Owner()) return o;
    if (const plat::Hwnd parent = plat::get_parent(g.hWnd())) return Form_From_Hwnd(parent);
    return nullptr;
  }

  // A window it stands on is minimised: it is off the screen with it.
  bool under_minimised(const Form& f) const {
    int depth = 0;
    for (const Form* k = stands_on(f); k && depth < kStandDepth; k = stands_on(*k), ++depth)
      if (k->WindowState == vbMinimized) return true;
    return false;
  }

  // Raises the form's window, then each form standing on it (in load order) with what
  // stands on that; with others, the windows of other programs made children of any of
  // them come up too.
  void raise_tree(Form& f, bool others) {
    std::vector<plat::Hwnd> raised;
    raise_level(f, 0, raised);
    if (!others || raised.empty()) return;
    const int self = static_cast<int>(QCoreApplication::applicationPid());
    for (const plat::WindowInfo& info : plat::enum_windows()) {
      if (info.pid == self || !info.visible || !info.parent) continue;
      if (std::find(raised.begin(), raised.end(), info.parent) != raised.end()) plat::set_foreground_window(info.hwnd);
    }
  }

  void activate_popup(Form& f) {
    Form* top = nullptr;
    top_taking_input(f, 0, top);
    if (top && top != &f) SetForegroundWindow(top->hWnd());
  }

  void window_destroyed(Form& f) override {
    if (focused_ == &f) focused_ = nullptr;
    auto it = windows_.find(&f);
    if (it == windows_.end()) return;
    FormWidget* w = it->second;
    windows_.erase(it);
    embedded_.erase(&f);
    drop_modal(f);
    release_web_views(w);
    release_embedded(w);
    w->embed(nullptr, {}, false);
    w->forget();
    w->hide();
    w->deleteLater();
  }

  void pump() override {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool repaint = now - last_paint_ >= kRepaintMs;
    if (repaint) last_paint_ = now;
    for (Form* f : Loaded_Forms()) sync(*f, repaint);
    follow_active();
    watch_messages();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    rethrow();
  }

  void wait(int ms) override {
    watch_messages();
    if (ms > 0) {
      QTimer wake;
      wake.setSingleShot(true);
      wake.start(ms);
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    rethrow();
  }

  std::optional<int> message_box(const MsgBoxRequest& r) override {
    QMessageBox box(box_icon(r.icon()), qtext(r.title), qtext(r.prompt));
    std::map<QAbstractButton*, int> answers;
    for (const auto& [answer, text] : box_buttons(r.button_set())) {
      const QMessageBox::ButtonRole role = answer == vbCancel ? QMessageBox::RejectRole
                                           : answer == vbNo   ? QMessageBox::NoRole
                                                              : QMessageBox::AcceptRole;
      QAbstractButton* b = box.addButton(QString::fromUtf8(text), role);
      answers[b] = answer;
      if (answer == r.default_answer()) box.setDefaultButton(static_cast<QPushButton*>(b));
      if (answer == vbCancel || (r.button_set() == vbOKOnly)) box.setEscapeButton(b);
    }
    if (r.buttons & (vbSystemModal | vbMsgBoxTopMost)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    std::optional<int> answer;
    QObject::connect(&box, &QMessageBox::buttonClicked, [&](QAbstractButton* b) {
      auto it = answers.find(b);
      if (it != answers.end()) answer = it->second;
    });
    box.show();
    box.raise();
    box.activateWindow();
    // The program's own loop runs meanwhile, so its timers and messages go on.
    while (!answer && box.isVisible()) {
      Do_Events();
      wait(10);
    }
    box.hide();
    // The keyboard goes back to the program's active form.
    focused_ = nullptr;
    // A box closed without a button gives what its default button gives.
    return answer ? *answer : r.default_answer();
  }

  void modal_shown(Form& f) override {
    // While a modal form shows, the program's other windows take no input.
    modal_.push_back(&f);
    for (Form* other : Loaded_Forms()) sync(*other);
    if (FormWidget* w = window(f)) {
      w->raise();
      w->activateWindow();
    }
  }

  bool popup_menu(Form& f, Menu& m) override {
    QMenu menu;
    std::map<QAction*, Menu*> items;
    build_menu(menu, m, items);
    if (FormWidget* w = window(f)) {
      w->raise();
      w->activateWindow();
    }
    QAction* chosen = menu.exec(QCursor::pos(), nullptr);
    rethrow();
    if (chosen) {
      auto it = items.find(chosen);
      if (it != items.end()) it->second->click();
    }
    return true;
  }

  bool caption_drag(Form& f) override {
    FormWidget* w = window(f);
    if (!w) return false;
    const QPoint start = QCursor::pos();
    const int left = f.Left, top = f.Top;
    w->grabMouse();
    // The window follows the mouse, and ends where the button was released.
    while (f.Loaded()) {
      const QPoint d = QCursor::pos() - start;
      f.Left = left + d.x() * TwipsPerPixel;
      f.Top = top + d.y() * TwipsPerPixel;
      if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) break;
      Do_Events();
      wait(10);
    }
    if (window(f)) w->releaseMouse();
    return true;
  }

  std::unique_ptr<BrowserView> browser_view(WebBrowser& browser) override { return make_web_view(browser); }

  void embed(Form& f, QWidget* host, QRect at, bool shown) {
    embedded_[&f] = Embedding{host, at, shown};
    sync(f);
  }

  void window_without_view(Form& f) override { embed(f, nullptr, {}, false); }

  // The windows shown inside a widget leave it. A page control's window is never a window of
  // its own: let go by its view (whose page is ending), it stays hidden until its form goes,
  // even while the control's Hide lets messages run with the form still visible.
  void release(QWidget* host) {
    for (auto& [form, e] : embedded_) {
      if (e.host && e.host != host) continue;
      if (FormWidget* w = window(*form)) w->embed(nullptr, {}, false);
      e = Embedding{};
    }
  }

  std::optional<std::pair<int, int>> text_extent(const Font& font, std::string_view text, int width) override {
    const QFontMetrics m(to_qfont(font));
    const QString t = qtext(std::string(text));
    const int px = width / TwipsPerPixel;
    const QRect r = px > 0
                        ? m.boundingRect(QRect(0, 0, px, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t)
                        : m.boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, t);
    return std::make_pair(r.width() * TwipsPerPixel, r.height() * TwipsPerPixel);
  }

  void tray_changed() override {
    std::map<std::pair<plat::Hwnd, int>, bool> present;
    for (const Tray::Icon& i : tray().icons()) {
      const std::pair<plat::Hwnd, int> key{i.hwnd, i.id};
      present[key] = true;
      QSystemTrayIcon*& icon = icons_[key];
      if (!icon) {
        icon = new QSystemTrayIcon();
        icon->setIcon(tray_image(i.icon));
        const plat::Hwnd h = i.hwnd;
        const int id = i.id;
        QObject::connect(icon, &QSystemTrayIcon::activated, [h, id](QSystemTrayIcon::ActivationReason why) {
          int message = 0;
          if (why == QSystemTrayIcon::Trigger) message = WM_LBUTTONUP;
          if (why == QSystemTrayIcon::DoubleClick) message = WM_LBUTTONDBLCLK;
          if (why == QSystemTrayIcon::Context) message = WM_RBUTTONUP;
          if (message) guarded([&] { tray().send(h, id, message); });
        });
        icon_handles_[key] = i.icon;
        icon->show();
        watch_tray_hover();
      } else if (icon_handles_[key] != i.icon) {
        icon->setIcon(tray_image(i.icon));
        icon_handles_[key] = i.icon;
      }
      icon->setToolTip(qtext(i.tip));
    }
    for (auto it = icons_.begin(); it != icons_.end();) {
      if (present.count(it->first)) {
        ++it;
        continue;
      }
      it->second->hide();
      delete it->second;
      icon_handles_.erase(it->first);
      it = icons_.erase(it);
    }
  }

  void stop() {
    close_web_views();
    embedded_.clear();
    for (auto& [f, w] : windows_) {
      w->forget();
      w->hide();
      delete w;
    }
    windows_.clear();
    for (auto& [k, icon] : icons_) {
      icon->hide();
      delete icon;
    }
    icons_.clear();
    icon_handles_.clear();
    notifier_.reset();
    QCoreApplication::processEvents();
  }

 private:
  void drop_modal(Form& f) {
    const auto it = std::find(modal_.begin(), modal_.end(), &f);
    if (it == modal_.end()) return;
    modal_.erase(it);
    for (Form* other : Loaded_Forms()) {
      if (other != &f) sync(*other);
    }
  }

  // A window takes input when its form is enabled and no modal form of the program is shown
  // above it (the modal form and the windows it owns are above).
  bool takes_input(const Form& f) const {
    if (!f.Enabled) return false;
    if (modal_.empty()) return true;
    for (const Form* k = &f; k; k = k->Owner()) {
      if (k == modal_.back()) return true;
    }
    return false;
  }

  // The keyboard goes where the program's active form is: a form shown or activated takes it
  // from the window that had it, as a window that shows does on the desktop.
  void follow_active() {
    Form* a = Active_Form();
    if (a == focused_) return;
    focused_ = a;
    if (!a || embedded_.count(a)) return;
    FormWidget* w = window(*a);
    if (w && w->isVisible() && takes_input(*a)) w->activateWindow();
  }

  void raise_level(Form& f, int depth, std::vector<plat::Hwnd>& raised) {
    if (depth > kStandDepth) return;
    FormWidget* w = window(f);
    if (!w || !w->isVisible()) return;
    if (w->isWindow()) w->raise();
    raised.push_back(f.hWnd());
    for (Form* g : Loaded_Forms())
      if (g != &f && g->Visible && stands_on(*g) == &f) raise_level(*g, depth + 1, raised);
  }

  void top_taking_input(Form& f, int depth, Form*& top) {
    if (depth > kStandDepth) return;
    FormWidget* w = window(f);
    if (!w || !w->isVisible()) return;
    if (w->isWindow() && takes_input(f)) top = &f;
    for (Form* g : Loaded_Forms())
      if (g != &f && g->Visible && stands_on(*g) == &f) top_taking_input(*g, depth + 1, top);
  }

  void sync(Form& f, bool repaint = true) {
    FormWidget* w = window(f);
    if (!f.Loaded() || !f.Visible || under_minimised(f)) {
      if (w && w->isVisible()) w->hide();
      return;
    }
    if (!w) {
      w = new FormWidget(f);
      windows_[&f] = w;
    }
    if (auto e = embedded_.find(&f); e != embedded_.end()) {
      if (!e->second.host) {
        // Out of its view: hidden, never at the screen's corner.
        if (w->parentWidget()) w->embed(nullptr, {}, false);
        if (w->isVisible()) w->hide();
        return;
      }
      w->embed(e->second.host, e->second.at, e->second.shown);
      w->setEnabled(f.Enabled);
      if (repaint) w->update_if_changed();
      return;
    }
    w->sync();
    place_web_views(f, w);
    w->setEnabled(takes_input(f));
    if (repaint) w->update_if_changed();
  }

  void build_menu(QMenu& q, Menu& m, std::map<QAction*, Menu*>& items) {
    for (Menu* item : m.Items()) {
      if (!item->Visible) continue;
      if (item->Caption == "-") {
        q.addSeparator();
        continue;
      }
      QString caption = qtext(item->Caption);
      if (!item->Items().empty()) {
        QMenu* sub = q.addMenu(caption);
        build_menu(*sub, *item, items);
        continue;
      }
      QAction* a = q.addAction(caption);
      a->setEnabled(item->Enabled);
      a->setCheckable(item->Checked);
      a->setChecked(item->Checked);
      items[a] = item;
    }
  }

  // The descriptor of messages from other processes wakes the idle wait.
  void watch_messages() {
    const int fd = plat::window_message_fd();
    if (fd == notifier_fd_ && (fd < 0 || notifier_)) return;
    notifier_.reset();
    notifier_fd_ = fd;
    if (fd < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // Messages run also while Qt runs a loop of its own (a popup menu, a window being moved).
    QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                     [] { guarded([] { plat::dispatch_window_messages(); }); });
  }

  // The mouse resting over a tray icon (its WM_MOUSEMOVE): Qt reports no such signal, so the
  // icon's window is watched.
  void watch_tray_hover() {
    if (tray_widget_filter_) return;
    struct Hover : QObject {
      QtBackend* owner;
      explicit Hover(QtBackend* o) : owner(o) {}
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Enter && e->type() != QEvent::MouseMove) return false;
        if (!o->isWidgetType() || qstrcmp(o->metaObject()->className(), "QSystemTrayIconSys") != 0) return false;
        const QRect at(static_cast<QWidget*>(o)->mapToGlobal(QPoint(0, 0)), static_cast<QWidget*>(o)->size());
        for (auto& [key, icon] : owner->icons_) {
          if (icon->geometry().intersects(at)) {
            const auto k = key;
            guarded([&] { tray().send(k.first, k.second, WM_MOUSEMOVE); });
            break;
          }
        }
        return false;
      }
    };
    tray_widget_filter_ = new Hover(this);
    QCoreApplication::instance()->installEventFilter(tray_widget_filter_);
  }

  static void rethrow() {
    if (!g_pending) return;
    std::exception_ptr e = g_pending;
    g_pending = nullptr;
    std::rethrow_exception(e);
  }

  struct Embedding {
    QPointer<QWidget> host;
    QRect at;
    bool shown = false;
  };

  std::unique_ptr<QApplication> app_;
  std::map<const Form*, FormWidget*> windows_;
  std::map<const Form*, Embedding> embedded_;  // windows shown inside a view
  std::vector<Form*> modal_;                   // forms shown modally, the last on top
  std::map<std::pair<plat::Hwnd, int>, QSystemTrayIcon*> icons_;
  std::map<std::pair<plat::Hwnd, int>, int64_t> icon_handles_;
  std::unique_ptr<QSocketNotifier> notifier_;
  int notifier_fd_ = -1;
  QObject* tray_widget_filter_ = nullptr;
  qint64 last_paint_ = 0;
  Form* focused_ = nullptr;  // the active form the keyboard was last given to
};

std::unique_ptr<QtBackend> g_backend;
std::string g_refusal;

}  // namespace

void guarded(const std::function<void()>& event) {
  try {
    event();
  } catch (...) {
    if (!g_pending) g_pending = std::current_exception();
  }
}

bool start_display(Display_Mode mode) {
  g_refusal.clear();
  if (g_backend) return true;
  const char* choice = std::getenv("NCU_DISPLAY");
  if (mode == Display_Mode::Auto && choice && std::string(choice) == "headless") {
    g_refusal = "NCU_DISPLAY is \"headless\"";
    return false;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) {
    g_refusal = "no display (DISPLAY is not set)";
    return false;
  }
  g_backend = std::make_unique<QtBackend>();
  if (QGuiApplication::primaryScreen() == nullptr) {
    g_backend.reset();
    g_refusal = "the display has no screen";
    return false;
  }
  set_backend(g_backend.get());
  return true;
}

void stop_display() {
  if (!g_backend) return;
  set_backend(nullptr);
  g_backend->stop();
  g_backend.reset();
}

bool display_running() { return g_backend != nullptr; }

void embed_window(Form& form, QWidget* host, QRect at, bool shown) {
  if (g_backend) g_backend->embed(form, host, at, shown);
}

void release_embedded(QWidget* host) {
  if (g_backend) g_backend->release(host);
}

const std::string& display_refusal() { return g_refusal; }

void raise_with_popups(Form& form, bool others) {
  if (g_backend) g_backend->raise_tree(form, others);
}

void activate_popup_of(Form& form) {
  if (g_backend) g_backend->activate_popup(form);
}

QWidget* window_of(const Form& form) { return g_backend ? g_backend->window(form) : nullptr; }

QImage grab_screen(int x, int y, int width, int height) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return screen->grabWindow(0, x, y, width, height).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage grab_window(const Form& form) {
  QWidget* w = window_of(form);
  if (!w || !w->isVisible()) return {};
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return grab_screen(at.x(), at.y(), w->width(), w->height());
}

QSystemTrayIcon* tray_icon_of(unsigned hwnd, int id) { return g_backend ? g_backend->tray_icon(hwnd, id) : nullptr; }

bool save_screenshot(const Form& form, const std::string& host_path) {
  const QImage img = grab_window(form);
  return !img.isNull() && img.save(QString::fromStdString(host_path), "PNG");
}

// ---- colours, fonts, pictures ----

QColor to_qcolor(Color c) {
  if (c & 0x80000000u) {
    // System colours: the few the forms use, as the classic scheme has them.
    switch (c & 0xFF) {
      case 5: return QColor(255, 255, 255);   // window
      case 8: return QColor(0, 0, 0);         // window text
      case 13: return QColor(49, 106, 197);   // highlight
      case 14: return QColor(255, 255, 255);  // highlight text
      case 15: return QColor(236, 233, 216);  // button face
      default: return QColor(0, 0, 0);
    }
  }
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
}

QFont to_qfont(const forms::Font& f) {
  QFont font;
  font.setFamilies({QString::fromStdString(f.Name), QStringLiteral("NanumGothic"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.Size * 96.0 / 72.0))));
  font.setBold(f.Bold);
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  return font;
}

QString qtext(const std::string& s) {
  QString t = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

QImage to_qimage(const Picture& p) {
  if (!p) return {};
  static QHash<qint64, QImage> cache;
  auto it = cache.find(p.Handle());
  if (it != cache.end()) return *it;
  QImage img;
  if (p.width_px() > 0 && p.height_px() > 0) {
    img = QImage(p.width_px(), p.height_px(), QImage::Format_RGB32);
    for (int y = 0; y < p.height_px(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < p.width_px(); ++x) {
        const Color c = p.pixel(x, y);
        row[x] = qRgb(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
      }
    }
  } else if (!p.Path().empty()) {
    img.load(QString::fromStdString(plat::host_path(p.Path()).string()));
  }
  if (cache.size() > 256) cache.clear();
  cache.insert(p.Handle(), img);
  return img;
}

}  // namespace forms::qt
