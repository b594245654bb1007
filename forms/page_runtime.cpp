/*
 * Runs a page without showing it: the markup becomes a pugixml tree, its scripts run in a
 * QJSEngine and its object elements become host objects. Loading takes objects and scripts in
 * document order, then onload; later, timers and posted answers enter the script again. Script
 * reaches the tree through the bridge by node number, so nodes are parked in a limbo element
 * instead of being freed. Host requests go through PageHost, which the script's page shares with
 * its controls' sites. A ProgramEnd raised by a host call is held there and thrown again once the
 * engine has returned.
 */
#include "forms/page_runtime.h"

#include <QCoreApplication>
#include <cmath>
#include <sstream>

#include "forms/backend.h"
#include "forms/form.h"
#include "forms/loop.h"
#include "forms/script_watchdog.h"
#include "objhost/host.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace forms {

namespace {

// The script engine needs an application object; a program with the display backend has
// made one already, a program without a display gets a plain one here.
void ensure_application() {
  if (QCoreApplication::instance()) return;
  // QCoreApplication keeps references to argc and argv for its whole life, so they are static like
  // the object itself.
  static int argc = 1;
  static char name[] = "ncu-page";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toStdString(); }

// Joins text and CDATA in document order, descending into child elements: "a<b>b</b>c" gives
// "abc". Comments are skipped. A script body wrapped in CDATA comes out as bare code.
std::string text_of(pugi::xml_node n) {
  std::string out;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      out += c.value();
    else if (c.type() == pugi::node_element)
      out += text_of(c);
  }
  return out;
}

// Names match without regard to case and the first match wins. A null node or a missing attribute
// gives an empty attribute, whose value() is "", so callers read values without testing first.
pugi::xml_attribute find_attr(pugi::xml_node n, std::string_view name) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (plat::iequals(a.name(), name)) return a;
  return {};
}

// Integers in a value the page gives as a width ("300", "300px"); 0 otherwise.
int leading_int(const char* s) {
  int v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + (*s - '0');
  return v;
}

// Fills the eight digits from the right, four bits at a time. The cast to unsigned makes the shift
// bring in zeros for failure codes, which are negative: -1 gives 0xFFFFFFFF.
std::string hex_text(objhost::HRESULT hr) {
  static const char* digits = "0123456789ABCDEF";
  auto v = static_cast<uint32_t>(hr);
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 0xf];
  return "0x" + s;
}

class ParamBag : public objhost::PropertyBag {
 public:
  // Takes only direct param children and copies their texts, so later changes to the page do not
  // reach the bag. Read returns the first of two params with the same name.
  explicit ParamBag(pugi::xml_node object) {
    for (pugi::xml_node p = object.first_child(); p; p = p.next_sibling())
      if (p.type() == pugi::node_element && plat::iequals(p.name(), "param"))
        values_.emplace_back(find_attr(p, "name").value(), find_attr(p, "value").value());
  }
  bool Read(std::string_view name, objhost::Value& out) const override {
    for (const auto& [n, v] : values_) {
      if (plat::iequals(n, name)) {
        out = objhost::Value::bstr(v);
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

}  // namespace

// Uses an engine of its own, so the check leaves no trace in a page. The code goes in as a
// property rather than being pasted into the script text, so its quotes and line breaks need no
// escaping. An empty result means that it compiles.
std::string script_syntax_error(std::string_view code) {
  ensure_application();
  QJSEngine engine;
  engine.globalObject().setProperty("__source", qs(code));
  // The Function constructor compiles its body without running it.
  const QJSValue r = engine.evaluate("new Function(__source); ''");
  return r.isError() ? ss(r.toString()) + " (line " + std::to_string(r.property("lineNumber").toInt()) + ")"
                     : std::string();
}

// ---------------------------------------------------------------- the page

WebBrowser::Page::Page(WebBrowser& b, std::string p, const std::string& html) : browser(b), path(std::move(p)) {
  const auto result = doc_.load_buffer(html.data(), html.size(), pugi::parse_default, pugi::encoding_utf8);
  parsed_ = static_cast<bool>(result);
  if (!parsed_)
    report(std::string("The page is not well-formed: ") + result.description() + " at byte " +
           std::to_string(result.offset));
  // Elements that are detached or not yet placed live under this node. It belongs to the same
  // document, so moving an element there keeps its handle and its number valid. Searches and
  // parent lookups must skip it.
  limbo_ = doc_.append_child("ncu-limbo");
  host_ = std::make_unique<PageHost>(browser, path);
  ensure_application();
  engine_ = std::make_unique<QJSEngine>();
  // Interrupting the engine makes the running script unwind soon after a host call has ended the
  // program; the ProgramEnd itself is thrown later, by raise_end.
  host_->on_end = [this] { engine_->setInterrupted(true); };
  bridge_ = std::make_unique<PageBridge>(*this);
  // Without this, the engine would take ownership of a parentless QObject and its garbage
  // collector could delete the bridge that bridge_ owns.
  QJSEngine::setObjectOwnership(bridge_.get(), QJSEngine::CppOwnership);
  engine_->globalObject().setProperty("__native", engine_->newQObject(bridge_.get()));
  // Must be set before the prelude runs, because the prelude calls __ncu_wire while it is being
  // evaluated.
  engine_->globalObject().setProperty("__ncu_wire", engine_->evaluate(kHostWire, "wire"));
  const QJSValue r = engine_->evaluate(kPagePrelude, "prelude");
  if (r.isError()) report("prelude: " + ss(r.toString()));
  answer_fn_ = engine_->globalObject().property("__ncu_answer");
}

WebBrowser::Page::~Page() {
  *alive_ = false;
  // Script values held by the timers and answer_fn_ are released before the engine that made them,
  // and the engine goes before the bridge that its __native object wraps.
  timers_.clear();
  pending_.clear();
  answer_fn_ = QJSValue();
  host_.reset();
  engine_.reset();
  bridge_.reset();
}

void WebBrowser::Page::report(const std::string& message) { PageHost::report(browser, path, message); }

void PageHost::report(WebBrowser& browser, const std::string& path, const std::string& message) {
  browser.script_errors_.push_back(message);
  plat::log_event("page", {{"action", "script error"}, {"document", path}, {"message", message}});
}

template <class F>
bool WebBrowser::Page::script_entry(F&& fn) {
  // The inner block closes before raise_end, so the busy mark and the script entry are gone when a
  // held ProgramEnd is thrown. That throw also comes before the report, so an interruption caused
  // by the program's end is not logged as a script that ran too long. Callers must drop their
  // result when this returns false.
  bool interrupted = false;
  {
    const auto busy = browser.busy();
    ScriptEntry entry(*engine_);
    fn();
    interrupted = entry.end();
  }
  raise_end();
  if (interrupted)
    report("Script interrupted: one run of the page's script took longer than " +
           std::to_string(script_entry_bound().count()) + " ms");
  return !interrupted;
}

// A number is the node's index in nodes_, given at the first request and not reused: the third
// element asked for gets 2. The map's key is the node's address, which is why a numbered element
// must not be freed; its address could come back as another node under the old number. Null, text
// and limbo give -1.
int WebBrowser::Page::node_id(pugi::xml_node n) {
  if (!n || n.type() != pugi::node_element || n == limbo_) return -1;
  auto it = node_ids_.find(n.internal_object());
  if (it != node_ids_.end()) return it->second;
  const int id = static_cast<int>(nodes_.size());
  nodes_.push_back(n);
  node_ids_[n.internal_object()] = id;
  return id;
}

// An unknown number gives a null node, on which pugixml's reads return empty results, so the
// bridge's readers need no check of their own.
pugi::xml_node WebBrowser::Page::node(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= nodes_.size()) return {};
  return nodes_[static_cast<size_t>(id)];
}

// Elements are moved because scripts may still hold their numbers. Text and other nodes have no
// number and can be deleted. Each pass takes the current first child, so the loop ends when the
// parent is empty.
void WebBrowser::Page::to_limbo(pugi::xml_node parent) {
  while (pugi::xml_node c = parent.first_child()) {
    if (c.type() == pugi::node_element)
      limbo_.append_move(c);
    else
      parent.remove_child(c);
  }
}

bool WebBrowser::Page::inside_page(pugi::xml_node n) const {
  for (; n; n = n.parent())
    if (n == limbo_) return false;
  return true;
}

// Skips limbo, so a created element is not found by its id until it has been appended. The id
// value is compared exactly, unlike attribute names.
int WebBrowser::Page::element(std::string_view id) {
  pugi::xml_node found;
  for (pugi::xml_node top = doc_.first_child(); top && !found; top = top.next_sibling()) {
    if (top == limbo_) continue;
    found = top.find_node([&](pugi::xml_node n) {
      return n.type() == pugi::node_element && std::string_view(find_attr(n, "id").value()) == id;
    });
    // find_node looks only below its starting node, so the top element is tested separately; a
    // descendant with the same id wins over it.
    if (!found && top.type() == pugi::node_element && std::string_view(find_attr(top, "id").value()) == id) found = top;
  }
  return node_id(found);
}

// Returns false when the page ended or was replaced on the way, and the caller must then not treat
// it as loaded. A page that could not be parsed runs nothing and returns true.
bool WebBrowser::Page::load() {
  if (!parsed_) return true;
  // The steps are gathered before any runs, so scripts can change the tree without disturbing the
  // walk. Elements that a script adds are not run here, and one it removes still is, since its
  // node survives in limbo.
  std::vector<pugi::xml_node> steps;
  struct Walker : pugi::xml_tree_walker {
    std::vector<pugi::xml_node>* out;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_element && (plat::iequals(n.name(), "object") || plat::iequals(n.name(), "script")))
        out->push_back(n);
      return true;
    }
  } walker;
  walker.out = &steps;
  doc_.traverse(walker);
  // A step can run events that destroy this page. The weak pointer is tested first, so ended_ and
  // browser are not read from a page that is gone.
  std::weak_ptr<bool> alive = alive_;
  auto current = [&] { return !alive.expired() && !ended_ && browser.page_.get() == this; };
  for (pugi::xml_node n : steps) {
    if (!current()) return false;
    if (plat::iequals(n.name(), "object"))
      host_->create_object(n);
    else
      run_script(n);
  }
  if (!current()) return false;
  call_prelude("__ncu_onload", {});
  return current();
}

// Inline code is used only when src is missing or empty. A file that cannot be used is reported
// and skipped, and loading goes on with the next step.
void WebBrowser::Page::run_script(pugi::xml_node element) {
  const std::string src = find_attr(element, "src").value();
  if (src.empty()) {
    eval(text_of(element), path);
    return;
  }
  const std::string file = resolve_page_url(path, src);
  // A page of the page root runs only the root's scripts, as the view serves nothing else.
  if (objhost::page_allowed(path) && !objhost::path_below(objhost::page_root(), file)) {
    report("script outside the page root: " + src);
    return;
  }
  const auto code = plat::read_file(file);
  if (!code) {
    report("script not found: " + file);
    return;
  }
  eval(*code, file);
}

// Timers are switched off but not erased, because the end may come from inside one of their own
// events. From here on fire_timer, deliver, setTimer and navigate do nothing for this page.
void WebBrowser::Page::end() {
  if (ended_) return;
  ended_ = true;
  for (auto& [id, t] : timers_) t.timer->Enabled = false;
  host_->end();
}

// Gives the result as text: "1+1" returns "2", undefined returns an empty string, and an error
// returns its message after reporting it with file and line.
std::string WebBrowser::Page::eval(std::string_view js, std::string_view file) {
  QJSValue r;
  if (!script_entry([&] { r = engine_->evaluate(qs(js), qs(file)); })) return "Error: interrupted";
  if (r.isError()) {
    const std::string msg = ss(r.toString());
    report(msg + " (" + std::string(file) + ":" + std::to_string(r.property("lineNumber").toInt()) + ")");
    return msg;
  }
  return r.isUndefined() ? std::string() : ss(r.toString());
}

QJSValue WebBrowser::Page::call_prelude(const char* name, const QJSValueList& args) {
  QJSValue fn = engine_->globalObject().property(name);
  QJSValue r;
  if (!script_entry([&] { r = fn.call(args); })) return {};
  if (r.isError()) report(ss(r.toString()));
  return r;
}

void WebBrowser::Page::raise_end() {
  if (const std::optional<ProgramEnd> e = host_->take_end()) throw *e;
}

void WebBrowser::Page::fire_timer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end() || ended_) return;
  // A copy, because the script may clear this very timer while it runs, which empties the stored
  // function.
  QJSValue fn = it->second.fn;
  if (!it->second.repeat) {
    // A one-shot timer is switched off before its script runs, so events run from that script
    // cannot fire it again. The entry is only listed as spent, since its Timer is still inside
    // Tick.
    it->second.timer->Enabled = false;
    it->second.fn = QJSValue();
    spent_.push_back(id);
  }
  QJSValue r;
  if (!script_entry([&] { r = fn.call(); })) return;
  if (r.isError()) report(ss(r.toString()));
}

// Erasing an entry destroys its Timer, which must not happen during that timer's own event; such
// entries stay listed for a later call. A one-shot timer that clears itself is listed twice, and
// the second listing finds no entry once the first has erased it.
void WebBrowser::Page::drop_spent_timers() {
  std::vector<int> keep;
  for (int id : spent_) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    if (it->second.timer->in_event())
      keep.push_back(id);  // its own event is still running
    else
      timers_.erase(it);
  }
  spent_ = std::move(keep);
}

// ---------------------------------------------------------------- the document's objects

PageHost::PageHost(WebBrowser& b, std::string p) : browser(b), path(std::move(p)) {
  allowed_ = objhost::page_allowed(path);
}

PageHost::~PageHost() {
  // Objects go in the order the page made them.
  for (auto& [id, h] : objects_) h.object.reset();
  objects_.clear();
}

void PageHost::create_object(pugi::xml_node element) {
  const std::string cls = find_attr(element, "classid").value();
  if (cls.empty()) return;
  std::unique_ptr<objhost::Object> obj;
  // A refused or failed class leaves no entry behind, so an "object" request for this element
  // answers null.
  if (objhost::FAILED(objhost::create_for_page(path, cls, obj))) return;  // the element stays empty
  const int id = browser.next_object_id_++;
  HostObject& h = objects_[id];
  h.object = std::move(obj);
  h.element_id = find_attr(element, "id").value();
  objhost::Control* ctl = h.object->as_control();
  if (!ctl) return;
  h.site = std::make_unique<PageSite>(*this, element);
  // The site comes first, so the control can reach its page while it reads its properties, and it
  // has those before it is shown. The ParamBag is a temporary, so a control must copy what it
  // wants to keep.
  ctl->SetClientSite(h.site.get());
  ctl->ReadProperties(ParamBag(element));
  ctl->Show();
}

void PageHost::create_objects(const std::vector<pugi::xml_node>& elements) {
  const auto busy = browser.busy();
  for (pugi::xml_node n : elements) create_object(n);
}

void PageHost::end() {
  if (ended_) return;
  // Set before any control is called, so a nested end() returns at once. The controls are
  // collected first so that no iterator over objects_ is open during their calls, and all are
  // hidden before the first is terminated.
  ended_ = true;
  std::vector<objhost::Control*> controls;
  for (auto& [id, h] : objects_)
    if (auto* c = h.object->as_control()) controls.push_back(c);
  const auto busy = browser.busy();
  for (auto* c : controls) c->Hide();
  for (auto* c : controls) c->Terminate();
}

std::optional<ProgramEnd> PageHost::take_end() {
  std::optional<ProgramEnd> e = std::move(end_);
  // Moving from an optional leaves it engaged, so it is emptied here; otherwise the same end would
  // be thrown again at the next script entry.
  end_.reset();
  return e;
}

std::vector<std::pair<std::string, objhost::Control*>> PageHost::controls() const {
  std::vector<std::pair<std::string, objhost::Control*>> out;
  for (const auto& [id, h] : objects_)
    if (objhost::Control* c = h.object->as_control(); c && !h.element_id.empty()) out.emplace_back(h.element_id, c);
  return out;
}

void PageHost::set_box(std::string_view element_id, const objhost::Site::Box& box) {
  for (auto& [id, h] : objects_)
    if (h.site && h.element_id == element_id) h.site->set_box(box);
}

// ---------------------------------------------------------------- host requests

QVariantList PageHost::fail(objhost::HRESULT hr, const std::string& description) {
  // An access refusal becomes [0, -2147024891, "This page may not use objects (0x80070005)"]: the
  // script gets the code as a signed number and in hex within the text.
  return {0, static_cast<int>(hr),
          qs(description.empty() ? "Error " + hex_text(hr) : description + " (" + hex_text(hr) + ")")};
}

// Values go to the script as plain values, never as script objects made here: each of those
// would be a value the engine keeps apart for C++, a cost on every call.
QVariant PageHost::to_variant(const objhost::Value& v) {
  switch (v.type()) {
    case objhost::VarType::Empty: return QVariant::fromValue(nullptr);
    case objhost::VarType::Bool: return QVariant(v.as_bool());
    case objhost::VarType::I2:
    case objhost::VarType::I4: return QVariant(v.as_int());
    case objhost::VarType::Bstr: return QVariant(qs(v.as_text()));
  }
  return {};
}

// The script gives whole numbers as numbers and every other number as its text (the
// prelude's wire form).
objhost::Value PageHost::from_variant(const QVariant& v, bool& ok) {
  ok = true;
  switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return {};
    case QMetaType::Bool: return objhost::Value::boolean(v.toBool());
    case QMetaType::Int: return objhost::Value::i4(v.toInt());
    // The view's channel gives numbers as 64-bit integers or doubles.
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
      const double d = v.toDouble();
      // A double of 3.0 becomes the integer 3, while 3.5, 3000000000 and NaN are refused. The
      // range test comes before the cast, which would be undefined for a value that does not fit.
      if (std::isfinite(d) && d == std::floor(d) && d >= INT32_MIN && d <= INT32_MAX)
        return objhost::Value::i4(static_cast<int32_t>(d));
      break;
    }
    case QMetaType::QString: return objhost::Value::bstr(ss(v.toString()));
    default: break;
  }
  ok = false;
  return {};
}

QVariantList PageHost::answer(const HostRequest& req) {
  // A call on the stack: the page's navigations and its end wait for it.
  const auto busy = browser.busy();
  return answer_call(req);
}

QVariantList PageHost::answer_call(const HostRequest& req) {
  using namespace objhost;
  const HostCall host_time;  // the host's work does not count against the script
  const std::string& op = req.op;
  // When two elements share an id, the object with the higher number wins, since the loop does not
  // stop at a match.
  if (op == "object") {  // a refused page has none: its <object>s stay empty
    QVariant value = QVariant::fromValue(nullptr);
    for (const auto& [id, h] : objects_)
      if (!h.element_id.empty() && h.element_id == req.name) value = id;
    return {1, value};
  }
  if (!allowed_) {
    log_refused_request(path, op, req.name, "page outside the page root", E_ACCESSDENIED);
    return fail(E_ACCESSDENIED, "This page may not use objects");
  }
  if (op == "create") {
    std::unique_ptr<Object> obj;
    const HRESULT hr = create_for_page(path, req.name, obj);
    if (FAILED(hr)) return fail(hr, "Cannot create the object");
    const int id = browser.next_object_id_++;
    // An object made by script gets no element id and no site, so "object" requests and controls()
    // do not find it; script reaches it by the returned number.
    objects_[id].object = std::move(obj);
    return {1, id};
  }
  // Paths are taken from the folder above the page root: with a root of C:\App\pages, "data/a.txt"
  // means C:\App\data\a.txt. A path with a drive or a leading backslash is used as it stands. Both
  // kinds must pass the same path_below test before the file is opened.
  if (op == "read") {
    const std::string root = page_root();
    std::string inst = plat::win_full_path(root);
    while (!inst.empty() && inst.back() == '\\') inst.pop_back();
    inst = plat::win_parent(inst);
    std::string rel = req.name;
    for (auto& c : rel)
      if (c == '/') c = '\\';
    const std::string file = plat::drive_letter(rel) || (!rel.empty() && rel[0] == '\\') ? rel
                                                                                         : plat::win_join(inst, rel);
    if (inst.empty() || !path_below(inst, file)) {
      log_refused_request(path, op, rel, "file outside the install folder", E_ACCESSDENIED);
      return fail(E_ACCESSDENIED, "Only files of the install folder can be read");
    }
    const auto bytes = plat::read_file(file);
    if (!bytes) return fail(HRESULT_FILE_NOT_FOUND, "File not found: " + rel);
    return {1, qs(*bytes)};
  }
  Kind kind;
  if (op == "call")
    kind = Kind::Method;
  else if (op == "get")
    kind = Kind::PropertyGet;
  else if (op == "put")
    kind = Kind::PropertyPut;
  else {
    log_refused_request(path, op, req.name, "unknown request", E_INVALIDARG);
    return fail(E_INVALIDARG, "Unknown request " + op);
  }
  auto it = objects_.end();
  // The view's channel may deliver the number as a double, so 2.0 finds object 2. A text, a
  // fraction or a number out of range finds none and gets the same answer as an object that is
  // gone.
  if (req.id.typeId() == QMetaType::Int || req.id.typeId() == QMetaType::Double ||
      req.id.typeId() == QMetaType::LongLong) {
    const double d = req.id.toDouble();
    if (d >= INT32_MIN && d <= INT32_MAX && d == std::floor(d)) it = objects_.find(static_cast<int>(d));
  }
  if (it == objects_.end()) return fail(RPC_E_DISCONNECTED, "The object is no longer there");
  const qsizetype count = req.args.size();
  Args args;
  args.reserve(static_cast<size_t>(count));
  bool any_ref = false;
  // Conversion stops at the first argument that does not fit, before the object is called, and the
  // message counts from 1.
  for (qsizetype i = 0; i < count; ++i) {
    bool ok = false;
    args.push_back(from_variant(req.args[i], ok));
    any_ref = any_ref || by_ref(req, i);
    if (!ok) return fail(DISP_E_TYPEMISMATCH, "Argument " + std::to_string(i + 1) + " has a type no member takes");
  }
  Object& obj = *it->second.object;  // stays: the page does not end while a call runs
  Value result;
  int bad = -1;
  HRESULT hr;
  try {
    hr = call_by_name(obj, req.name, kind, args, result, &bad);
  } catch (const ProgramEnd& e) {
    // The exception must not travel through the engine's frames, so it is kept in end_ and the
    // script is interrupted. script_entry throws it once the engine has returned.
    end_ = e;
    if (on_end) on_end();
    return fail(E_UNEXPECTED, "The program ends");
  } catch (...) {
    hr = E_UNEXPECTED;
  }
  if (FAILED(hr)) {
    std::string why = req.name + " failed";
    // A bad argument index replaces the unknown-name text, because the more exact reason is set
    // last. The index counts from 0 and the message from 1.
    if (hr == DISP_E_UNKNOWNNAME) why = "Object doesn't support this property or method: " + req.name;
    if (bad >= 0) why = req.name + ": argument " + std::to_string(bad + 1) + " does not fit";
    return fail(hr, why);
  }
  if (!any_ref) return {1, to_variant(result)};
  // The list has one slot per argument so that positions match the script's. With three arguments
  // and refs 4, only the third slot carries a value; the others are undefined.
  QVariantList refs;
  refs.reserve(count);
  for (qsizetype i = 0; i < count; ++i)
    refs.push_back(by_ref(req, i) ? to_variant(args[static_cast<size_t>(i)]) : QVariant());
  return {1, to_variant(result), refs};
}

// The index is tested before the shift, which would be undefined past the width of the mask. A
// mask of 5 marks arguments 0 and 2.
bool PageHost::by_ref(const HostRequest& req, qsizetype i) { return i < kRefBits && (req.refs >> i) & 1; }

// With async answers the script gets [-1, id] and its callback waits in the prelude. The request
// is kept in pending_ until a later Do_Events runs the posted action, which first checks that the
// page still lives.
QVariantList WebBrowser::Page::request(HostRequest req) {
  if (!browser.async_answers_) return host_->answer(req);
  const int id = next_pending_++;
  pending_[id] = std::move(req);
  std::weak_ptr<bool> alive = alive_;
  Post([this, alive, id] {
    if (alive.expired()) return;
    deliver(id);
  });
  return {-1, id};
}

void WebBrowser::Page::deliver(int id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  // Taken out of pending_ before the call, so events that run during the host's work cannot answer
  // the same request twice.
  const HostRequest req = std::move(it->second);
  pending_.erase(it);
  if (ended_) return;
  QJSValue r;
  const bool finished = script_entry([&] {
    // The answer is parked under its number, and the callback in the prelude fetches it through
    // answerOf. When the host call ended the program, the callback is not run, and script_entry
    // throws the end instead.
    delivered_[id] = host_->answer(req);
    if (!host_->end_pending()) r = answer_fn_.call({QJSValue(id)});
  });
  delivered_.erase(id);
  if (finished && r.isError()) report(ss(r.toString()));
}

QVariantList WebBrowser::Page::take_answer(int id) {
  auto it = delivered_.find(id);
  if (it == delivered_.end()) return PageHost::fail(objhost::E_UNEXPECTED, "No answer");
  QVariantList a = std::move(it->second);
  delivered_.erase(it);
  return a;
}

// ---------------------------------------------------------------- the bridge

int PageBridge::byId(const QString& id) {
  // The prelude asks for the body by a name that starts with a NUL character, which XML text
  // cannot contain, so it cannot clash with an id from the markup.
  if (id == QString(QChar(0)) + "body") {
    pugi::xml_node body;
    for (pugi::xml_node top = page_.doc_.first_child(); top && !body; top = top.next_sibling())
      if (top != page_.limbo_)
        body = top.find_node(
            [](pugi::xml_node n) { return n.type() == pugi::node_element && plat::iequals(n.name(), "body"); });
    return page_.node_id(body);
  }
  return page_.element(ss(id));
}

// A new element starts in limbo, so it has a number and can take attributes and children before it
// is placed. An empty tag gives -1, which the prelude turns into null.
int PageBridge::createElement(const QString& tag) {
  const std::string t = plat::ascii_lower(ss(tag));
  if (t.empty()) return -1;
  return page_.node_id(page_.limbo_.append_child(t.c_str()));
}

// Limbo is hidden as a parent, so a detached element reports null and a click on it stops climbing
// there.
int PageBridge::parentOf(int node) {
  const pugi::xml_node p = page_.node(node).parent();
  if (!p || p == page_.limbo_ || p.type() != pugi::node_element) return -1;
  return page_.node_id(p);
}

QJSValue PageBridge::childrenOf(int node) {
  std::vector<int> ids;
  for (pugi::xml_node c = page_.node(node).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) ids.push_back(page_.node_id(c));
  QJSValue a = page_.engine_->newArray(static_cast<uint>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) a.setProperty(static_cast<quint32>(i), ids[i]);
  return a;
}

QString PageBridge::tagName(int node) { return qs(page_.node(node).name()); }

QString PageBridge::text(int node) { return qs(text_of(page_.node(node))); }

// Old child elements go to limbo and stay usable for scripts that hold them. An empty text leaves
// the element without any child.
void PageBridge::setText(int node, const QString& text) {
  pugi::xml_node n = page_.node(node);
  if (!n) return;
  page_.to_limbo(n);
  const std::string t = ss(text);
  if (!t.empty()) n.append_child(pugi::node_pcdata).set_value(t.c_str());
}

QString PageBridge::inner(int node) {
  std::ostringstream out;
  // Raw format adds no indentation or line breaks, so the markup read back has no extra white
  // space.
  for (pugi::xml_node c = page_.node(node).first_child(); c; c = c.next_sibling()) c.print(out, "", pugi::format_raw);
  return qs(out.str());
}

bool PageBridge::setInner(int node, const QString& markup) {
  pugi::xml_node n = page_.node(node);
  if (!n) return false;
  const std::string m = ss(markup);
  // Parsed apart from the page first, so malformed markup leaves the old content in place and the
  // script gets a SyntaxError. The nodes are copied because the fragment is destroyed on return.
  // Script elements added this way are not run, as load() has already chosen its steps.
  pugi::xml_document fragment;
  if (!fragment.load_buffer(m.data(), m.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8))
    return false;
  page_.to_limbo(n);
  for (pugi::xml_node c = fragment.first_child(); c; c = c.next_sibling()) n.append_copy(c);
  return true;
}

bool PageBridge::hasAttr(int node, const QString& name) {
  return static_cast<bool>(find_attr(page_.node(node), ss(name)));
}

QString PageBridge::attr(int node, const QString& name) { return qs(find_attr(page_.node(node), ss(name)).value()); }

void PageBridge::setAttr(int node, const QString& name, const QString& value) {
  pugi::xml_node n = page_.node(node);
  const std::string key = ss(name);
  if (!n || key.empty()) return;
  // An existing attribute keeps the spelling of its name; a new one is written in lower case.
  pugi::xml_attribute a = find_attr(n, key);
  if (!a) a = n.append_attribute(plat::ascii_lower(key).c_str());
  a.set_value(ss(value).c_str());
}

void PageBridge::removeAttr(int node, const QString& name) {
  pugi::xml_node n = page_.node(node);
  if (pugi::xml_attribute a = find_attr(n, ss(name))) n.remove_attribute(a);
}

bool PageBridge::append(int parent, int child) {
  pugi::xml_node p = page_.node(parent), c = page_.node(child);
  if (!p || !c) return false;
  // The climb starts at the new parent itself, so appending an element to itself is refused as
  // well as appending it to a descendant.
  for (pugi::xml_node up = p; up; up = up.parent())
    if (up == c) return false;  // a node cannot go inside itself
  return static_cast<bool>(p.append_move(c));
}

bool PageBridge::remove(int parent, int child) {
  pugi::xml_node p = page_.node(parent), c = page_.node(child);
  if (!p || !c || c.parent() != p) return false;
  // Moved rather than deleted, so the script can append the returned element again under the same
  // number.
  return static_cast<bool>(page_.limbo_.append_move(c));
}

int PageBridge::setTimer(const QJSValue& fn, int ms, bool repeat) {
  // Spent timers are cleared away when a new one is made, which keeps a page that chains one-shot
  // timers from piling them up.
  page_.drop_spent_timers();
  if (page_.ended_ || !fn.isCallable()) return 0;
  const int id = page_.next_timer_++;
  auto& t = page_.timers_[id];
  t.fn = fn;
  t.repeat = repeat;
  t.timer = std::make_unique<Timer>(&page_.browser.Parent(), "PageTimer");
  // The tick holds a plain page pointer and uses it only while the weak pointer shows that the
  // page is still there.
  std::weak_ptr<bool> alive = page_.alive_;
  WebBrowser::Page* page = &page_;
  t.timer->Tick = [page, alive, id] {
    if (!alive.expired()) page->fire_timer(id);
  };
  t.timer->Interval = std::max(ms, 1);  // a zero delay still waits for the next turn of the loop
  t.timer->Enabled = true;
  return id;
}

void PageBridge::clearTimer(int id) {
  auto it = page_.timers_.find(id);
  if (it == page_.timers_.end()) return;
  it->second.timer->Enabled = false;
  // The function is released at once, while the Timer waits for drop_spent_timers, since a script
  // may clear a timer from within its own event.
  it->second.fn = QJSValue();
  page_.spent_.push_back(id);
}

void PageBridge::navigate(const QString& url) {
  if (page_.ended_) return;
  page_.browser.Navigate(resolve_page_url(page_.path, ss(url)));
}

QString PageBridge::location() { return qs(page_.path); }

QVariantList PageBridge::ask(const QString& op, const QVariant& id, const QString& name, const QVariantList& args,
                             int refs) {
  return page_.request(HostRequest{ss(op), id, ss(name), args, refs});
}

QVariantList PageBridge::answerOf(int pending) { return page_.take_answer(pending); }

void PageBridge::reportError(const QString& message) { page_.report(ss(message)); }

// ---------------------------------------------------------------- the site

void PageSite::navigate(std::string_view url) {
  if (host_.ended()) return;
  host_.browser.Navigate(resolve_page_url(host_.path, url));
}

objhost::Site::Box PageSite::box() const {
  // A box given through set_box wins. Otherwise the attributes are read anew at each call, so
  // script changes count: width="300px" without a height gives 300 by 0.
  if (box_) return *box_;
  Box b;
  b.width = leading_int(find_attr(element_, "width").value());
  b.height = leading_int(find_attr(element_, "height").value());
  return b;
}

plat::Hwnd PageSite::main_window() const { return host_.browser.Parent().hWnd(); }

std::string PageSite::document_path() const { return host_.path; }

void PageSite::window_made(plat::Hwnd window) {
  // A view that shows the page takes the window over through this callback, and the fallback below
  // is then skipped.
  if (host_.on_control_window) return host_.on_control_window(window);
  // No view shows the page: its control's window stays off the screen with it.
  if (Form* f = Form_From_Hwnd(window))
    if (Backend* b = backend()) b->window_without_view(*f);
}

}  // namespace forms
