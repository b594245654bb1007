#pragma once
// The device table: the devices of this machine as the hardware scan wrote them into the
// device list driver.xml, with the installed driver's version and date, and the one rule
// by which a detect string (a hardware id or id prefix, or several joined by commas) names
// a device. Every question of the engine about "this device" goes through here.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Engine;

// Length of the vendor and device part of a PCI hardware id: PCI\VEN_xxxx&DEV_xxxx.
inline constexpr size_t kPciVenDevLen = 21;

struct Device_Entry {
  std::string Id;        // hardware id cut before its revision part; "0" for no id
  std::string Version;   // installed driver version; "0" when there is none
  std::string Date;      // installed driver date as written; "0" when there is none
  std::string Id_Upper;  // Id upper-cased, for matching
};

using Device_Table = std::vector<Device_Entry>;

// Calls part(text.substr(at, size)) for each non-empty comma part of a detect string, in
// order.
template <class Part>
void for_each_comma_part(std::string_view text, Part part) {
  for (size_t at = 0; at <= text.size();) {
    const size_t comma = std::min(text.find(',', at), text.size());
    if (comma > at) part(text.substr(at, comma - at));
    at = comma + 1;
  }
}

// A detect string prepared once for matching against many devices.
class Detect_Key {
 public:
  explicit Detect_Key(std::string_view detect);
  const std::string& upper() const { return upper_; }

 private:
  friend bool Device_Detect_Match(const Device_Entry&, const Detect_Key&, std::string_view*);
  std::string upper_;
  bool pci_ = false;     // holds "PCI\"
  bool subsys_ = false;  // holds "SUBSYS"
  struct Part {
    size_t at;
    size_t size;
  };
  std::vector<Part> parts_;  // the non-empty comma parts of upper_
};

// The devices of a device list file, in the document order of its STATUS elements; empty
// when the file is missing or does not parse.
Device_Table Device_Table_Read(std::string_view driver_xml_path);

// Replaces the engine's table with the devices of driver.xml in the install folder.
void Device_List_Load(Engine& e);

// Whether the detect string names the device: the whole id inside the detect string; else,
// for a PCI device and a detect string naming PCI devices without a subsystem, the vendor and
// device part (first 21 characters); else one comma part of the detect string inside the id.
// key, when given, receives the upper-cased text that tied them.
bool Device_Detect_Match(const Device_Entry& dev, const Detect_Key& detect, std::string* key = nullptr);
// The same, giving the matching text as a view into the device's id or the key.
bool Device_Detect_Match(const Device_Entry& dev, const Detect_Key& detect, std::string_view* key);
bool Device_Detect_Match(const Device_Entry& dev, std::string_view detect, std::string* key = nullptr);

// The first device of the table that the detect string names; nullptr when none.
const Device_Entry* Device_Find(const Device_Table& table, std::string_view detect);

// Driver version of the first matching device; "0" when none matches.
std::string Device_Version_Get(const Engine& e, std::string_view detect);

// For the first matching device: the driver version for kind "ver", the driver date for any
// other kind; "0" when none matches.
std::string Device_DriverInfo_Find(const Engine& e, std::string_view detect, std::string_view kind);

}  // namespace engine
