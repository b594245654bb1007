#include "platform/machine.h"

#include <sys/stat.h>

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
  fs::file_time_type stamp{};
  std::uintmax_t size = 0;
  ino_t inode = 0;  // every replace is a new file: timestamps alone miss two writes in one tick
  std::optional<IniLines> lines;
};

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

std::string machine_fact(std::string_view section, std::string_view key, std::string_view def) {
  const fs::path root = machine_root();
  if (root.empty()) return std::string(def);
  const fs::path p = root / "machine.ini";
  auto& c = cache();
  std::lock_guard lock(c.mu);
  std::error_code ec;
  const auto stamp = fs::last_write_time(p, ec);
  if (ec) return std::string(def);
  const auto size = fs::file_size(p, ec);
  struct stat st {};
  const ino_t inode = ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  if (!c.lines || c.path != p || c.stamp != stamp || c.size != size || c.inode != inode) {
    auto bytes = host_read(p);
    if (!bytes) return std::string(def);
    c.lines.emplace(*bytes);
    c.path = p;
    c.stamp = stamp;
    c.size = size;
    c.inode = inode;
  }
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
