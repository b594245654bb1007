#include "platform/machine.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/text.h"

namespace plat {

namespace {

// machine.ini is read again whenever it changed, so a test can switch a fact between
// two calls of a program routine.
struct FactCache {
  std::mutex mu;
  fs::path path;
  long long stamp = 0;  // last write, in nanoseconds
  std::uintmax_t size = 0;
  ino_t inode = 0;  // every replace is a new file: timestamps alone miss two writes in one tick
  std::optional<IniLines> lines;
  unsigned long long held = 0;  // the hold under which the lines were last found current
};

std::atomic<unsigned long long> g_last_hold{0};
thread_local unsigned long long t_hold = 0;
thread_local int t_hold_depth = 0;

FactCache& cache() {
  static FactCache c;
  return c;
}

}  // namespace

fs::path machine_root() {
  const char* v = std::getenv("NCU_MACHINE");
  if (!v || !*v) return {};
  // Every spelling of one folder ("m", "./m/", "/abs/m") gives one root, so the locks and
  // counters keyed by host paths below it are the same in every process.
  // Never destroyed: a program's exit handlers still find the root after static
  // destructors have run.
  struct Spelling {
    std::mutex mu;
    std::string spelled;
    fs::path canonical;
  };
  static Spelling* const state = new Spelling;
  auto& [mu, spelled, canonical] = *state;
  std::lock_guard lock(mu);
  if (spelled != v) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(v), ec), ec);
    if (ec) p = fs::absolute(fs::path(v)).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    spelled = v;
    canonical = p;
  }
  return canonical;
}

void set_machine_root(const fs::path& root) { ::setenv("NCU_MACHINE", root.c_str(), 1); }

Machine_Hold::Machine_Hold() {
  if (t_hold_depth++ == 0) t_hold = ++g_last_hold;
}

Machine_Hold::~Machine_Hold() {
  if (--t_hold_depth == 0) t_hold = 0;
}

unsigned long long machine_hold_id() { return t_hold; }

std::string machine_fact(std::string_view section, std::string_view key, std::string_view def) {
  auto& c = cache();
  std::lock_guard lock(c.mu);
  const unsigned long long hold = machine_hold_id();
  if (hold != 0 && c.held == hold) {
    auto v = c.lines->get(section, key);
    return v ? *v : std::string(def);
  }
  const fs::path root = machine_root();
  if (root.empty()) return std::string(def);
  const fs::path p = root / "machine.ini";
  // One stat gives all three marks of a change.
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::string(def);
  const long long stamp = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  const ino_t inode = st.st_ino;
  if (!c.lines || c.path != p || c.stamp != stamp || c.size != size || c.inode != inode) {
    auto bytes = host_read(p);
    if (!bytes) return std::string(def);
    c.lines.emplace(*bytes);
    c.path = p;
    c.stamp = stamp;
    c.size = size;
    c.inode = inode;
  }
  c.held = hold;
  auto v = c.lines->get(section, key);
  return v ? *v : std::string(def);
}

long long machine_fact_int(std::string_view section, std::string_view key, long long def) {
  return parse_int(machine_fact(section, key), IntForm::kDecimalOrHex).value_or(def);
}

bool machine_fact_flag(std::string_view section, std::string_view key, bool def) {
  const std::string v = ascii_lower(machine_fact(section, key));
  if (v.empty()) return def;
  return v == "1" || v == "yes" || v == "true" || v == "on";
}

fs::path run_dir() {
  fs::path dir = machine_root() / "run";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

}  // namespace plat
