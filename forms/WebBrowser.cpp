#include "forms/WebBrowser.h"

#include <cctype>
#include <optional>
#include <vector>

#include "forms/backend.h"
#include "forms/browser_view.h"
#include "forms/loop.h"
#include "forms/page_runtime.h"
#include "objhost/host.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace forms {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The src values of the <frame> and <iframe> elements of a page, in document order.
std::vector<std::string> frame_sources(const std::string& html) {
  std::vector<std::string> out;
  const std::string lower = plat::ascii_lower(html);
  size_t pos = 0;
  while ((pos = lower.find('<', pos)) != std::string::npos) {
    size_t name_end = pos + 1;
    while (name_end < lower.size() && std::isalpha(static_cast<unsigned char>(lower[name_end]))) ++name_end;
    const std::string name = lower.substr(pos + 1, name_end - pos - 1);
    const size_t tag_end = lower.find('>', name_end);
    if (tag_end == std::string::npos) break;
    if (name == "frame" || name == "iframe") {
      for (size_t a = lower.find("src", name_end); a != std::string::npos && a < tag_end;
           a = lower.find("src", a + 3)) {
        // "src" as an attribute name of its own, followed by "=".
        if (!std::isspace(static_cast<unsigned char>(lower[a - 1]))) continue;
        size_t v = a + 3;
        while (v < tag_end && std::isspace(static_cast<unsigned char>(lower[v]))) ++v;
        if (v >= tag_end || lower[v] != '=') continue;
        ++v;
        while (v < tag_end && std::isspace(static_cast<unsigned char>(lower[v]))) ++v;
        size_t end = v;
        if (v < tag_end && (html[v] == '"' || html[v] == '\'')) {
          const char q = html[v++];
          end = html.find(q, v);
          if (end == std::string::npos || end > tag_end) end = tag_end;
        } else {
          while (end < tag_end && !std::isspace(static_cast<unsigned char>(html[end]))) ++end;
        }
        out.push_back(html.substr(v, end - v));
        break;
      }
    }
    pos = tag_end + 1;
  }
  return out;
}

// A text as a script string literal.
std::string js_string(std::string_view s) {
  static const char* digits = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += digits[c >> 4];
      out += digits[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The page root as a full path ending in a backslash when the page lies below it; empty otherwise.
std::string root_above(std::string_view page_path) {
  std::string root = plat::win_full_path(objhost::page_root());
  if (root.empty()) return {};
  if (root.back() != '\\') root += '\\';
  const std::string page = plat::win_full_path(page_path);
  if (page.size() <= root.size() || !plat::istarts_with(page, root)) return {};
  return root;
}

}  // namespace

std::string Local_Page_Path(std::string_view url) {
  std::string u(plat::trim(url));
  if (plat::drive_letter(u) && u.size() > 2 && (u[2] == '\\' || u[2] == '/')) {
    for (auto& c : u)
      if (c == '/') c = '\\';
    return u;
  }
  if (!plat::istarts_with(u, "file:")) return {};
  std::string rest = u.substr(5);
  size_t i = 0;
  while (i < rest.size() && (rest[i] == '/' || rest[i] == '\\')) ++i;
  std::string path;
  for (; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && hex_digit(rest[i + 1]) >= 0 && hex_digit(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex_digit(rest[i + 1]) * 16 + hex_digit(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i] == '/' ? '\\' : rest[i];
    }
  }
  if (!plat::drive_letter(path) || path.size() < 3 || path[2] != '\\') return {};
  return path;
}

std::string resolve_page_url(std::string_view page_path, std::string_view url) {
  std::string src(plat::trim(url));
  if (!Local_Page_Path(src).empty() || plat::istarts_with(src, "http:") || plat::istarts_with(src, "https:") ||
      plat::istarts_with(src, "about:"))
    return src;
  if (const size_t cut = src.find_first_of("?#"); cut != std::string::npos) src.erase(cut);
  for (auto& c : src)
    if (c == '/') c = '\\';
  if (const std::string root = root_above(page_path); !root.empty()) {
    // Below the page root an address resolves as the view resolves it under its own scheme:
    // a leading backslash is the root, and ".." stops there.
    std::vector<std::string> parts;
    if (src.empty() || src[0] != '\\')
      parts = plat::split(plat::win_parent(plat::win_full_path(page_path)).substr(root.size() - 1), '\\');
    for (const std::string& part : plat::split(src, '\\')) {
      if (part == "..") {
        while (!parts.empty() && parts.back().empty()) parts.pop_back();
        if (!parts.empty()) parts.pop_back();
      } else if (part != ".") {
        parts.push_back(part);
      }
    }
    std::string out = root;
    for (const std::string& part : parts) {
      if (part.empty()) continue;
      if (out.back() != '\\') out += '\\';
      out += part;
    }
    return out;
  }
  const std::string joined = plat::win_join(plat::win_parent(page_path), src);
  const std::string full = plat::win_full_path(joined);
  return full.empty() ? joined : full;
}

WebBrowser::WebBrowser(Form* form, std::string name, Control* container)
    : Control(form, std::move(name), container), alive_(std::make_shared<bool>(true)) {}

WebBrowser::~WebBrowser() {
  *alive_ = false;
  pending_ = 0;
  if (page_) {
    page_->end();
    page_.reset();
  }
  ended_.clear();
  view_.reset();
}

void WebBrowser::leave() {
  if (--depth_ > 0) return;
  if (deferred_) {
    const uint64_t serial = deferred_;
    deferred_ = 0;
    std::weak_ptr<bool> alive = alive_;
    Post([this, alive, serial] {
      if (auto a = alive.lock(); a && *a) complete(serial);
    });
  }
  if (!ended_.empty()) {
    std::weak_ptr<bool> alive = alive_;
    Post([this, alive] {
      if (auto a = alive.lock(); a && *a && depth_ == 0) ended_.clear();
    });
  }
}

void WebBrowser::form_unloaded() {
  // The page ends with its window, from the loop: its controls' Hide and Terminate may let
  // messages run, which an unload must not do midway.
  std::weak_ptr<bool> alive = alive_;
  Post([this, alive] {
    if (auto a = alive.lock(); a && *a && depth_ == 0 && !Parent().Loaded()) {
      end_page();
      if (view_) view_->end_page();
    }
  });
}

void WebBrowser::end_page() {
  if (!page_) return;
  // The page is kept among the ended ones whatever its end does: it is dropped only when
  // nothing runs in it any more.
  std::shared_ptr<Page> p = std::move(page_);
  const auto busy = this->busy();
  ended_.push_back(p);
  p->end();
}

std::string WebBrowser::text(std::string_view id) {
  if (view_)
    return view_->eval("(function () { var e = document.getElementById(" + js_string(id) +
                       "); return e ? e.textContent : ''; })()");
  if (!page_) return {};
  const int n = page_->element(id);
  if (n < 0) return {};
  return page_->eval("document.getElementById(" + js_string(id) + ").textContent", "test");
}

bool WebBrowser::click(std::string_view id) {
  if (view_)
    return view_->eval("(function () { var e = document.getElementById(" + js_string(id) +
                       "); if (!e) return 0; e.click(); return 1; })()") == "1";
  if (!page_) return false;
  const int n = page_->element(id);
  if (n < 0) return false;
  page_->call_prelude("__ncu_click", {QJSValue(n)});
  return true;
}

bool WebBrowser::set_value(std::string_view id, std::string_view value) {
  if (view_)
    return view_->eval("(function () { var e = document.getElementById(" + js_string(id) +
                       "); if (!e) return 0; e.value = " + js_string(value) + "; return 1; })()") == "1";
  if (!page_ || page_->element(id) < 0) return false;
  page_->eval("document.getElementById(" + js_string(id) + ").value = " + js_string(value), "test");
  return true;
}

bool WebBrowser::check(std::string_view id, bool on) {
  if (view_)
    return view_->eval("(function () { var e = document.getElementById(" + js_string(id) +
                       "); if (!e) return 0; e.checked = " + (on ? "true" : "false") + "; return 1; })()") == "1";
  if (!page_ || page_->element(id) < 0) return false;
  page_->eval("document.getElementById(" + js_string(id) + ").checked = " + (on ? "true" : "false"), "test");
  return true;
}

std::string WebBrowser::eval(std::string_view js) {
  if (view_) return view_->eval(js);
  if (!page_) return {};
  return page_->eval(js, "eval");
}

void WebBrowser::Navigate(std::string_view url) {
  if (!Parent().Loaded()) Parent().Load();
  location_ = std::string(url);
  // What a person sees: the page the window opens (tests of programs read it from the log).
  plat::log_event("browser", {{"action", "navigate"}, {"form", Parent().Name()}, {"url", location_}});
  ready_state_ = 1;
  const uint64_t serial = ++serial_;
  pending_ = serial;
  std::weak_ptr<bool> alive = alive_;
  Post([this, alive, serial] {
    if (auto a = alive.lock(); a && *a) complete(serial);
  });
}

void WebBrowser::Stop() {
  pending_ = 0;
  if (view_) view_->stop();
  if (ready_state_ == 1) ready_state_ = 4;
}

void WebBrowser::complete(uint64_t serial) {
  if (pending_ != serial) return;  // replaced or stopped
  if (depth_ > 0) {
    // A call of the page is on the stack: the page goes once it has returned.
    deferred_ = serial;
    return;
  }
  if (use_view()) {
    complete_in_view(serial, Local_Page_Path(location_));
    return;
  }
  ended_.clear();
  end_page();
  if (pending_ != serial) return;  // a control's Hide or Terminate navigated again
  if (!Parent().Loaded()) {
    pending_ = 0;
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // Whether this navigation may still report: the control exists, its form is loaded and no
  // later navigation replaced it.
  auto still_on = [&] {
    auto a = alive.lock();
    if (!a || !*a) return false;
    if (pending_ == serial && Parent().Loaded()) return true;
    if (pending_ == serial) pending_ = 0;  // its form unloaded: the page ends with it
    return false;
  };

  const std::string path = Local_Page_Path(location_);
  const auto bytes = path.empty() ? std::nullopt : plat::read_file(path);
  if (!bytes) {
    bool cancel = false;
    if (NavigateError) NavigateError(location_, kStatusNotFound, cancel);
    if (!still_on()) return;
    pending_ = 0;
    ready_state_ = 4;
    html_.clear();
    if (!cancel && DocumentComplete) DocumentComplete(true, location_);
    return;
  }
  html_ = *bytes;
  page_ = std::make_shared<Page>(*this, path, html_);
  {
    std::shared_ptr<Page> p = page_;
    bool current = false;
    {
      const auto busy = this->busy();
      current = p->load();
    }
    if (!current || !still_on()) return;
  }
  for (const auto& src : frame_sources(html_)) {
    if (DocumentComplete) DocumentComplete(false, resolve_page_url(path, src));
    if (!still_on()) return;
  }
  pending_ = 0;
  ready_state_ = 4;
  if (DocumentComplete) DocumentComplete(true, location_);
}

bool WebBrowser::use_view() {
  if (view_ && !view_->alive()) view_.reset();
  if (!view_ && !hidden_page_)
    if (Backend* b = backend()) view_ = b->browser_view(*this);
  return view_ != nullptr;
}

void WebBrowser::complete_in_view(uint64_t serial, const std::string& path) {
  if (path.empty() || !view_->serves(path)) {
    // Only the install folder's pages are shown; the page on show stays.
    pending_ = 0;
    ready_state_ = 4;
    view_->refuse(location_);
    return;
  }
  const auto bytes = plat::read_file(path);
  if (!bytes) {
    bool cancel = false;
    if (NavigateError) NavigateError(location_, kStatusNotFound, cancel);
    if (pending_ != serial) return;
    pending_ = 0;
    ready_state_ = 4;
    if (!cancel && DocumentComplete) DocumentComplete(true, location_);
    return;
  }
  ended_.clear();
  end_page();  // a page that ran headless before the view was there
  if (pending_ != serial) return;
  html_ = *bytes;
  view_->load(path, serial);
}

void WebBrowser::view_loaded(uint64_t serial, bool ok) {
  (void)ok;  // a document that did not load completes as the browser's error page does
  if (pending_ != serial) return;
  std::weak_ptr<bool> alive = alive_;
  auto still_on = [&] {
    auto a = alive.lock();
    return a && *a && pending_ == serial && Parent().Loaded();
  };
  if (!Parent().Loaded()) {
    pending_ = 0;
    return;
  }
  const std::string path = Local_Page_Path(location_);
  for (const auto& src : frame_sources(html_)) {
    if (DocumentComplete) DocumentComplete(false, resolve_page_url(path, src));
    if (!still_on()) return;
  }
  pending_ = 0;
  ready_state_ = 4;
  if (DocumentComplete) DocumentComplete(true, location_);
}

}  // namespace forms
