#pragma once
// The browser view of a display backend: a WebBrowser whose pages a person sees in a real
// browser engine. The browser decides what to load and when (navigation stays posted and
// waits for calls on the stack); the view shows the page, gives it the same object host as
// the headless runtime and reports back when the document has loaded.

#include <cstdint>
#include <string>
#include <string_view>

namespace forms {

class BrowserView {
 public:
  virtual ~BrowserView() = default;
  // False once the display that made the view has gone; the browser then runs headless.
  virtual bool alive() const = 0;
  // Whether the view shows the page of a Windows path: only pages below the page root.
  virtual bool serves(std::string_view path) const = 0;
  // Ends the document on show (its controls hidden and terminated, its objects released)
  // and loads the page; WebBrowser::view_loaded(serial, ok) follows once it has loaded.
  virtual void load(const std::string& path, uint64_t serial) = 0;
  // A navigation the view does not show: refused, handed to the shell's open and logged.
  virtual void refuse(std::string_view url) = 0;
  virtual void stop() = 0;
  // Ends the document on show without loading another (the browser's form unloaded).
  virtual void end_page() = 0;
  // Runs script in the document on show and gives its result as text ("" for none; an
  // error as "Error: " and its message).
  virtual std::string eval(std::string_view js) = 0;
};

// The script that gives a page its host.request(req, cb) over a sender of plain values: one
// wire form for the headless runtime and the view (an expression whose value is a function
// wire(send), with wire.answerOf for the bridge's answers).
__attribute__((visibility("default"))) const char* host_wire_script();

// The address under which the view serves the page root's folder (the install folder's
// html\): ncu://pages/<path below it, "/" between the parts>.
constexpr const char* kPagesScheme = "ncu";
constexpr const char* kPagesHost = "pages";
constexpr const char* kPagesOrigin = "ncu://pages";

// The address of a page below the page root; empty for any other path.
__attribute__((visibility("default"))) std::string pages_url_of(std::string_view win_path);
// The Windows path of a page's address: only ncu://pages/ with plain parts (no "..", no
// drive, no user, port or look-alike host) whose file lies below the page root, also by its
// real file (no link out); empty for anything else. Parts are found without regard to case,
// as the machine finds its files.
__attribute__((visibility("default"))) std::string pages_path_of(std::string_view url);

// Whether a refused address may go to the browser outside the machine: an http or https
// address with a host, nothing else (no local path, drive letter, file or other scheme).
__attribute__((visibility("default"))) bool opens_outside(std::string_view url);

}  // namespace forms
