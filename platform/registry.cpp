#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <vector>

#include "platform/ansi.h"
#include "platform/hostfile.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------
// The key tree of one hive.

struct Value {
  std::string name;
  uint32_t type = REG_NONE;
  std::string data;
};

// Names compare as Windows compares them: ASCII letters without regard to case, in the
// order of the upper-cased bytes (unsigned). Compared in place, without upper-cased copies.
unsigned char upper_byte(char c) { return static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }

int compare_names(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  // Names mostly come in the case they were stored with: equal runs are skipped eight
  // bytes at a time.
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const unsigned char x = upper_byte(a[i]), y = upper_byte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool same_name(std::string_view a, std::string_view b) { return a.size() == b.size() && compare_names(a, b) == 0; }

// Counts the key objects destroyed (a key deleted, a hive's tree replaced or forgotten): a
// key found while this stood still is still the key its path names. Guarded by reg().mu.
unsigned long long keys_dropped = 0;

struct Key {
  static constexpr size_t kFewChildren = 8;
  std::string name;
  std::vector<Value> values;                   // in the order they were added
  std::vector<std::unique_ptr<Key>> children;  // by upper-cased name: Windows' order

  // Where a child named n (any case) is or would go in children, and whether it is there.
  std::pair<size_t, bool> place(std::string_view n) const {
    if (children.empty()) return {0, false};
    // Hive files list keys in this order, so reading one appends at the end.
    const int last = compare_names(children.back()->name, n);
    if (last <= 0) return {last == 0 ? children.size() - 1 : children.size(), last == 0};
    const auto it = std::lower_bound(children.begin(), children.end(), n,
                                     [](const std::unique_ptr<Key>& k, std::string_view x) {
                                       return compare_names(k->name, x) < 0;
                                     });
    return {static_cast<size_t>(it - children.begin()), compare_names((*it)->name, n) == 0};
  }
  Key* child(std::string_view n) const {
    // A few children are quicker to look through than to halve: most names differ in size.
    if (children.size() <= kFewChildren) {
      for (const auto& c : children)
        if (same_name(c->name, n)) return c.get();
      return nullptr;
    }
    const auto [at, found] = place(n);
    return found ? children[at].get() : nullptr;
  }
  Key* add_child(std::string_view n) {
    const auto [at, found] = place(n);
    if (found) return children[at].get();
    auto k = std::make_unique<Key>();
    k->name = std::string(n);
    return children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), std::move(k))->get();
  }
  void remove_child(std::string_view n) {
    const auto [at, found] = place(n);
    if (!found) return;
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(at));
    ++keys_dropped;
  }
  Value* value(std::string_view n) {
    for (auto& v : values)
      if (same_name(v.name, n)) return &v;
    return nullptr;
  }
  void set_value(std::string_view n, uint32_t type, std::string_view data) {
    if (Value* v = value(n)) {
      v->type = type;
      v->data = std::string(data);
    } else {
      values.push_back(Value{std::string(n), type, std::string(data)});
    }
  }
};

using Path = std::vector<std::string>;
// The parts of a key path, pointing into the text they were split from.
using Parts = std::vector<std::string_view>;

// ---------------------------------------------------------------------------------------
// Hives and roots.

enum class Hive { kLocalMachine, kCurrentUser, kUsers, kDynData, kPerformanceData };

const char* hive_name(Hive h) {
  switch (h) {
    case Hive::kLocalMachine: return "HKEY_LOCAL_MACHINE";
    case Hive::kCurrentUser: return "HKEY_CURRENT_USER";
    case Hive::kUsers: return "HKEY_USERS";
    case Hive::kDynData: return "HKEY_DYN_DATA";
    case Hive::kPerformanceData: return "HKEY_PERFORMANCE_DATA";
  }
  return "";
}

struct Root {
  HKey handle;
  const char* name;
  Hive hive;
  std::string_view base;  // where the root lies inside its hive (names joined by backslashes)
};

const std::vector<Root>& roots() {
  static const std::vector<Root> r = {
      {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", Hive::kLocalMachine, "SOFTWARE\\Classes"},
      {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", Hive::kCurrentUser, {}},
      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", Hive::kLocalMachine, {}},
      {HKEY_USERS, "HKEY_USERS", Hive::kUsers, {}},
      {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA", Hive::kPerformanceData, {}},
      {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", Hive::kLocalMachine,
       "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"},
      {HKEY_DYN_DATA, "HKEY_DYN_DATA", Hive::kDynData, {}},
  };
  return r;
}

const Root* root_of(HKey h) {
  for (const auto& r : roots())
    if (r.handle == h) return &r;
  return nullptr;
}

const Root* root_named(std::string_view name) {
  for (const auto& r : roots())
    if (iequals(r.name, name)) return &r;
  return nullptr;
}

fs::path hive_file(const fs::path& machine, Hive h) {
  return machine / "registry" / (std::string(hive_name(h)) + ".txt");
}

// Two facts every open asks; within a machine hold each is read once.
template <class Read>
bool held_fact(Read read) {
  thread_local struct {
    unsigned long long read_under = 0;
    bool value = false;
  } fact;
  const unsigned long long hold = machine_hold_id();
  if (hold != 0 && hold == fact.read_under) return fact.value;
  fact.value = read();
  fact.read_under = hold;
  return fact.value;
}

bool machine_is_64() {
  return held_fact([] { return machine_fact_int("system", "bits", 32) == 64; });
}
// A process started as an administrator (NCU_ELEVATED=1, inherited by its children) has the
// administrator's rights whatever the user is.
bool user_is_admin() {
  auto elevated = [] {
    const char* e = std::getenv("NCU_ELEVATED");
    return e && std::string_view(e) == "1";
  };
  auto admin = [] { return held_fact([] { return machine_fact_flag("user", "admin", true); }); };
  // Inside a machine hold the fact costs nothing and the environment a search, so the
  // cheaper question goes first.
  if (machine_hold_id() != 0) return admin() || elevated();
  return elevated() || admin();
}

// Rights the user may hold on keys of a hive.
uint32_t allowed_rights(Hive h) {
  if (h == Hive::kLocalMachine && !user_is_admin()) return KEY_READ;
  return KEY_ALL_ACCESS;
}

// ---------------------------------------------------------------------------------------
// The text form of keys and values (hive files, import and export).

std::string quote(std::string_view s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

std::string hex_bytes(std::string_view data) {
  std::string r;
  char buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
    if (i) r += ',';
    r += buf;
  }
  return r;
}

// The UTF-8 form of ANSI text bytes when it converts back to exactly those bytes.
std::optional<std::string> text_of(std::string_view ansi) {
  if (ansi.find('\0') != std::string_view::npos) return std::nullopt;
  std::string u = from_ansi(ansi);
  if (to_ansi(u) != ansi) return std::nullopt;
  return u;
}

std::string value_text(const Value& v) {
  const std::string_view d = v.data;
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && !d.empty() && d.back() == '\0') {
    if (auto t = text_of(d.substr(0, d.size() - 1))) return (v.type == REG_EXPAND_SZ ? "expand:" : "") + quote(*t);
  }
  if (v.type == REG_MULTI_SZ && !d.empty() && d.back() == '\0') {
    // s1 NUL s2 NUL ... sn NUL NUL with no empty string, or a lone NUL for no strings.
    std::string r = "multi:";
    std::string_view rest = d.substr(0, d.size() - 1);
    bool ok = true, first = true;
    while (ok && !rest.empty()) {
      const size_t nul = rest.find('\0');
      auto t = nul == 0 || nul == std::string_view::npos ? std::nullopt : text_of(rest.substr(0, nul));
      if (!t) {
        ok = false;
        break;
      }
      if (!first) r += ',';
      r += quote(*t);
      first = false;
      rest.remove_prefix(nul + 1);
    }
    if (ok) return r;
  }
  if (v.type == REG_DWORD && d.size() == 4) {
    uint32_t x = 0;
    for (int i = 3; i >= 0; --i) x = (x << 8) | static_cast<unsigned char>(d[static_cast<size_t>(i)]);
    char buf[24];
    std::snprintf(buf, sizeof buf, "dword:%08x", x);
    return buf;
  }
  if (v.type == REG_BINARY) return "hex:" + hex_bytes(d);
  char buf[24];
  std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
  return buf + hex_bytes(d);
}

void write_key(std::string& out, const Key& k, const std::string& path, bool always) {
  if (always || !k.values.empty()) {
    out += "\n[" + path + "]\n";
    for (const auto& v : k.values)
      out += (v.name.empty() ? std::string("@") : quote(v.name)) + "=" + value_text(v) + "\n";
  }
  for (const auto& child : k.children) write_key(out, *child, path + "\\" + child->name, true);
}

// The first line of a hive file carries a token that is new with every save, so that a
// reader tells two saves apart even when they fall into one tick of the file clock.
std::string save_token() {
  static std::mt19937_64 gen{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(gen()));
  return buf;
}

std::string hive_text(Hive h, const Key& root) {
  std::string out = std::string("; registry hive ") + hive_name(h) + ", save " + save_token() + "\n";
  write_key(out, root, hive_name(h), false);
  return out;
}

// A parser over one line.
class LineParser {
 public:
  explicit LineParser(std::string_view s) : s_(s) {}

  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool done() {
    skip_blanks();
    return i_ >= s_.size();
  }
  bool eat(std::string_view lit) {
    skip_blanks();
    if (s_.substr(i_, lit.size()) != lit) return false;
    i_ += lit.size();
    return true;
  }
  bool eat_word(std::string_view word) {  // case-insensitive, no blanks inside
    skip_blanks();
    if (!iequals(s_.substr(i_, word.size()), word)) return false;
    i_ += word.size();
    return true;
  }
  std::optional<std::string> quoted() {
    skip_blanks();
    if (i_ >= s_.size() || s_[i_] != '"') return std::nullopt;
    std::string r;
    for (++i_; i_ < s_.size(); ++i_) {
      const char c = s_[i_];
      if (c == '"') {
        ++i_;
        return r;
      }
      if (c != '\\') {
        r += c;
        continue;
      }
      if (++i_ >= s_.size()) return std::nullopt;
      const char e = s_[i_];
      if (e == '\\' || e == '"') {
        r += e;
      } else if (e == 'x' && i_ + 2 < s_.size() && hex_digit(s_[i_ + 1]) >= 0 && hex_digit(s_[i_ + 2]) >= 0) {
        r += static_cast<char>(hex_digit(s_[i_ + 1]) * 16 + hex_digit(s_[i_ + 2]));
        i_ += 2;
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }
  std::optional<uint32_t> hex_number(size_t max_digits) {
    skip_blanks();
    uint32_t x = 0;
    size_t n = 0;
    while (i_ < s_.size() && hex_digit(s_[i_]) >= 0 && n < max_digits) {
      x = x * 16 + static_cast<uint32_t>(hex_digit(s_[i_]));
      ++i_;
      ++n;
    }
    if (n == 0) return std::nullopt;
    return x;
  }
  // Comma-separated two-digit hex bytes to the end of the line (possibly none).
  std::optional<std::string> hex_list() {
    std::string r;
    if (done()) return r;
    do {
      skip_blanks();
      if (i_ + 1 >= s_.size() || hex_digit(s_[i_]) < 0 || hex_digit(s_[i_ + 1]) < 0) return std::nullopt;
      r += static_cast<char>(hex_digit(s_[i_]) * 16 + hex_digit(s_[i_ + 1]));
      i_ += 2;
    } while (eat(","));
    if (!done()) return std::nullopt;
    return r;
  }

 private:
  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  std::string_view s_;
  size_t i_ = 0;
};

// One parsed line of a value: name, type and raw (ANSI) data.
std::optional<Value> parse_value_line(std::string_view line) {
  LineParser p(line);
  Value v;
  if (p.eat("@")) {
    v.name.clear();
  } else if (auto n = p.quoted()) {
    v.name = *n;
  } else {
    return std::nullopt;
  }
  if (!p.eat("=")) return std::nullopt;
  if (p.eat_word("expand:")) {
    auto t = p.quoted();
    if (!t || !p.done()) return std::nullopt;
    v.type = REG_EXPAND_SZ;
    v.data = to_ansi(*t) + '\0';
  } else if (p.eat_word("multi:")) {
    v.type = REG_MULTI_SZ;
    if (!p.done()) {
      do {
        auto t = p.quoted();
        if (!t) return std::nullopt;
        v.data += to_ansi(*t) + '\0';
      } while (p.eat(","));
      if (!p.done()) return std::nullopt;
    }
    v.data += '\0';
  } else if (p.eat_word("dword:")) {
    auto x = p.hex_number(8);
    if (!x || !p.done()) return std::nullopt;
    v.type = REG_DWORD;
    for (int i = 0; i < 4; ++i) v.data += static_cast<char>((*x >> (8 * i)) & 0xff);
  } else if (p.eat_word("hex:")) {
    auto b = p.hex_list();
    if (!b) return std::nullopt;
    v.type = REG_BINARY;
    v.data = *b;
  } else if (p.eat_word("hex(")) {
    auto t = p.hex_number(8);
    if (!t || !p.eat("):")) return std::nullopt;
    auto b = p.hex_list();
    if (!b) return std::nullopt;
    v.type = *t;
    v.data = *b;
  } else {
    auto t = p.quoted();
    if (!t || !p.done()) return std::nullopt;
    v.type = REG_SZ;
    v.data = to_ansi(*t) + '\0';
  }
  return v;
}

// A key name holds printable characters only, as on Windows: a control character (a line
// break above all) has no place in a name nor in the hive file's "[path]" lines.
enum class PathByte : unsigned char { kName, kSeparator, kControl };

constexpr std::array<PathByte, 256> kPathBytes = [] {
  std::array<PathByte, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = PathByte::kControl;
  t[0x7f] = PathByte::kControl;
  t['\\'] = PathByte::kSeparator;
  return t;
}();

// Splits a key path at its backslashes into out; a trailing backslash is ignored, a leading
// one, an empty part in the middle or a part with a control character make the path bad
// (false). One pass over the path: every open goes through here.
bool split_parts(std::string_view s, Parts& out) {
  out.clear();
  if (s.empty()) return true;
  if (s.front() == '\\') return false;
  if (s.back() == '\\') s.remove_suffix(1);
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const PathByte kind = kPathBytes[static_cast<unsigned char>(s[i])];
    if (kind == PathByte::kName) continue;
    if (kind == PathByte::kControl || i == start) return false;
    out.push_back(s.substr(start, i - start));
    start = i + 1;
  }
  if (start == s.size()) return false;
  out.push_back(s.substr(start));
  return true;
}

// The names of a path this registry joined itself (a handle's, a root's base), added to out.
void add_parts(std::string_view joined, Parts& out) {
  if (joined.empty()) return;
  for (size_t start = 0;;) {
    const size_t bs = joined.find('\\', start);
    out.push_back(joined.substr(start, bs == std::string_view::npos ? std::string_view::npos : bs - start));
    if (bs == std::string_view::npos) return;
    start = bs + 1;
  }
}

std::optional<Path> split_path(std::string_view s) {
  Parts parts;
  if (!split_parts(s, parts)) return std::nullopt;
  return Path(parts.begin(), parts.end());
}

// A section of a text: a full key path, its root and the path inside the root's hive.
struct Section {
  const Root* root = nullptr;
  Path path;  // inside the hive (the root's base included)
  std::vector<Value> values;
};

// Parses an import text or a hive file. Errors name the line. A lenient parse (of a hive file
// damaged by hand) skips a bad line, and the values below a bad section line, and goes on.
bool parse_text(std::string_view text, std::vector<Section>& out, std::string& error, bool lenient = false) {
  size_t line_no = 0;
  bool skipping = false;  // below a bad section line of a lenient parse
  for (std::string_view rest = text; !rest.empty();) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string t = trim(line, " \t");
    if (t.empty() || t[0] == ';') continue;
    bool section_line = t.front() == '[';
    auto fail = [&](const char* what) {
      if (error.empty()) error = "line " + std::to_string(line_no) + ": " + what;
      if (section_line) skipping = true;
      return lenient;
    };
    if (section_line) {
      if (t.back() != ']') {
        if (!fail("a key section ends with ']'")) return false;
        continue;
      }
      const std::string full = t.substr(1, t.size() - 2);
      const size_t bs = full.find('\\');
      const Root* root = root_named(full.substr(0, bs));
      if (!root) {
        if (!fail("the key path does not begin with a root name")) return false;
        continue;
      }
      auto sub = split_path(bs == std::string::npos ? std::string_view() : std::string_view(full).substr(bs + 1));
      if (!sub) {
        if (!fail("the key path has an empty part or a control character")) return false;
        continue;
      }
      skipping = false;
      Section s;
      s.root = root;
      Parts base;
      add_parts(root->base, base);
      s.path.assign(base.begin(), base.end());
      s.path.insert(s.path.end(), sub->begin(), sub->end());
      out.push_back(std::move(s));
      continue;
    }
    if (skipping) continue;
    if (out.empty()) {
      if (!fail("a value before the first key section")) return false;
      continue;
    }
    auto v = parse_value_line(t);
    if (!v) {
      if (!fail("not a value line")) return false;
      continue;
    }
    out.back().values.push_back(std::move(*v));
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// The hive cache of this process. A hive file is parsed again only when it changed (every
// change renames a new file over it, so its inode, time or size differ).

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long long mtime_ns = 0;
  std::string head;  // the file's first line
  bool operator==(const Stamp&) const = default;
};

struct HiveState {
  fs::path file;  // the hive file
  Hive hive = Hive::kLocalMachine;
  Stamp stamp;
  std::unique_ptr<Key> root;
  unsigned long long held = 0;  // the machine hold under which the tree was last found current
  // Keys that with_fixed_keys added to the tree (not read from the file).
  bool added_software = false;
  bool added_wow = false;
  // with_fixed_keys found them there when keys_dropped was fixed_at (none can have gone since).
  bool fixed = false;
  unsigned long long fixed_at = 0;

  // Forgets the tree, so the next look reads the file again.
  void forget() {
    stamp = Stamp{};
    root.reset();
    ++keys_dropped;
    held = 0;
    added_software = added_wow = fixed = false;
  }
};

struct Handle {
  HiveState* hive = nullptr;  // the hive the key lives in (states live as long as the process)
  std::string path;           // actual names of the key inside the hive, joined by backslashes
  uint32_t granted = 0;
  bool wow64_32 = true;  // the view the handle was opened in
  // The key last found for path, and keys_dropped then: still it while no key was dropped.
  Key* found = nullptr;
  unsigned long long found_at = 0;
  bool open = true;  // false once closed (its place is kept until the closed ones are cleared)
};

struct Registry {
  std::mutex mu;
  std::map<std::string, HiveState> hives;  // by the hive file's host path; never erased
  // Handles by number. Numbers mostly grow, so a sorted vector takes a new handle at its end
  // without an allocation; a closed handle keeps its place until the closed ones are the
  // greater part, so that closing costs no shifting either.
  std::vector<std::pair<HKey, Handle>> handles;
  size_t closed = 0;  // closed handles still in handles
  HKey next_handle = 0x1000;
  // The parts of the path a call is working on, kept to spare allocations on every call.
  Parts sub, full;
};

Registry& reg() {
  static Registry r;
  return r;
}

// Where handle k is or would go in reg().handles.
auto handle_slot(HKey k) {
  auto& all = reg().handles;
  return std::lower_bound(all.begin(), all.end(), k, [](const auto& e, HKey x) { return e.first < x; });
}

Handle* open_handle(HKey k) {
  const auto it = handle_slot(k);
  return it != reg().handles.end() && it->first == k && it->second.open ? &it->second : nullptr;
}

// The cached state of a hive file (caller holds reg().mu).
HiveState& state_of(const fs::path& file, Hive h) {
  auto [it, added] = reg().hives.try_emplace(file.native());
  if (added) {
    it->second.file = file;
    it->second.hive = h;
  }
  return it->second;
}

Stamp stamp_of(const struct stat& st) {
  Stamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

std::unique_ptr<Key> parse_hive(Hive h, std::string_view bytes) {
  auto root = std::make_unique<Key>();
  std::vector<Section> sections;
  std::string error;
  // A hive damaged by hand loses its bad lines, not every key after them.
  parse_text(bytes, sections, error, /*lenient=*/true);
  for (auto& s : sections) {
    if (s.root->hive != h) continue;
    Key* k = root.get();
    for (const auto& part : s.path) k = k->add_child(part);
    for (auto& v : s.values) k->set_value(v.name, v.type, v.data);
  }
  return root;
}

// The first line of a hive file (at most 128 bytes of it).
std::string head_of(int fd) {
  char buf[128];
  const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  if (n <= 0) return {};
  std::string_view v(buf, static_cast<size_t>(n));
  return std::string(v.substr(0, v.find('\n')));
}

// The tree of a hive file as it is now (caller holds reg().mu).
Key* load_hive_file(HiveState& state) {
  const unsigned long long hold = machine_hold_id();
  if (hold != 0 && state.root && state.held == hold) return state.root.get();
  state.held = hold;
  const int fd = ::open(state.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const Stamp missing;
    if (!state.root || !(state.stamp == missing)) {
      state.stamp = missing;
      state.root = std::make_unique<Key>();
      ++keys_dropped;
      state.added_software = state.added_wow = false;
    }
    return state.root.get();
  }
  struct stat st {};
  Stamp now;
  if (::fstat(fd, &st) == 0) now = stamp_of(st);
  now.head = head_of(fd);
  if (state.root && state.stamp == now) {
    ::close(fd);
    return state.root.get();
  }
  std::string bytes;
  char buf[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    at += n;
  }
  ::close(fd);
  state.stamp = now;
  state.root = parse_hive(state.hive, bytes);
  ++keys_dropped;
  state.added_software = state.added_wow = false;
  return state.root.get();
}

// A 64-bit Windows always has the 32-bit branch of HKEY_LOCAL_MACHINE\SOFTWARE, so the
// 32-bit view of SOFTWARE opens even before anything was written there. The keys added for
// it go again, while still empty, when the machine is switched to 32-bit (a test does that).
Key* with_fixed_keys(HiveState& state) {
  Key* root = state.root.get();
  if (state.hive != Hive::kLocalMachine) return root;
  auto empty = [](const Key* k) { return k && k->values.empty() && k->children.empty(); };
  if (machine_is_64()) {
    if (state.fixed && state.fixed_at == keys_dropped) return root;
    Key* software = root->child("SOFTWARE");
    if (!software) {
      software = root->add_child("SOFTWARE");
      state.added_software = true;
    }
    if (!software->child("Wow6432Node")) {
      software->add_child("Wow6432Node");
      state.added_wow = true;
    }
    state.fixed = true;
    state.fixed_at = keys_dropped;
    return root;
  }
  state.fixed = false;
  if (!state.added_wow && !state.added_software) return root;
  Key* software = root->child("SOFTWARE");
  if (state.added_wow && software && empty(software->child("Wow6432Node"))) software->remove_child("Wow6432Node");
  if (state.added_software && empty(software)) root->remove_child("SOFTWARE");
  state.added_software = state.added_wow = false;
  return root;
}

// The current tree of a hive (caller holds reg().mu).
Key* load_hive(HiveState& state) {
  load_hive_file(state);
  return with_fixed_keys(state);
}

// Saves a changed tree (caller holds reg().mu and the hive's HostLock). On failure the
// cached tree is dropped, so the change is forgotten.
bool save_hive(HiveState& state) {
  std::error_code ec;
  fs::create_directories(state.file.parent_path(), ec);
  const std::string text = state.root ? hive_text(state.hive, *state.root) : std::string();
  const bool ok = state.root && host_replace(state.file, text);
  struct stat st {};
  if (ok && ::stat(state.file.c_str(), &st) == 0) {
    state.stamp = stamp_of(st);
    state.stamp.head = text.substr(0, std::min<size_t>(text.find('\n'), 128));
  } else {
    state.forget();
  }
  return ok;
}

// The key at path below k; actual, when given, receives the names as stored, joined by
// backslashes.
Key* find(Key* k, std::span<const std::string_view> path, std::string* actual = nullptr) {
  if (actual) {
    size_t length = actual->size() + path.size();
    for (const auto part : path) length += part.size();
    actual->reserve(length);
  }
  for (const auto part : path) {
    k = k ? k->child(part) : nullptr;
    if (!k) return nullptr;
    if (actual) {
      if (!actual->empty()) *actual += '\\';
      *actual += k->name;
    }
  }
  return k;
}

// The key at a path this registry joined itself.
Key* find_joined(Key* k, std::string_view joined) {
  if (joined.empty()) return k;
  for (size_t start = 0; k;) {
    const size_t bs = joined.find('\\', start);
    k = k->child(joined.substr(start, bs == std::string_view::npos ? std::string_view::npos : bs - start));
    if (bs == std::string_view::npos) break;
    start = bs + 1;
  }
  return k;
}

// The hive state of a root's hive in the current machine, looked up once per machine folder
// (every open below a root asks for it); null when no machine is set. Caller holds reg().mu.
HiveState* root_hive(Hive hive) {
  thread_local struct {
    std::string machine;
    std::array<HiveState*, 5> states{};
  } seen;
  const char* now = std::getenv("NCU_MACHINE");
  const std::string_view root = now ? now : "";
  if (root != seen.machine || (seen.states[0] == nullptr) != root.empty()) {
    seen.machine = root;
    const fs::path m = machine_root();
    for (Hive h : {Hive::kLocalMachine, Hive::kCurrentUser, Hive::kUsers, Hive::kDynData, Hive::kPerformanceData})
      seen.states[static_cast<size_t>(h)] = m.empty() ? nullptr : &state_of(hive_file(m, h), h);
  }
  return seen.states[static_cast<size_t>(hive)];
}

// What a call needs of a handle: a predefined root's own, or one this process opened. Valid
// while the caller holds reg().mu and until a handle is added or closed (they move then).
struct KeyRef {
  Handle* handle = nullptr;  // none for a root
  HiveState* state = nullptr;
  std::string_view path;  // actual names inside the hive, joined by backslashes
  uint32_t granted = 0;
  bool wow64_32 = true;
  bool root = false;  // a predefined root
};

std::optional<KeyRef> handle_of(HKey key) {
  if (const Root* r = root_of(key)) {
    HiveState* state = root_hive(r->hive);
    if (!state) return std::nullopt;
    // Our programs are 32-bit programs.
    return KeyRef{nullptr, state, r->base, allowed_rights(r->hive), /*wow64_32=*/true, /*root=*/true};
  }
  Handle* h = open_handle(key);
  if (!h) return std::nullopt;
  return KeyRef{h, h->hive, h->path, h->granted, h->wow64_32, /*root=*/false};
}

bool is_root(HKey key) { return root_of(key) != nullptr; }

// The rights the user may hold on keys of the handle's hive (a root knows them already).
uint32_t allowed_of(const KeyRef& h) { return h.root ? h.granted : allowed_rights(h.state->hive); }

// The path inside the hive (into full) that subkey below the handle names in the view sam
// picks, and that view.
void resolve(const KeyRef& h, const Parts& sub, uint32_t sam, bool& view32, Parts& full) {
  view32 = h.wow64_32;
  full.clear();
  add_parts(h.path, full);
  full.insert(full.end(), sub.begin(), sub.end());
  if (!machine_is_64()) return;
  const uint32_t flags = sam & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (flags == KEY_WOW64_32KEY) view32 = true;
  if (flags == KEY_WOW64_64KEY) view32 = false;
  if (flags == (KEY_WOW64_32KEY | KEY_WOW64_64KEY)) view32 = !h.wow64_32;
  if (view32 && h.state->hive == Hive::kLocalMachine && !full.empty() && same_name(full[0], "SOFTWARE") &&
      !(full.size() >= 2 && (same_name(full[1], "Wow6432Node") || same_name(full[1], "Classes"))))
    full.insert(full.begin() + 1, "Wow6432Node");
}

// The rights an open asking for sam gets, or nothing when the user may not have them.
std::optional<uint32_t> grant(uint32_t allowed, uint32_t sam) {
  if (sam & MAXIMUM_ALLOWED) return allowed;
  const uint32_t asked = sam & KEY_ALL_ACCESS;
  if (asked & ~allowed) return std::nullopt;
  return asked;
}

// The key of a handle in its hive; code is set when it is gone.
Key* key_of(const KeyRef& h, long& code) {
  Key* root = load_hive(*h.state);
  Key* k = nullptr;
  if (h.handle && h.handle->found && h.handle->found_at == keys_dropped) {
    k = h.handle->found;
  } else {
    k = find_joined(root, h.path);
    if (h.handle) {
      h.handle->found = k;
      h.handle->found_at = keys_dropped;
    }
  }
  if (!k) code = h.root ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  return k;
}

HKey add_handle(Handle h) {
  auto& r = reg();
  while (open_handle(r.next_handle) || r.next_handle == 0 || r.next_handle >= 0x80000000u) {
    r.next_handle = r.next_handle >= 0x7ffff000u ? 0x1000 : r.next_handle + 4;
  }
  const HKey k = r.next_handle;
  r.next_handle += 4;
  const auto slot = handle_slot(k);
  if (slot != r.handles.end() && slot->first == k) {  // the place of a closed handle
    slot->second = std::move(h);
    --r.closed;
  } else {
    r.handles.emplace(slot, k, std::move(h));
  }
  return k;
}

// A new handle on key, of the same hive as h, with the rights the caller asked for out of
// those allowed (h is gone afterwards: the handles have moved).
long open_below(const KeyRef& h, uint32_t allowed, Key* key, std::string actual, uint32_t sam, bool view32,
                HKey& result) {
  auto rights = grant(allowed, sam);
  if (!rights) return ERROR_ACCESS_DENIED;
  Handle n;
  n.hive = h.state;
  n.path = std::move(actual);
  n.granted = *rights;
  n.wow64_32 = view32;
  n.found = key;
  n.found_at = keys_dropped;
  result = add_handle(std::move(n));
  return ERROR_SUCCESS;
}

}  // namespace

long reg_open_key(HKey key, std::string_view subkey, uint32_t sam, HKey& result) {
  result = 0;
  std::lock_guard lock(reg().mu);
  auto& r = reg();
  auto h = handle_of(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!split_parts(subkey, r.sub)) return ERROR_BAD_PATHNAME;
  bool view32 = true;
  resolve(*h, r.sub, sam, view32, r.full);
  std::string actual;
  Key* k = find(load_hive(*h->state), r.full, &actual);
  if (!k) {
    if (!h->root && !find_joined(load_hive(*h->state), h->path)) return ERROR_KEY_DELETED;
    return ERROR_FILE_NOT_FOUND;
  }
  return open_below(*h, allowed_of(*h), k, std::move(actual), sam, view32, result);
}

long reg_create_key(HKey key, std::string_view subkey, HKey& result, uint32_t sam) {
  result = 0;
  std::lock_guard lock(reg().mu);
  auto& r = reg();
  auto h = handle_of(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!split_parts(subkey, r.sub)) return ERROR_BAD_PATHNAME;
  bool view32 = true;
  resolve(*h, r.sub, sam, view32, r.full);
  HostLock file_lock(h->state->file);
  Key* root = load_hive(*h->state);
  if (!h->root && !find_joined(root, h->path)) return ERROR_KEY_DELETED;
  const uint32_t allowed = allowed_of(*h);
  std::string actual;
  Key* k = find(root, r.full, &actual);
  if (!k) {
    if (allowed != KEY_ALL_ACCESS || !(h->granted & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    k = root;
    actual.clear();
    for (const auto part : r.full) {
      k = k->add_child(part);
      if (!actual.empty()) actual += '\\';
      actual += k->name;
    }
    if (!save_hive(*h->state)) return ERROR_CANTWRITE;
  }
  return open_below(*h, allowed, k, std::move(actual), sam, view32, result);
}

long reg_query_value(HKey key, std::string_view name, uint32_t* type, char* data, uint32_t* size) {
  std::lock_guard lock(reg().mu);
  auto h = handle_of(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->granted & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  long code = 0;
  Key* k = key_of(*h, code);
  if (!k) return code;
  const Value* v = k->value(name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  const auto need = static_cast<uint32_t>(v->data.size());
  if (data) {
    if (*size < need) {
      *size = need;
      return ERROR_MORE_DATA;
    }
    std::copy(v->data.begin(), v->data.end(), data);
  }
  if (size) *size = need;
  return ERROR_SUCCESS;
}

long reg_set_value(HKey key, std::string_view name, uint32_t type, std::string_view data) {
  std::lock_guard lock(reg().mu);
  auto h = handle_of(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->granted & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  HostLock file_lock(h->state->file);
  long code = 0;
  Key* k = key_of(*h, code);
  if (!k) return code;
  k->set_value(name, type, data);
  return save_hive(*h->state) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

long reg_delete_key(HKey key, std::string_view subkey) {
  std::lock_guard lock(reg().mu);
  auto& r = reg();
  auto h = handle_of(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!split_parts(subkey, r.sub)) return ERROR_BAD_PATHNAME;
  if (r.sub.empty()) return ERROR_INVALID_PARAMETER;
  bool view32 = true;
  resolve(*h, r.sub, 0, view32, r.full);
  HostLock file_lock(h->state->file);
  Key* root = load_hive(*h->state);
  if (!h->root && !find_joined(root, h->path)) return ERROR_KEY_DELETED;
  const std::span<const std::string_view> full(r.full);
  Key* parent = find(root, full.first(full.size() - 1));
  Key* k = parent ? parent->child(full.back()) : nullptr;
  if (!k) return ERROR_FILE_NOT_FOUND;
  if (allowed_of(*h) != KEY_ALL_ACCESS) return ERROR_ACCESS_DENIED;
  if (!k->children.empty()) return ERROR_ACCESS_DENIED;  // Windows' plain delete: subkeys first
  parent->remove_child(full.back());
  return save_hive(*h->state) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

long reg_delete_value(HKey key, std::string_view name) {
  std::lock_guard lock(reg().mu);
  auto h = handle_of(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->granted & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  HostLock file_lock(h->state->file);
  long code = 0;
  Key* k = key_of(*h, code);
  if (!k) return code;
  auto it = std::find_if(k->values.begin(), k->values.end(), [&](const Value& v) { return same_name(v.name, name); });
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  k->values.erase(it);
  return save_hive(*h->state) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

long reg_enum_key(HKey key, uint32_t index, std::string& name) {
  name.clear();
  std::lock_guard lock(reg().mu);
  auto h = handle_of(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->granted & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  long code = 0;
  Key* k = key_of(*h, code);
  if (!k) return h->root ? ERROR_NO_MORE_ITEMS : code;  // a root not yet created is empty
  if (index >= k->children.size()) return ERROR_NO_MORE_ITEMS;
  name = k->children[index]->name;
  return ERROR_SUCCESS;
}

long reg_close_key(HKey key) {
  if (is_root(key)) return ERROR_SUCCESS;
  std::lock_guard lock(reg().mu);
  auto& r = reg();
  Handle* h = open_handle(key);
  if (!h) return ERROR_INVALID_HANDLE;
  if (h == &r.handles.back().second) {  // the newest: gone with the closed ones before it
    r.handles.pop_back();
    for (; !r.handles.empty() && !r.handles.back().second.open; --r.closed) r.handles.pop_back();
    return ERROR_SUCCESS;
  }
  *h = Handle{};
  h->open = false;
  if (++r.closed > 16 && r.closed * 2 > r.handles.size()) {
    std::erase_if(r.handles, [](const auto& e) { return !e.second.open; });
    r.closed = 0;
  }
  return ERROR_SUCCESS;
}

std::optional<HKey> reg_root_by_name(std::string_view name) {
  if (const Root* r = root_named(name)) return r->handle;
  return std::nullopt;
}

bool reg_import(std::string_view text, std::string* error) {
  std::vector<Section> sections;
  std::string err;
  if (!parse_text(text, sections, err)) {
    if (error) *error = err;
    return false;
  }
  const fs::path m = machine_root();
  if (m.empty()) {
    if (error) *error = "no machine (NCU_MACHINE is not set)";
    return false;
  }
  std::lock_guard lock(reg().mu);
  for (Hive hive : {Hive::kLocalMachine, Hive::kCurrentUser, Hive::kUsers, Hive::kDynData, Hive::kPerformanceData}) {
    if (std::none_of(sections.begin(), sections.end(), [&](const Section& s) { return s.root->hive == hive; }))
      continue;
    HiveState& state = state_of(hive_file(m, hive), hive);
    HostLock file_lock(state.file);
    Key* root = load_hive(state);
    for (const auto& s : sections) {
      if (s.root->hive != hive) continue;
      Key* k = root;
      for (const auto& part : s.path) k = k->add_child(part);
      for (const auto& v : s.values) k->set_value(v.name, v.type, v.data);
    }
    if (!save_hive(state)) {
      if (error) *error = "cannot write " + state.file.string();
      return false;
    }
  }
  return true;
}

std::string reg_export(std::string_view key_path) {
  const size_t bs = key_path.find('\\');
  const Root* root = root_named(key_path.substr(0, bs));
  if (!root) return {};
  Parts sub, base;
  const bool good = split_parts(bs == std::string_view::npos ? std::string_view() : key_path.substr(bs + 1), sub);
  const fs::path m = machine_root();
  if (!good || m.empty()) return {};
  add_parts(root->base, base);
  std::lock_guard lock(reg().mu);
  std::string actual;
  Key* k = find(find(load_hive(state_of(hive_file(m, root->hive), root->hive)), base), sub, &actual);
  if (!k) return {};
  std::string path = root->name;
  if (!actual.empty()) path += "\\" + actual;
  std::string out;
  write_key(out, *k, path, true);
  return out.substr(1);  // without the blank line before the first section
}

}  // namespace plat
