/*
 * Models a disc as a folder that is renamed between the drive's place and the tray. eject_disc and
 * insert_disc first check the drive, then move the folder, log the event and broadcast last, so a
 * program that looks at the drive on the message finds the new state. The message's data is packed
 * by device_volume_bytes, and parse_device_header is its counterpart for reading.
 */
#include "platform/discs.h"

#include <cctype>
#include <system_error>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/window.h"

namespace plat {

namespace {

// Shifts give the lowest byte first whatever the host's byte order: 18 becomes 12 00 00 00 in hex.
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller must make sure that d holds four bytes from at on.
uint32_t get32(std::string_view d, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(d[at + i])) << (8 * i);
  return v;
}

char upper(char letter) { return static_cast<char>(std::toupper(static_cast<unsigned char>(letter))); }

bool is_cd_drive(char letter) {
  return ascii_lower(trim(machine_fact("drives", std::string(1, upper(letter))))) == "cdrom";
}

// Where an ejected disc waits: outside drives/, so the drive has no media meanwhile.
fs::path tray_folder(char letter) {
  return machine_root() / "discs" / std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
}

bool has_disc(char letter) {
  std::error_code ec;
  return fs::is_directory(drive_root(letter), ec);
}

}  // namespace

// Written field by field because the struct in memory is padded, usually to 20 bytes, while the
// layout has 18.
std::string device_volume_bytes(const DeviceVolume& v) {
  std::string s;
  put32(s, v.size);
  put32(s, v.device_type);
  put32(s, v.reserved);
  put32(s, v.unit_mask);
  s.push_back(static_cast<char>(v.flags & 0xFF));
  s.push_back(static_cast<char>(v.flags >> 8));
  return s;
}

std::optional<DeviceVolume> parse_device_header(std::string_view data) {
  if (data.size() < kDeviceHeaderBytes) return std::nullopt;
  DeviceVolume v;
  v.size = get32(data, 0);
  v.device_type = get32(data, 4);
  v.reserved = get32(data, 8);
  // Each longer form adds a field: 12 bytes give the common header, 16 the unit mask too, 18 the
  // flags as well. The size field is passed on as sent, not compared with the data's length.
  if (data.size() >= kDeviceHeaderBytes + 4) v.unit_mask = get32(data, 12);
  if (data.size() >= kDeviceVolumeBytes)
    v.flags = static_cast<uint16_t>(static_cast<unsigned char>(data[16]) | static_cast<unsigned char>(data[17]) << 8);
  return v;
}

char first_cd_drive() {
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (is_cd_drive(c)) return c;
  }
  return 0;
}

void broadcast_volume_change(char letter, bool arrived) {
  const char d = upper(letter);
  if (d < 'A' || d > 'Z') return;
  DeviceVolume v;
  v.size = kDeviceVolumeBytes;
  v.device_type = DBT_DEVTYP_VOLUME;
  // Drive D gives 1 << 3, which is 8. The letter check above keeps the shift within 0 to 25.
  v.unit_mask = 1u << (d - 'A');
  v.flags = DBTF_MEDIA;
  WindowMessage m;
  m.hwnd = kHwndBroadcast;
  m.msg = WM_DEVICECHANGE;
  m.wparam = arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
  m.lparam = 1;  // the message carries a header (its data)
  m.data = device_volume_bytes(v);
  send_message_timeout(m, kDeviceChangeTimeoutMs);
}

bool eject_disc(char letter) {
  if (!is_cd_drive(letter) || !has_disc(letter)) return false;
  const fs::path tray = tray_folder(letter);
  std::error_code ec;
  // A disc ejected earlier may still lie here if a new one was inserted from a folder since. It is
  // discarded, because rename cannot replace a folder that has files in it.
  fs::remove_all(tray, ec);
  fs::create_directories(tray.parent_path(), ec);
  fs::rename(drive_root(letter), tray, ec);
  if (ec) return false;
  log_event("disc", {{"action", "eject"}, {"drive", std::string(1, upper(letter)) + ":"}});
  broadcast_volume_change(letter, false);
  return true;
}

bool insert_disc(char letter, const std::optional<std::filesystem::path>& content) {
  if (!is_cd_drive(letter) || has_disc(letter)) return false;
  const fs::path root = drive_root(letter);
  std::error_code ec;
  fs::create_directories(root.parent_path(), ec);
  if (content) {
    if (!fs::is_directory(*content, ec)) return false;
    // The drive counts as loaded as soon as its folder exists, so copying straight into it would
    // show a half-filled disc. The copy is made beside the tray, for drive D in discs/d.new, and a
    // single rename puts it in.
    const fs::path staging = tray_folder(letter).string() + ".new";
    fs::remove_all(staging, ec);
    fs::create_directories(staging.parent_path(), ec);
    fs::copy(*content, staging, fs::copy_options::recursive, ec);
    if (ec) {
      fs::remove_all(staging, ec);
      return false;
    }
    fs::rename(staging, root, ec);
  } else {
    const fs::path tray = tray_folder(letter);
    if (!fs::is_directory(tray, ec)) return false;
    fs::rename(tray, root, ec);
  }
  // Tests the rename of whichever branch ran; nothing is logged or sent if it failed.
  if (ec) return false;
  log_event("disc", {{"action", "insert"}, {"drive", std::string(1, upper(letter)) + ":"}});
  broadcast_volume_change(letter, true);
  return true;
}

}  // namespace plat
