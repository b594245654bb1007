/*
 * Keeps services as registry keys plus small files in run/services, and hands out numbered handles
 * to them. A manager handle is needed to create or open a service, and the service handle then
 * starts, stops or deletes it. The presence of the run file is what counts as running:
 * start_service writes it, stop_service removes it, and DeviceFile finds its driver through it.
 * Handles live in this process's memory, while keys, run files and delete marks are seen by other
 * processes too.
 */
#include "platform/scm.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/machine.h"
#include "platform/pci.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr std::string_view kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";

enum class ScKind { Manager, Service };
struct ScEntry {
  ScKind kind;
  std::string name;
};

// Guards g_handles and g_next.
std::mutex g_mu;
std::map<ScHandle, ScEntry> g_handles;
// Numbering starts above 0 because 0 stands for no handle.
ScHandle g_next = 0x100;

ScHandle new_handle(ScKind kind, std::string name) {
  std::lock_guard lock(g_mu);
  const ScHandle h = g_next++;
  g_handles[h] = {kind, std::move(name)};
  return h;
}

// A handle of the other kind is treated like an unknown one. The pointer leads into the map, whose
// elements stay in place when others are added or erased, so it is good until this handle is
// closed.
const ScEntry* entry(ScHandle h, ScKind kind) {
  std::lock_guard lock(g_mu);
  auto it = g_handles.find(h);
  return it != g_handles.end() && it->second.kind == kind ? &it->second : nullptr;
}

fs::path services_dir() {
  fs::path d = run_dir() / "services";
  std::error_code ec;
  fs::create_directories(d, ec);
  return d;
}
// Lower-casing matches the registry's case rule: "UserIO" and "userio" are one key and so must
// share one run file.
fs::path running_file(std::string_view name) { return services_dir() / ascii_lower(name); }
fs::path delete_mark(std::string_view name) { return services_dir() / (ascii_lower(name) + ".delete"); }

void set_error(long* error, long code) {
  if (error) *error = code;
}

// Logs the result and hands it back, so that a return statement can do both.
long finish(std::string_view op, std::string_view name, long result) {
  log_event("scm", {{"op", std::string(op)}, {"service", std::string(name)}, {"result", std::to_string(result)}});
  return result;
}

std::string key_path(std::string_view name) { return std::string(kServicesKey) + std::string(name); }

// Text of 1024 bytes or less is returned up to its first NUL; a longer value gives ERROR_MORE_DATA
// and so nullopt. The type is not looked at, and variables in a REG_EXPAND_SZ stay unexpanded.
std::optional<std::string> sz_value(std::string_view name, std::string_view value) {
  HKey k = 0;
  if (reg_open_key(HKEY_LOCAL_MACHINE, key_path(name), KEY_READ, k) != ERROR_SUCCESS) return std::nullopt;
  char buf[1024];
  uint32_t size = sizeof buf, type = 0;
  const long rc = reg_query_value(k, value, &type, buf, &size);
  reg_close_key(k);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  std::string s(buf, size);
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

// The lines "key=value" of a driver stand-in after its mark; nullopt when it is none.
std::optional<std::map<std::string, std::string>> driver_facts(const std::string& bytes) {
  const auto lines = split(bytes, '\n');
  if (lines.empty() || trim(lines[0]) != kKernelDriverMark) return std::nullopt;
  std::map<std::string, std::string> out;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto eq = lines[i].find('=');
    // The line splits at its first '=', so a value may contain more of them. "Bits = 32" is stored
    // as bits with 32, and a repeated key keeps its last value.
    if (eq != std::string::npos) out[ascii_lower(trim(lines[i].substr(0, eq)))] = trim(lines[i].substr(eq + 1));
  }
  return out;
}

// Also false when the key has subkeys, which reg_delete_key refuses to delete.
bool remove_key(std::string_view name) { return reg_delete_key(HKEY_LOCAL_MACHINE, key_path(name)) == ERROR_SUCCESS; }

// Consumes one failure of the fault switch; true when this start is to fail.
bool start_fault() {
  const long long fails = machine_fact_int("scm", "start_fails", 0);
  if (fails <= 0) return false;
  const fs::path counter = services_dir() / "start_failures";
  // The lock spans the read and the write, so two processes starting services at once count as
  // two. With start_fails=2 the first two calls store 1 and 2 and return true; the third finds 2
  // and returns false.
  HostLock lock(counter);
  long long done = 0;
  if (auto b = host_read(counter)) done = std::atoll(b->c_str());
  if (done >= fails) return false;
  host_replace(counter, std::to_string(done + 1));
  return true;
}

// The run file of the running service whose driver offers the device; empty when none.
fs::path device_offered(std::string_view device) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(services_dir(), ec)) {
    // Delete marks carry an extension and name no device.
    if (e.path().has_extension()) continue;
    const auto bytes = host_read(e.path());
    if (!bytes) continue;
    for (const auto& line : split(*bytes, '\n'))
      if (istarts_with(line, "device=") && iequals(trim(line.substr(7)), device)) return e.path();
  }
  return {};
}

}  // namespace

bool service_exists(std::string_view name) {
  HKey k = 0;
  if (reg_open_key(HKEY_LOCAL_MACHINE, key_path(name), KEY_READ, k) != ERROR_SUCCESS) return false;
  reg_close_key(k);
  return true;
}

ScHandle open_sc_manager(uint32_t /*access*/, long* error) {
  if (machine_root().empty() || !machine_fact_flag("user", "admin", true)) {
    set_error(error, ERROR_ACCESS_DENIED);
    return 0;
  }
  set_error(error, ERROR_SUCCESS);
  return new_handle(ScKind::Manager, "");
}

ScHandle create_service(ScHandle scm, std::string_view name, std::string_view display_name, uint32_t /*access*/,
                        uint32_t type, uint32_t start, uint32_t error_control, std::string_view image_path,
                        long* error) {
  // A backslash in the name would place the key deeper than directly below Services.
  if (!entry(scm, ScKind::Manager) || trim(name).empty() || name.find('\\') != std::string_view::npos) {
    set_error(error,
              finish("create", name, entry(scm, ScKind::Manager) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE));
    return 0;
  }
  // This must come before reg_create_key, which opens an existing key without complaint and would
  // let the values below overwrite another service's.
  if (service_exists(name)) {
    set_error(error, finish("create", name,
                            fs::exists(delete_mark(name)) ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS));
    return 0;
  }
  HKey k = 0;
  long rc = reg_create_key(HKEY_LOCAL_MACHINE, key_path(name), k, KEY_ALL_ACCESS);
  if (rc == ERROR_SUCCESS) {
    // Takes the four bytes as they lie in memory; on a little-endian machine 3 becomes 03 00 00
    // 00.
    auto dword = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    reg_set_value(k, "Type", REG_DWORD, dword(type));
    reg_set_value(k, "Start", REG_DWORD, dword(start));
    reg_set_value(k, "ErrorControl", REG_DWORD, dword(error_control));
    // Registry text includes its terminating NUL in the data, so it is appended by hand.
    reg_set_value(k, "ImagePath", REG_EXPAND_SZ, std::string(image_path) + '\0');
    rc = reg_set_value(k, "DisplayName", REG_SZ, std::string(display_name) + '\0');
    reg_close_key(k);
  }
  set_error(error, finish("create", name, rc));
  return rc == ERROR_SUCCESS ? new_handle(ScKind::Service, std::string(name)) : 0;
}

// Opening changes nothing, so unlike the other service calls it logs no event.
ScHandle open_service(ScHandle scm, std::string_view name, uint32_t /*access*/, long* error) {
  if (!entry(scm, ScKind::Manager)) {
    set_error(error, ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!service_exists(name)) {
    set_error(error, ERROR_SERVICE_DOES_NOT_EXIST);
    return 0;
  }
  set_error(error, ERROR_SUCCESS);
  return new_handle(ScKind::Service, std::string(name));
}

long start_service(ScHandle service) {
  const ScEntry* e = entry(service, ScKind::Service);
  if (!e) return ERROR_INVALID_HANDLE;
  const std::string name = e->name;
  if (!service_exists(name)) return finish("start", name, ERROR_SERVICE_DOES_NOT_EXIST);
  if (fs::exists(running_file(name))) return finish("start", name, ERROR_SERVICE_ALREADY_RUNNING);
  // Drawn after the two checks above, so starting an unknown or already running service does not
  // use up one of the counted failures.
  if (start_fault()) return finish("start", name, ERROR_SERVICE_REQUEST_TIMEOUT);
  const std::string image = sz_value(name, "ImagePath").value_or("");
  const auto bytes = image.empty() ? std::nullopt : read_file(image);
  if (!bytes) return finish("start", name, ERROR_FILE_NOT_FOUND);
  const auto facts = driver_facts(*bytes);
  const std::string bits = is_64bit_windows() ? "64" : "32";
  // A driver file without a bits line is refused just like one with the wrong bits.
  if (!facts || !facts->count("bits") || facts->at("bits") != bits) return finish("start", name, ERROR_BAD_EXE_FORMAT);
  // A driver that names no device still starts; its run file then has an empty device, which
  // DeviceFile::open never looks for.
  const std::string device = facts->count("device") ? facts->at("device") : "";
  if (!host_replace(running_file(name), "device=" + device + "\nimage=" + image + "\n"))
    return finish("start", name, ERROR_CANTWRITE);
  return finish("start", name, ERROR_SUCCESS);
}

long stop_service(ScHandle service) {
  const ScEntry* e = entry(service, ScKind::Service);
  if (!e) return ERROR_INVALID_HANDLE;
  const std::string name = e->name;
  std::error_code ec;
  // The removal is both the test and the stop: when two callers stop the service at once, only one
  // of them removes the file and gets success.
  if (!fs::remove(running_file(name), ec)) return finish("stop", name, ERROR_SERVICE_NOT_ACTIVE);
  // Completes a deletion that delete_service put off; without a mark the key stays and the service
  // can be started again.
  if (fs::remove(delete_mark(name), ec)) remove_key(name);
  return finish("stop", name, ERROR_SUCCESS);
}

long delete_service(ScHandle service) {
  const ScEntry* e = entry(service, ScKind::Service);
  if (!e) return ERROR_INVALID_HANDLE;
  const std::string name = e->name;
  if (!service_exists(name)) return finish("delete", name, ERROR_SERVICE_DOES_NOT_EXIST);
  if (fs::exists(running_file(name))) {
    if (fs::exists(delete_mark(name))) return finish("delete", name, ERROR_SERVICE_MARKED_FOR_DELETE);
    // The key stays for now, so service_exists remains true and create_service reports the name as
    // marked for deletion.
    host_replace(delete_mark(name), "");
    return finish("delete", name, ERROR_SUCCESS);
  }
  return finish("delete", name, remove_key(name) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
}

uint32_t service_state(ScHandle service) {
  const ScEntry* e = entry(service, ScKind::Service);
  if (!e) return 0;
  return fs::exists(running_file(e->name)) ? SERVICE_RUNNING : SERVICE_STOPPED;
}

// Only the handle goes; a running service keeps running.
bool close_service_handle(ScHandle handle) {
  std::lock_guard lock(g_mu);
  return g_handles.erase(handle) > 0;
}

// ---- Devices ----

DeviceFile::~DeviceFile() { close(); }

DeviceFile::DeviceFile(DeviceFile&& o) noexcept
    : fd_(o.fd_), running_(std::move(o.running_)), functions_(std::move(o.functions_)) {
  // The moved-from object must give up the descriptor, or its destructor would close it and drop
  // the lock the new owner relies on.
  o.fd_ = -1;
}

DeviceFile& DeviceFile::operator=(DeviceFile&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    running_ = std::move(o.running_);
    functions_ = std::move(o.functions_);
    o.fd_ = -1;
  }
  return *this;
}

// Closing the descriptor releases the flock on the device. Setting -1 makes a second call
// harmless, as happens when the destructor follows an explicit close.
void DeviceFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

DeviceFile DeviceFile::open(std::string_view name, uint32_t share, long* error) {
  DeviceFile f;
  constexpr std::string_view kDevicePrefix = "\\\\.\\";
  if (!name.starts_with(kDevicePrefix) || machine_root().empty()) {
    set_error(error, ERROR_FILE_NOT_FOUND);
    return f;
  }
  const std::string device(name.substr(kDevicePrefix.size()));
  // The device name becomes part of a file name below, so separators are refused. An empty name
  // would match a driver that offers no device.
  const fs::path running = device.empty() || device.find_first_of("\\/") != std::string::npos ? fs::path()
                                                                                              : device_offered(device);
  if (running.empty()) {
    set_error(error, ERROR_FILE_NOT_FOUND);
    return f;
  }
  const fs::path dir = run_dir() / "devices";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string lock = (dir / (ascii_lower(device) + ".open")).string();
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor and holding the
  // device open after close.
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    set_error(error, ERROR_ACCESS_DENIED);
    return f;
  }
  // Share 0 takes an exclusive lock, other values a shared one: two opens with share 3 coexist,
  // while one with share 0 conflicts with either. LOCK_NB makes a conflict fail at once instead of
  // waiting.
  if (::flock(fd, (share == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    set_error(error, ERROR_SHARING_VIOLATION);
    return f;
  }
  f.fd_ = fd;
  f.running_ = running.string();
  // Read once here, so later requests on this open all see the same bus.
  f.functions_ = pci_functions();
  set_error(error, ERROR_SUCCESS);
  return f;
}

bool DeviceFile::io_control(uint32_t code, std::string_view in, size_t out_size, std::string& out,
                            uint32_t& returned) const {
  out.clear();
  returned = 0;
  std::error_code ec;
  // The run file is checked on each request, so an open device stops answering once its service is
  // stopped.
  if (fd_ < 0 || !fs::exists(running_, ec)) return false;
  if (code != kIoctlPciConfigRead || in.size() < 8) return false;
  uint32_t bus = 0, slot = 0;
  std::memcpy(&bus, in.data(), 4);
  std::memcpy(&slot, in.data() + 4, 4);
  // Slot 0x2A, for example, is device 10 (0x2A & 0x1F) and function 1 (0x2A >> 5).
  const auto cs = pci_config_space_of(functions_, static_cast<int>(bus), static_cast<int>(slot & 0x1F),
                                      static_cast<int>((slot >> 5) & 0x7));
  // An empty slot is an answer, not a failure: the result is true with out empty and returned 0.
  if (!cs) return true;
  // A smaller buffer gets the beginning of the space: with out_size 64, the first 64 bytes.
  const size_t n = std::min(out_size, cs->size());
  out.assign(reinterpret_cast<const char*>(cs->data()), n);
  returned = static_cast<uint32_t>(n);
  return true;
}

}  // namespace plat
