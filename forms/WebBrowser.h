#pragma once
// The web browser control: it navigates to a local page (a Windows path of the machine or a
// file: URL) and reports, from the message loop, that the document has completed. A page
// with frames completes each frame's document first, then its own; a page that is not there
// raises NavigateError and then completes the browser's error document, as a browser does,
// unless the handler cancels.
//
// Headless, a page runs in a script engine of its own: its markup (well-formed XHTML) is
// parsed, then in document order each <object> is created through the object host (site
// lock and safety negotiation included), given its <param>s, sited and shown, and each
// <script> is run; then the page's onload, then DocumentComplete. Page timers are timers of
// the browser's form and fire in any Do_Events, also inside a library's wait. Navigation is
// always posted and never happens while a call of the page is on the stack; the replaced
// page's controls get Hide, then Terminate.
//
// Pages reach the object host through `host.request(request, callback)` (pages/ncu.js wraps
// it): the answer comes at once, or with async_answers(true) from the next Do_Events, the
// order a displayed browser answers in.
//
// A script that never returns is interrupted after kScriptEntryBoundSeconds of one entry.
//
// On a display that offers a browser view (forms/qt) the pages are shown there instead, with
// the same object host; the browser of a hidden page loader keeps its pages headless.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/scope_end.h"
#include "forms/form.h"

namespace forms {

class BrowserView;

class WebBrowser : public Control {
 public:
  WebBrowser(Form* form, std::string name, Control* container = nullptr);
  ~WebBrowser() override;

  // Starts loading the page; its form is loaded first when it is not (using a control loads
  // its form). The document completes in a later Do_Events; a new Navigate before that
  // replaces the pending one, so only the last page completes.
  void Navigate(std::string_view url);
  void Stop();

  // The URL of the last navigation, as given.
  std::string LocationURL() const { return location_; }
  // True between Navigate and the completion of its page.
  bool Busy() const { return pending_ != 0; }
  // READYSTATE: 0 uninitialised, 1 loading, 4 complete.
  int ReadyState() const { return ready_state_; }
  // The markup of the loaded page (empty for the error document).
  const std::string& document_html() const { return html_; }

  // What tests and the program without a display do with the loaded page. Elements are
  // named by their id; false (or "") when the page or the element is not there.
  std::string text(std::string_view id);
  bool click(std::string_view id);
  bool set_value(std::string_view id, std::string_view value);
  bool check(std::string_view id, bool on);
  // Runs script in the page and gives its result as text ("" without a page); an error
  // gives "Error: " and its message, and is kept in script_errors().
  std::string eval(std::string_view js);
  // Answers the page's host requests from the next Do_Events instead of at once.
  void async_answers(bool later) { async_answers_ = later; }
  // Errors that the page's scripts raised and nobody caught, oldest first.
  const std::vector<std::string>& script_errors() const { return script_errors_; }

  // The browser of a hidden page loader: its pages run headless, also on a display, so that
  // their work is done when the document completes.
  void set_hidden_page(bool hidden) { hidden_page_ = hidden; }
  // The view that shows the pages on a display; nullptr while they run headless.
  BrowserView* view() const { return view_.get(); }
  // The view's report that the document of a navigation has loaded (ok false: it did not).
  void view_loaded(uint64_t serial, bool ok);

  // NavigateError(URL, StatusCode, Cancel): a page that is not there (status 404, as the
  // browser reports a missing file); setting Cancel keeps the error document from loading.
  std::function<void(const std::string& URL, int StatusCode, bool& Cancel)> NavigateError;
  // DocumentComplete(top_level, URL): top_level is false for the document of a frame.
  std::function<void(bool top_level, const std::string& URL)> DocumentComplete;

  static constexpr int kStatusNotFound = 404;

  class Page;

 private:
  friend class Page;
  friend class PageHost;
  void form_unloaded() override;
  void complete(uint64_t serial);
  // Whether the page of the current navigation goes to a view (made here when the display
  // offers one).
  bool use_view();
  void complete_in_view(uint64_t serial, const std::string& path);
  // Ends the current page: its controls are hidden and terminated, its objects released.
  void end_page();
  // Entries into the page's script and calls of its objects nest; while one is on the
  // stack, navigations and the end of the page wait. busy() holds one for the caller's scope.
  [[nodiscard]] auto busy() {
    ++depth_;
    return Scope_End([this] { leave(); });
  }
  void leave();

  std::shared_ptr<Page> page_;
  std::unique_ptr<BrowserView> view_;
  bool hidden_page_ = false;
  std::vector<std::shared_ptr<Page>> ended_;  // ended pages, dropped when nothing runs in them
  std::vector<std::string> script_errors_;
  bool async_answers_ = false;
  int depth_ = 0;
  uint64_t deferred_ = 0;  // a navigation that came while the page was busy
  int next_object_id_ = 1;

  std::string location_;
  std::string html_;
  int ready_state_ = 0;
  uint64_t pending_ = 0;
  uint64_t serial_ = 0;
  std::shared_ptr<bool> alive_;
};

// Seconds that one entry into a page's script (its load, a timer, an event handler) may run
// before the script is interrupted; the time of the host calls it makes does not count. The
// interruption is the page's script error (logged), and the program goes on as after any.
constexpr int kScriptEntryBoundSeconds = 10;

// Changes the bound of every page of the process (tests make it small); gives the previous.
std::chrono::milliseconds set_script_entry_bound(std::chrono::milliseconds bound);

// The Windows path of a local page: a Windows path as it is, a file: URL ("file:///C:/a/b.htm",
// "file://C:\a\b.htm") with %XX escapes decoded; empty for anything else.
std::string Local_Page_Path(std::string_view url);

// Compiles a script without running it: empty when it compiles, else the engine's message
// (a lint of our pages).
std::string script_syntax_error(std::string_view code);

// The address a page names (a link, a frame, a script, a navigation): as given when it is a
// full address, else beside the page (query and fragment dropped).
std::string resolve_page_url(std::string_view page_path, std::string_view url);

}  // namespace forms
