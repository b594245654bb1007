#pragma once
// The headless page runtime behind WebBrowser: one page's document, its script engine, its
// objects and timers. Private to the toolkit.

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "forms/WebBrowser.h"
#include "forms/controls.h"
#include "forms/loop.h"
#include "objhost/object.h"

namespace forms {

// What the page's script calls: the document, timers, navigation and the host requests.
// Nodes are named by small integers that stay valid for the life of the page.
class PageBridge : public QObject {
  Q_OBJECT
 public:
  explicit PageBridge(WebBrowser::Page& page) : page_(page) {}

  Q_INVOKABLE int byId(const QString& id);
  Q_INVOKABLE int createElement(const QString& tag);
  Q_INVOKABLE int parentOf(int node);
  Q_INVOKABLE QJSValue childrenOf(int node);
  Q_INVOKABLE QString tagName(int node);
  Q_INVOKABLE QString text(int node);
  Q_INVOKABLE void setText(int node, const QString& text);
  Q_INVOKABLE QString inner(int node);
  Q_INVOKABLE bool setInner(int node, const QString& markup);
  Q_INVOKABLE bool hasAttr(int node, const QString& name);
  Q_INVOKABLE QString attr(int node, const QString& name);
  Q_INVOKABLE void setAttr(int node, const QString& name, const QString& value);
  Q_INVOKABLE void removeAttr(int node, const QString& name);
  Q_INVOKABLE bool append(int parent, int child);
  Q_INVOKABLE bool remove(int parent, int child);
  Q_INVOKABLE int setTimer(const QJSValue& fn, int ms, bool repeat);
  Q_INVOKABLE void clearTimer(int id);
  Q_INVOKABLE void navigate(const QString& url);
  Q_INVOKABLE QString location();
  // A host request in plain values: the operation, the object's id, the member (or the class
  // to create, the file to read, the element of an <object>), the arguments (whole numbers,
  // texts, Booleans, null) and which of them are by reference (bit i for argument i). The
  // answer: [1, value] or [1, value, refs] (by-reference values written back), [0, number,
  // description] for a failure, or [-1, id] when the answer comes later through
  // __ncu_answer(id) and answerOf(id).
  Q_INVOKABLE QVariantList ask(const QString& op, const QVariant& id, const QString& name, const QVariantList& args,
                               int refs);
  Q_INVOKABLE QVariantList answerOf(int pending);
  Q_INVOKABLE void reportError(const QString& message);

 private:
  WebBrowser::Page& page_;
};

class PageHost;

// The site of one control on the page: its box is the <object>'s width and height until the
// page reports where the element lies.
class PageSite : public objhost::Site {
 public:
  PageSite(PageHost& host, pugi::xml_node element) : host_(host), element_(element) {}
  void navigate(std::string_view url) override;
  Box box() const override;
  plat::Hwnd main_window() const override;
  std::string document_path() const override;
  void window_made(plat::Hwnd window) override;
  void set_box(const Box& b) { box_ = b; }

 private:
  PageHost& host_;
  pugi::xml_node element_;
  std::optional<Box> box_;
};

// A host request of a page in plain values: the operation, the object's id, the member (or
// the class to create, the file to read, the element of an <object>), the arguments (whole
// numbers, texts, Booleans, null) and which of them are by reference.
struct HostRequest {
  std::string op;
  QVariant id;
  std::string name;
  QVariantList args;
  int refs = 0;  // bit i: argument i is by reference
};

// The objects of one document and the answers to its host requests, in one place for the
// headless runtime and the browser view of the display: the site lock, creation and
// negotiation, <param>s and sites of controls, calls by name with by-reference and optional
// arguments, failures as numbers, stale ids, reads inside the install folder.
class __attribute__((visibility("default"))) PageHost {
 public:
  PageHost(WebBrowser& browser, std::string path);
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // Creates, negotiates, initialises, sites and shows the object of an <object> element; a
  // refused or failing one leaves the element empty.
  void create_object(pugi::xml_node element);
  // Creates the objects of the elements in order, as one call on the stack: a navigation
  // that a control asks for while it is shown waits until the last has been shown.
  void create_objects(const std::vector<pugi::xml_node>& elements);
  // The answer: [1, value] or [1, value, refs], or [0, number, description]. While it runs
  // the browser counts a call on the stack (navigations wait for it).
  QVariantList answer(const HostRequest& req);
  // Hides and terminates the controls (once), as a call on the stack (a navigation they ask
  // for waits); objects are released with the host.
  void end();
  bool ended() const { return ended_; }
  bool allowed() const { return allowed_; }
  // The program's end, raised by a member during answer(): the caller raises it again once
  // the script has returned. on_end runs when it is caught (the headless runtime interrupts
  // its script there).
  std::optional<ProgramEnd> take_end();
  bool end_pending() const { return end_.has_value(); }
  std::function<void()> on_end;
  // A control's window was made, before it is first shown (the view embeds it there).
  std::function<void(plat::Hwnd)> on_control_window;
  // The controls of <object> elements with an id, for the view to place their windows.
  std::vector<std::pair<std::string, objhost::Control*>> controls() const;
  // Where the page lays out the <object> of an element (pixels of the page's view).
  void set_box(std::string_view element_id, const objhost::Site::Box& box);

  static QVariantList fail(objhost::HRESULT hr, const std::string& description);
  // A script error of a page: kept in the browser's script_errors() and logged.
  static void report(WebBrowser& browser, const std::string& path, const std::string& message);

  WebBrowser& browser;
  const std::string path;  // Windows path of the document

 private:
  friend class PageSite;
  struct HostObject {
    std::unique_ptr<objhost::Object> object;
    std::unique_ptr<PageSite> site;
    std::string element_id;
  };
  QVariantList answer_call(const HostRequest& req);
  static QVariant to_variant(const objhost::Value& v);
  static objhost::Value from_variant(const QVariant& v, bool& ok);
  static bool by_ref(const HostRequest& req, qsizetype i);
  // Arguments past these cannot be by reference (no member takes that many).
  static constexpr qsizetype kRefBits = 31;

  std::map<int, HostObject> objects_;
  std::optional<ProgramEnd> end_;
  bool allowed_ = false;
  bool ended_ = false;
};

class WebBrowser::Page {
 public:
  Page(WebBrowser& browser, std::string path, const std::string& html);
  ~Page();

  // The load: objects and scripts in document order, then onload. False when the page was
  // replaced or ended on the way.
  bool load();
  // Hides and terminates the controls, stops the timers; objects are released with the page.
  void end();
  bool ended() const { return ended_; }

  // Runs script; the result as text, an error as "Error: ...".
  std::string eval(std::string_view js, std::string_view file = "eval");
  // Calls a page function of the prelude by name with arguments.
  QJSValue call_prelude(const char* name, const QJSValueList& args);
  int element(std::string_view id);

  WebBrowser& browser;
  const std::string path;  // Windows path of the document

  // A host request of the page: answered at once, or later from the loop (async_answers).
  QVariantList request(HostRequest req);
  QVariantList take_answer(int pending_id);

 private:
  friend class PageBridge;
  struct PageTimer {
    std::unique_ptr<Timer> timer;
    QJSValue fn;
    bool repeat = false;
  };

  int node_id(pugi::xml_node n);
  pugi::xml_node node(int id) const;
  void to_limbo(pugi::xml_node parent);
  bool inside_page(pugi::xml_node n) const;
  void run_script(pugi::xml_node element);
  void fire_timer(int id);
  void drop_spent_timers();
  void report(const std::string& message);
  // Runs fn as one entry into the page's script: a call of the page (navigation and the end
  // of the page wait for it) under the script bound. False when the bound interrupted it,
  // which is reported here.
  template <class F>
  bool script_entry(F&& fn);
  // The end of the program, caught where a member raised it inside the script engine, is
  // raised again once the engine has returned.
  void raise_end();
  void deliver(int pending_id);

  pugi::xml_document doc_;
  bool parsed_ = false;
  pugi::xml_node limbo_;  // nodes taken out of the page, kept so that scripts may hold them
  std::vector<pugi::xml_node> nodes_;
  std::unordered_map<pugi::xml_node_struct*, int> node_ids_;
  std::unique_ptr<QJSEngine> engine_;
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<PageHost> host_;
  std::map<int, PageTimer> timers_;
  std::vector<int> spent_;  // timers that fired for good or were cleared
  int next_timer_ = 1;
  std::map<int, HostRequest> pending_;     // requests whose answer comes from the loop
  std::map<int, QVariantList> delivered_;  // their answers while the page takes them
  QJSValue answer_fn_;                     // the prelude's __ncu_answer
  int next_pending_ = 1;
  bool ended_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The script that gives a page its window, document and elements over PageBridge.
extern const char* const kPagePrelude;
// The wire form of host requests, shared with the browser view (host_wire_script).
extern const char* const kHostWire;

}  // namespace forms
