// The browser view: on a display, a WebBrowser's pages are shown in a QWebEngineView. This
// file is a library of its own (libforms_web.so), loaded by the backend at the first view it
// makes (web_module.h); the browsers of the hidden page loaders keep their pages headless.
//
// Pages. The page root (the install folder's html\) is served under ncu://pages/<path below
// html\> and nothing else: no "..", no other drive, no link out of the folder; pages have no
// file access and open no windows. A navigation elsewhere, by the program or the page, in any
// frame, is refused and logged (kind "page", action "navigation refused"); only an http or
// https address of the top document, asked for right after a person's click or key in the
// view, goes to the shell's "open" (the browser outside the machine), once per click.
//
// Objects. A page reaches its objects through a web channel object `host` (Bridge below),
// attached only to documents of ours; it checks the calling document on every call (a token
// per document) and answers with the same page host as the headless runtime. A request is
// answered from the program's message loop, so a member's wait lets the view repaint and
// further calls through. A page's requests wait in ncu.js until the channel is there (in an
// XHTML document the engine runs the channel's script only after the page's first scripts),
// and a navigation that a control asks for while its page is being made runs once that page
// has committed. A control that draws (the list-and-setup control's checklist) is its window
// placed over its <object>'s box, following the page's layout, scrolling and resizing.
//
// The engine. Its sandbox is switched off only where the program runs as the administrator
// (root). Its processes end with the program however it ends (its quit, taskend, a kill by
// its id): they start through ncu-engine-helper, beside this library (end_engine_with_program
// below). A program's child processes get none of its descriptors beyond the standard three,
// so a helper that outlives the program (the tray watcher) holds none of the engine's
// connections either (the view_engine_end test ends the main program each way and looks for
// what is left).

#include "forms/qt/web_view.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QUuid>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>
#include <optional>
#include <set>
#include <string>

#include <unistd.h>

#include "forms/WebBrowser.h"
#include "forms/backend.h"
#include "forms/clock.h"
#include "forms/loop.h"
#include "forms/library_beside.h"
#include "forms/page_runtime.h"
#include "forms/qt/display.h"
#include "forms/qt/internal.h"
#include "forms/qt/web_module.h"
#include "objhost/host.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/shell_execute.h"
#include "platform/text.h"

namespace forms::qt {

namespace {

// How long a test's script in the page may take to answer (the page's own calls are served
// meanwhile).
constexpr int kEvalWaitMs = 15000;
constexpr int kShowNormal = 1;
// How long after a person's click or key in the view a refused web address may still open
// in the browser outside the machine (the click's own navigation comes well within it).
constexpr int64_t kClickCreditMs = 5000;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// What a file of the pages is, by its extension.
QByteArray content_type(const std::string& path) {
  const std::string p = plat::ascii_lower(path);
  auto ends = [&](const char* e) { return plat::iends_with(p, e); };
  // Our pages are XHTML: the engine reads them as the headless runtime does, as XML.
  if (ends(".htm") || ends(".html") || ends(".xhtml")) return "application/xhtml+xml";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".xml")) return "text/xml";
  if (ends(".png")) return "image/png";
  if (ends(".gif")) return "image/gif";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".bmp")) return "image/bmp";
  if (ends(".txt")) return "text/plain";
  return "application/octet-stream";
}

// Serves the page root's files under ncu://pages/ and nothing else.
class PagesScheme : public QWebEngineUrlSchemeHandler {
 public:
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const std::string url = job->requestUrl().toString(QUrl::FullyEncoded).toStdString();
    const std::string path = pages_path_of(url);
    if (path.empty() || job->requestMethod() != "GET") {
      plat::log_event("page", {{"action", "request refused"}, {"url", url}});
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    const auto bytes = plat::read_file(path);
    if (!bytes) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* body = new QBuffer(job);
    body->setData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    body->open(QIODevice::ReadOnly);
    job->reply(content_type(path), body);
  }
};

// The script every document of ours gets before its own: the web channel's client, and over
// it the page's host.request (the headless runtime's wire form) and the report of where the
// page lays out its <object>s. Every request and report carries the document's token, which
// the channel gives the document when it starts; answers carry it back, and a document takes
// only its own.
QString client_script() {
  QFile channel(":/qtwebchannel/qwebchannel.js");
  channel.open(QIODevice::ReadOnly);
  return QString::fromUtf8(channel.readAll()) + "\n;(function (wire) {\n" + R"JS(
  'use strict';
  if (location.protocol !== 'ncu:' || location.hostname !== 'pages') return;
  var bridge = null, token = '', queue = [], waiting = {}, next = 1;
  function later(f) { if (bridge) f(); else queue.push(f); }
  // The request goes at once; its answer comes with its ticket from the program's loop.
  window.host = wire(function (op, id, name, values, refs, cb) {
    var ticket = next++;
    waiting[ticket] = cb;
    later(function () { bridge.ask(token, op, id === undefined ? null : id, name, values, refs, ticket); });
  });
  function answered(to, ticket, r) {
    if (to !== token) return;
    var cb = waiting[ticket];
    delete waiting[ticket];
    if (cb) cb(wire.answerOf(r));
  }
  // Where each <object> with an id lies in the view; reported when it changed.
  var placed = {}, due = false;
  function place() {
    due = false;
    var list = document.getElementsByTagName('object');
    for (var i = 0; i < list.length; ++i) {
      var o = list[i];
      if (!o.id) continue;
      var r = o.getBoundingClientRect();
      var shown = r.width > 0 && r.height > 0 && getComputedStyle(o).visibility !== 'hidden';
      var box = [Math.round(r.left), Math.round(r.top), shown ? Math.round(r.width) : 0, shown ? Math.round(r.height) : 0];
      var key = box.join(',');
      if (placed[o.id] === key) continue;
      placed[o.id] = key;
      (function (id, b) { later(function () { bridge.place(token, id, b[0], b[1], b[2], b[3]); }); })(o.id, box);
    }
  }
  function soon() { if (!due) { due = true; requestAnimationFrame(place); } }
  function watch() {
    place();
    new MutationObserver(soon).observe(document.documentElement, { childList: true, subtree: true, attributes: true, characterData: true });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch);
  else watch();
  window.addEventListener('load', soon);
  window.addEventListener('resize', soon);
  window.addEventListener('scroll', soon, true);
  // Requests a page made before this script ran go now.
  if (window.ncu && typeof window.ncu.hostReady === 'function') window.ncu.hostReady();
  var channel = new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.host;
    token = String(bridge.document || '');
    bridge.answered.connect(answered);
    var q = queue;
    queue = [];
    for (var i = 0; i < q.length; ++i) q[i]();
  });
  // The channel's receipts for the calls of the document this one replaced may still come
  // (the page's connection is the same): they are not this document's.
  channel.handleResponse = function (message) {
    var cb = channel.execCallbacks[message.id];
    if (typeof cb !== 'function') return;
    delete channel.execCallbacks[message.id];
    cb(message.data);
  };
})JS" + ")(" +
         QString::fromUtf8(host_wire_script()) + ");\n";
}

class WebView;

// Notes a person's click or key in a view: a refused web address opens outside only after
// one, once.
class InputWatch : public QObject {
 public:
  bool eventFilter(QObject* target, QEvent* e) override;
};

struct Engine {
  std::unique_ptr<PagesScheme> scheme;
  std::unique_ptr<QWebEngineProfile> profile;
  std::unique_ptr<InputWatch> input;
  std::set<WebView*> views;
};

// Kept to the end of the process: the display's end (possibly at the process's exit) closes
// the views and lets go of the engine.
Engine& engine() {
  static Engine* e = new Engine();
  return *e;
}

QWebEngineProfile* profile() {
  Engine& e = engine();
  if (e.profile) return e.profile.get();
  // Off the record: nothing of the pages is kept on disk.
  e.profile = std::make_unique<QWebEngineProfile>();
  e.scheme = std::make_unique<PagesScheme>();
  e.input = std::make_unique<InputWatch>();
  QCoreApplication::instance()->installEventFilter(e.input.get());
  e.profile->installUrlSchemeHandler(kPagesScheme, e.scheme.get());
  QWebEngineScript client;
  client.setName("ncu-host");
  client.setSourceCode(client_script());
  client.setInjectionPoint(QWebEngineScript::DocumentCreation);
  client.setWorldId(QWebEngineScript::MainWorld);
  client.setRunsOnSubFrames(false);
  e.profile->scripts()->insert(client);
  QWebEngineSettings* s = e.profile->settings();
  // Pages have no file access and open no windows; the scheme is their only source.
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  return e.profile.get();
}

// The document on show: its markup (the <object>s' elements stay alive for their sites) and
// its objects, answered by the page host.
struct Document {
  pugi::xml_document markup;
  std::unique_ptr<PageHost> host;
  QUrl url;       // the address it was loaded from, its path checked then
  QString token;  // given to the engine's document when it starts its channel
};

class WebView;

// What a page of ours calls through the web channel. A request is taken from the engine at
// once and answered from the program's loop (answered(token, ticket, answer)): a member that
// waits lets the display's events run, and the engine delivers nothing while one of its own
// tasks, such as the delivery of a request, is still running.
//
// Which document calls. The address of the page says nothing: it becomes the next document's
// as soon as its load is asked for, while the old document still runs until the next one
// commits. The channel does know its documents apart: a document's client starts the channel
// with the channel's first message, sent before any request of that document and after every
// message of the document it replaced (one ordered connection per page), and that start
// reads the `document` property. So the read hands out the token of the document being
// loaded, every request carries the token of its own document, and a request with another
// token never reaches this document's objects.
class Bridge : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString document READ document CONSTANT)
 public:
  explicit Bridge(WebView& view) : view_(view) {}
  QString document();
  Q_INVOKABLE void ask(const QString& token, const QString& op, const QVariant& id, const QString& name,
                       const QVariantList& args, int refs, int ticket);
  Q_INVOKABLE void place(const QString& token, const QString& element, int x, int y, int width, int height);

 signals:
  void answered(const QString& token, int ticket, const QVariantList& answer);

 private:
  WebView& view_;
};

class Page : public QWebEnginePage {
 public:
  Page(WebView& view, QWebEngineProfile* p) : QWebEnginePage(p), view_(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  WebView& view_;
};

class WebView : public BrowserView {
 public:
  explicit WebView(WebBrowser& b) : browser_(b), bridge_(*this) {
    engine().views.insert(this);
    widget_ = new QWebEngineView();
    widget_->setContextMenuPolicy(Qt::NoContextMenu);
    page_ = new Page(*this, profile());
    widget_->setPage(page_);
    channel_ = new QWebChannel(page_);
    channel_->registerObject("host", &bridge_);
    QObject::connect(page_, &QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& info) {
      if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
      loaded(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
    });
  }

  ~WebView() override {
    engine().views.erase(this);
    try {
      end_document();
    } catch (...) {  // the program's end, raised by a control as the browser goes: it ends anyway
    }
    close();
  }

  // The engine goes: the widget, page and channel with it; the view stays, inert.
  void close() {
    if (!widget_) return;
    release_embedded(widget_);
    page_->setWebChannel(nullptr);
    widget_->setPage(nullptr);
    delete page_;  // the channel is its child
    page_ = nullptr;
    channel_ = nullptr;
    delete widget_.data();
    widget_ = nullptr;
  }

  bool alive() const override { return widget_ != nullptr; }

  bool serves(std::string_view path) const override { return !pages_url_of(path).empty(); }

  void load(const std::string& path, uint64_t serial) override {
    if (!widget_) return;
    if (committing_) {
      // The document on its way is shown first (its control may have sent the browser on
      // while it was shown); this one follows once it has loaded.
      held_ = Held{path, serial};
      return;
    }
    end_document();
    click_ms_ = -1;
    doc_ = std::make_unique<Document>();
    doc_->host = std::make_unique<PageHost>(browser_, path);
    PageHost& host = *doc_->host;
    // A control's window goes into the view, hidden until its box is known, before it is
    // shown: never a window of its own at the screen's corner.
    host.on_control_window = [this](plat::Hwnd h) {
      for (Form* f : Loaded_Forms())
        if (h && f->hWnd() == h) embed_window(*f, widget_, QRect(), false);
    };
    const std::string& html = browser_.document_html();
    if (doc_->markup.load_buffer(html.data(), html.size(), pugi::parse_default, pugi::encoding_utf8)) {
      // The objects exist before the page's first script asks for them.
      std::vector<pugi::xml_node> objects;
      for (pugi::xpath_node n : doc_->markup.select_nodes("//*[local-name()='object']")) objects.push_back(n.node());
      host.create_objects(objects);
      for (const auto& [element, control] : host.controls())
        if (Form* f = form_of(control)) embed_window(*f, widget_, QRect(), false);
    }
    serial_ = serial;
    loading_path_ = path;
    load_accepted_ = false;
    doc_->url = QUrl(qs(pages_url_of(path)));
    page_->setWebChannel(channel_);
    committing_ = true;
    page_->load(doc_->url);
  }

  void refuse(std::string_view url) override { refuse_url(std::string(url), true); }

  void stop() override {
    held_.reset();
    if (page_) page_->triggerAction(QWebEnginePage::Stop);
    serial_ = 0;
  }

  void end_page() override {
    held_.reset();
    end_document();
    if (page_) {
      page_->setWebChannel(nullptr);
      page_->load(QUrl("about:blank"));
    }
  }

  std::string eval(std::string_view js) override {
    if (!page_) return {};
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{qs(js)}).toJson(QJsonDocument::Compact));
    const QString wrapped = "(function () { try { var r = (0, eval)(" + literal.mid(1, literal.size() - 2) +
                            "); return r === undefined || r === null ? '' : String(r); }"
                            " catch (e) { return 'Error: ' + (e && e.message); } })()";
    auto result = std::make_shared<std::optional<std::string>>();
    page_->runJavaScript(wrapped, [result](const QVariant& v) { *result = v.toString().toStdString(); });
    QElapsedTimer t;
    t.start();
    while (!*result && t.elapsed() < kEvalWaitMs) {
      Do_Events();
      if (!*result && backend()) backend()->wait(5);
    }
    return result->value_or(std::string());
  }

  // Called from the backend while it brings the browser's form window up to date.
  void follow(QWidget* window, const QRect& at, bool shown) {
    if (!widget_) return;
    if (widget_->parentWidget() != window) widget_->setParent(window);
    if (widget_->geometry() != at) widget_->setGeometry(at);
    if (widget_->isVisible() != shown) widget_->setVisible(shown);
  }

  // The form window that held the widget goes.
  void leave(QWidget* window) {
    if (!widget_ || widget_->parentWidget() != window) return;
    widget_->hide();
    widget_->setParent(nullptr);
  }

  QWebEngineView* widget() const { return widget_; }
  WebBrowser& browser() const { return browser_; }

  // A document of the page starts its channel: the document being loaded (or on show) is the
  // one that started it last, and gets a new token; a token given before is spent.
  QString issue_token() {
    if (!page_ || !doc_) return {};
    if (!doc_->token.isEmpty()) spent_[doc_->token] = doc_->host->path;
    doc_->token = QUuid::createUuid().toString(QUuid::Id128);
    return doc_->token;
  }

  // The objects a call with this token may use: those of the document it was given to, while
  // that document is the view's and the page on show is one of ours.
  PageHost* caller_host(const QString& token) const {
    if (!page_ || !doc_ || !doc_->host || token.isEmpty() || token != doc_->token) return nullptr;
    const QUrl url = page_->url();
    if (url != doc_->url && pages_path_of(url.toString(QUrl::FullyEncoded).toStdString()).empty()) return nullptr;
    return doc_->host.get();
  }

  // The page a spent token was given to: a page of ours that still runs while the next
  // document is made and loaded, or while its own document ends ("" for a token never given).
  std::string left_by(const QString& token) const {
    const auto it = spent_.find(token);
    return it == spent_.end() ? std::string() : it->second;
  }

  void refused_call(const QString& op, const QString& name) const {
    const std::string url = page_ ? page_->url().toString().toStdString() : std::string();
    objhost::log_refused_request(url, op.toStdString(), name.toStdString(), "document outside the page root",
                                 objhost::E_ACCESSDENIED);
  }

  bool accept(const QUrl& url, QWebEnginePage::NavigationType type, bool main_frame) {
    (void)type;
    const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
    const std::string path = pages_path_of(text);
    if (!path.empty()) {
      if (!main_frame) return true;  // a frame of our pages
      if (!load_accepted_ && plat::iequals(path, loading_path_)) {
        load_accepted_ = true;
        return true;
      }
      // The page's own navigation (a link, location) goes through the browser: posted, and
      // done once no call of the page is on the stack.
      guarded([&] { browser_.Navigate(path); });
      return false;
    }
    if (url.scheme() == "about" && url.path() == "blank") return true;  // an empty document
    refuse_url(text, main_frame);
    return false;
  }

  void console(QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString& message, int line,
               const QString& source) {
    if (level != QWebEnginePage::ErrorMessageLevel) return;
    const std::string path = doc_ && doc_->host ? doc_->host->path : loading_path_;
    PageHost::report(browser_, path,
                     message.toStdString() + " (" + source.toStdString() + ":" + std::to_string(line) + ")");
  }

 private:
  static Form* form_of(objhost::Control* c) {
    const plat::Hwnd h = c->window();
    if (!h) return nullptr;
    for (Form* f : Loaded_Forms())
      if (f->hWnd() == h) return f;
    return nullptr;
  }

  void end_document() {
    if (!doc_) return;
    std::unique_ptr<Document> d = std::move(doc_);
    if (!d->token.isEmpty()) spent_[d->token] = d->host->path;
    if (widget_) release_embedded(widget_);
    d->host->end();
    if (std::optional<ProgramEnd> e = d->host->take_end()) throw *e;
  }

  void loaded(const QUrl& url, bool ok) {
    if (committing_) {
      committing_ = false;
      if (held_) {
        // From the program's loop, not from inside the engine's task.
        std::weak_ptr<bool> alive = alive_;
        Post([this, alive] {
          if (alive.expired() || !held_ || committing_) return;
          const Held h = *held_;
          held_.reset();
          load(h.path, h.serial);
        });
      }
    }
    if (!serial_ || !plat::iequals(pages_path_of(url.toString(QUrl::FullyEncoded).toStdString()), loading_path_))
      return;
    const uint64_t serial = serial_;
    serial_ = 0;
    // Reported from the program's loop, not from inside the engine's task.
    WebBrowser* b = &browser_;
    std::weak_ptr<bool> alive = alive_;
    Post([b, alive, serial, ok] {
      if (!alive.expired()) b->view_loaded(serial, ok);
    });
  }

  // Nothing refused is loaded. Only a web address of the top document, asked for after a
  // person's click or key in the view, goes to the browser outside the machine (once per
  // click); every other address is only logged. A frame, object or embed opens nothing.
  void refuse_url(const std::string& url, bool main_frame) {
    const bool outside = main_frame && opens_outside(url) && take_click();
    plat::log_event("page", {{"action", "navigation refused"},
                             {"url", url},
                             {"frame", main_frame ? "main" : "frame"},
                             {"document", doc_ && doc_->host ? doc_->host->path : std::string()},
                             {"opened", outside ? "outside" : "no"}});
    if (outside) plat::shell_execute(browser_.Parent().hWnd(), "open", url, "", "", kShowNormal);
  }

  bool take_click() {
    const bool fresh = click_ms_ >= 0 && clock().ticks_ms() - click_ms_ <= kClickCreditMs;
    click_ms_ = -1;
    return fresh;
  }

 public:
  // A person clicked or pressed a key in the view.
  void clicked() { click_ms_ = clock().ticks_ms(); }

 private:
  friend class Bridge;
  WebBrowser& browser_;
  Bridge bridge_;
  QPointer<QWebEngineView> widget_;
  Page* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  std::unique_ptr<Document> doc_;
  uint64_t serial_ = 0;
  std::string loading_path_;
  bool load_accepted_ = false;
  std::map<QString, std::string> spent_;  // tokens given to documents gone, and their pages
  int64_t click_ms_ = -1;                 // when a person last clicked in the view; -1 once used
  // A document is on its way and not yet loaded; a load asked for meanwhile is held.
  bool committing_ = false;
  struct Held {
    std::string path;
    uint64_t serial;
  };
  std::optional<Held> held_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

QString Bridge::document() { return view_.issue_token(); }

void Bridge::ask(const QString& token, const QString& op, const QVariant& id, const QString& name,
                 const QVariantList& args, int refs, int ticket) {
  if (!view_.caller_host(token)) {
    if (const std::string left = view_.left_by(token); !left.empty()) {
      // A page that still runs while it is being replaced: its calls are dropped, not answered
      // by the objects of the document after it, nor refused as a stranger's.
      plat::log_event("page", {{"action", "call dropped"},
                               {"document", left},
                               {"request", op.toStdString() + " " + name.toStdString()},
                               {"reason", "the document is leaving"}});
      return;
    }
    view_.refused_call(op, name);
    emit answered(token, ticket, PageHost::fail(objhost::E_ACCESSDENIED, "This page may not use objects"));
    return;
  }
  QPointer<Bridge> self(this);
  Post([self, token, ticket, req = HostRequest{op.toStdString(), id, name.toStdString(), args, refs}] {
    // The document that asked is still the view's, and still ours.
    if (!self) return;
    PageHost* host = self->view_.caller_host(token);
    if (!host) return;
    const QVariantList answer = host->answer(req);
    if (std::optional<ProgramEnd> e = host->take_end()) throw *e;
    if (self && self->view_.caller_host(token)) emit self->answered(token, ticket, answer);
  });
}

void Bridge::place(const QString& token, const QString& element, int x, int y, int width, int height) {
  PageHost* host = view_.caller_host(token);
  if (!host) return;
  host->set_box(element.toStdString(), objhost::Site::Box{x, y, width, height});
  for (const auto& [id, control] : host->controls()) {
    if (id != element.toStdString()) continue;
    const plat::Hwnd h = control->window();
    for (Form* f : Loaded_Forms())
      if (h && f->hWnd() == h) embed_window(*f, view_.widget(), QRect(x, y, width, height), width > 0 && height > 0);
  }
}

bool InputWatch::eventFilter(QObject* target, QEvent* e) {
  const bool click = e->type() == QEvent::MouseButtonRelease &&
                     static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
  bool key = false;
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    key = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
  }
  if ((!click && !key) || !target->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(target);
  for (WebView* v : engine().views)
    if (QWidget* view = v->widget(); view && (view == w || view->isAncestorOf(w))) v->clicked();
  return false;
}

bool Page::acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) {
  return view_.accept(url, type, main_frame);
}

void Page::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                    const QString& source) {
  view_.console(level, message, line, source);
}

// The engine's processes end with the program, however it ends. The engine's children end of
// themselves when the program closes its connections to them, as it does when it ends; but a
// program ended by SIGKILL (a kill by its id, taskend, Process_Kill) closes nothing itself,
// and a connection held open anywhere else would keep them waiting for good. So the kernel
// ends them: every engine process starts as ncu-engine-helper (beside this library), which
// asks for SIGKILL at its parent's death (PR_SET_PDEATHSIG) before it becomes the engine's
// own helper. That covers the processes the program starts itself. Without the sandbox the
// engine would fork its page processes from a process of its own (the zygote), whose children
// the parent-death signal does not reach: there the engine starts every process itself
// (--no-zygote, which the engine allows only without the sandbox). With the sandbox on, the
// zygote is the first process of its own process namespace, and the kernel ends the whole
// namespace with it. The signal follows the thread that started the process; the engine
// starts its processes from threads that last as long as the program.
void end_engine_with_program() {
  const std::string dir = folder_of_library(reinterpret_cast<const void*>(&end_engine_with_program));
  if (dir.empty()) return;
  const std::string helper = dir + "ncu-engine-helper";
  if (::access(helper.c_str(), X_OK) != 0) {
    plat::log_event("browser", {{"action", "engine helper missing"}, {"helper", helper}});
    return;
  }
  // The engine's own helper: one named for the program, one this program's parent named
  // (which started the program with its environment), or where the engine looks by itself.
  std::string engine;
  const char* named = std::getenv("QTWEBENGINEPROCESS_PATH");
  const char* inherited = std::getenv("NCU_ENGINE_PROCESS");
  if (named && *named && helper != named)
    engine = named;
  else if (inherited && *inherited)
    engine = inherited;
  else {
    QStringList places{QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)};
    if (QCoreApplication::instance()) places << QCoreApplication::applicationDirPath();
    for (const QString& at : places) {
      const std::string candidate = (at + "/QtWebEngineProcess").toStdString();
      if (!at.isEmpty() && ::access(candidate.c_str(), X_OK) == 0) {
        engine = candidate;
        break;
      }
    }
  }
  if (engine.empty()) return;  // the engine reports its own missing helper
  setenv("NCU_ENGINE_PROCESS", engine.c_str(), 1);
  setenv("NCU_ENGINE_OWNER", std::to_string(::getpid()).c_str(), 1);
  setenv("QTWEBENGINEPROCESS_PATH", helper.c_str(), 1);
  const char* off = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
  std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
  const bool sandbox_off = (off && *off) || flags.find("--no-sandbox") != std::string::npos;
  if (sandbox_off && flags.find("--no-zygote") == std::string::npos) {
    flags += flags.empty() ? "--no-zygote" : " --no-zygote";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
  }
}

// Before the engine's first object: the engine's processes, its sandbox and the page scheme.
void start_engine() {
  // The engine's sandbox does not run for the administrator; elsewhere it stays on.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  end_engine_with_program();
  // Asked for before the application object where the backend could (see web_module.cpp).
  if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QWebEngineUrlScheme scheme(kPagesScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// The table's functions (web_module.h).

std::unique_ptr<BrowserView> make_view(WebBrowser& browser) { return std::make_unique<WebView>(browser); }

void place_views(Form& form, QWidget* window) {
  for (WebView* v : engine().views) {
    WebBrowser& b = v->browser();
    if (&b.Parent() != &form) continue;
    v->follow(window, control_rect(b), control_shown(b));
  }
}

void release_views(QWidget* window) {
  for (WebView* v : engine().views) v->leave(window);
}

void close_views() {
  Engine& e = engine();
  for (WebView* v : e.views) v->close();
  e.profile.reset();
  e.scheme.reset();
  e.input.reset();
}

QWebEnginePage* page_of(const WebBrowser& browser) {
  for (WebView* v : engine().views)
    if (&v->browser() == &browser && v->widget()) return v->widget()->page();
  return nullptr;
}

QWidget* widget_of(const WebBrowser& browser) {
  for (WebView* v : engine().views)
    if (&v->browser() == &browser) return v->widget();
  return nullptr;
}

}  // namespace
}  // namespace forms::qt

const forms::qt::Web_Module* ncu_web_module() {
  using namespace forms::qt;
  static const Web_Module table = [] {
    start_engine();
    return Web_Module{&make_view, &place_views, &release_views, &close_views, &page_of, &widget_of};
  }();
  return &table;
}

#include "web_view.moc"
