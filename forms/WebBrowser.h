#pragma once
// The web browser control, in its first, minimal form: it navigates to a local page (a
// Windows path of the machine or a file: URL) and reports, from the message loop, that the
// document has completed. A page with frames completes each frame's document first, then
// its own; a page that is not there raises NavigateError and then completes the browser's
// error document, as a browser does, unless the handler cancels.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "forms/form.h"

namespace forms {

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

  // NavigateError(URL, StatusCode, Cancel): a page that is not there (status 404, as the
  // browser reports a missing file); setting Cancel keeps the error document from loading.
  std::function<void(const std::string& URL, int StatusCode, bool& Cancel)> NavigateError;
  // DocumentComplete(top_level, URL): top_level is false for the document of a frame.
  std::function<void(bool top_level, const std::string& URL)> DocumentComplete;

  static constexpr int kStatusNotFound = 404;

 private:
  void complete(uint64_t serial);

  std::string location_;
  std::string html_;
  int ready_state_ = 0;
  uint64_t pending_ = 0;
  uint64_t serial_ = 0;
  std::shared_ptr<bool> alive_;
};

// The Windows path of a local page: a Windows path as it is, a file: URL ("file:///C:/a/b.htm",
// "file://C:\a\b.htm") with %XX escapes decoded; empty for anything else.
std::string Local_Page_Path(std::string_view url);

}  // namespace forms
