#pragma once
// Discs in the machine's CD drives: inserting and ejecting one, and the device-change
// message that tells the running programs.
//
// A CD drive ([drives] <letter>=cdrom in machine.ini) has media while its folder
// drives/<letter> exists. Ejecting moves the disc's files out to discs/<letter> of the machine
// (the disc lies in the tray), inserting moves them back, or puts a given folder's files in as
// a new disc. Either way every top-level window of the machine then gets WM_DEVICECHANGE
// (arrival or removal complete) with a volume header naming the drive, as Windows broadcasts
// it; each window has kDeviceChangeTimeoutMs to answer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// WM_DEVICECHANGE's wParam for a device that arrived or was removed.
constexpr uint64_t DBT_DEVICEARRIVAL = 0x8000;
constexpr uint64_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
// Device type of the header: a logical volume.
constexpr uint32_t DBT_DEVTYP_VOLUME = 2;
// Flags of a volume header: the change is one of the media (a disc), not of the drive.
constexpr uint16_t DBTF_MEDIA = 0x0001;

// How long the broadcast waits for each window.
constexpr int kDeviceChangeTimeoutMs = 5000;

// The header that WM_DEVICECHANGE carries (the message's data; lParam is non-zero when it has
// one): size, device type, a reserved word, and for a volume the unit mask (bit 0 drive A)
// and the flags word, little-endian, as the published layout has them.
struct DeviceVolume {
  uint32_t size = 0;
  uint32_t device_type = 0;
  uint32_t reserved = 0;
  uint32_t unit_mask = 0;
  uint16_t flags = 0;
};
constexpr size_t kDeviceHeaderBytes = 12;
constexpr size_t kDeviceVolumeBytes = 18;

std::string device_volume_bytes(const DeviceVolume& v);
// The header of a message's data; nullopt when it is shorter than the common header. The
// volume fields are 0 when the data ends before them.
std::optional<DeviceVolume> parse_device_header(std::string_view data);

// The machine's first CD drive in letter order; 0 when it has none.
char first_cd_drive();

// Ejects the disc of a CD drive; false (nothing changed, nothing sent) for a drive that is no
// CD drive or holds no disc.
bool eject_disc(char letter);

// Inserts a disc into an empty CD drive: the files of `content` (a host folder, copied) when
// given, else the disc that was ejected from it. False for a drive that is no CD drive,
// already holds a disc, or has nothing to insert.
bool insert_disc(char letter, const std::optional<std::filesystem::path>& content = std::nullopt);

// Sends WM_DEVICECHANGE for a volume of the drive to every top-level window (arrival when
// `arrived`, else removal complete).
void broadcast_volume_change(char letter, bool arrived);

}  // namespace plat
