/*
 * Shared helpers of the scan: number parsing, list matching, ini and registry access, text lookup
 * in an XML document and the short code of the Windows edition. The reading functions report
 * failure as an empty text or 0, so a caller cannot tell a missing value from an empty one.
 * Os_Short_Code fills the edition and service pack fields of the scan state through OS_Edition_Get
 * and builds its code from them.
 */
#include "hwdetect/mod_Helpers.h"

#include <climits>

#include "common/System.h"
#include "common/modregistry.h"
#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace hwdetect {

std::string Hw_Scan::Device_Ini() const { return plat::win_join(Windows_Dir, "norvik_up.ini"); }
std::string Hw_Scan::Program_File(std::string_view name) const { return plat::win_join(Program_Dir, name); }

long Val_Of(std::string_view text) {
  // The leading number only: "22abc" is 22, as the scan reads states and bus numbers.
  const std::string t = plat::trim(text);
  // Steps over one sign so that "-5 x" yields -5; the loop then extends the prefix as long as
  // digits follow.
  size_t end = t.size() > 0 && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
  const auto v = plat::parse_int(std::string_view(t).substr(0, end));
  // long has 32 bits on Windows, so the range is checked before the cast. Out of range gives 0,
  // not a clipped value.
  return v && *v >= LONG_MIN && *v <= LONG_MAX ? static_cast<long>(*v) : 0;
}

namespace {

// A positive length limits both sides: with length 3, "NT-X" matches "NT-R50". A text shorter than
// the limit is not padded, so "NT" does not match there. Zero or a negative length compares the
// whole texts.
bool part_matches(std::string_view text, std::string_view part, int length) {
  if (length > 0) {
    const size_t n = static_cast<size_t>(length);
    return plat::iequals(part.substr(0, std::min(n, part.size())), text.substr(0, std::min(n, text.size())));
  }
  return plat::iequals(part, text);
}

}  // namespace

// True as soon as one part of the comma list matches. Parts are not trimmed here, so blanks around
// a comma take part in the comparison.
bool List_Match_Check(std::string_view text, std::string_view list, int length) {
  if (list.find(',') == std::string_view::npos) return part_matches(text, list, length);
  for (const auto& part : plat::split(list, ','))
    if (part_matches(text, part, length)) return true;
  return false;
}

void Lang_Folder_Name(Hw_Scan& s, std::string_view number) {
  // Set first so that an empty or unlisted number still leaves a valid folder name; only 9 and 18
  // replace it.
  s.Lang_Folder = "etc";
  if (plat::trim(number).empty()) return;
  const long n = Val_Of(number);
  if (n == 9) s.Lang_Folder = "eng";
  if (n == 18) s.Lang_Folder = "kor";
}

bool File_Open_Check(std::string_view path) {
  // A directory is refused before the read, and the file counts as openable only if its content
  // can really be read.
  if (path.empty() || plat::dir_exists(path)) return false;
  return plat::read_file(path).has_value();
}

void Ini_File_Write(std::string_view section, std::string_view key, std::string_view value, std::string_view path) {
  plat::write_private_profile_string(section, key, value, path);
}

std::string Ini_File_Read(std::string_view section, std::string_view key, std::string_view path) {
  std::string out;
  plat::get_private_profile_string(section, key, "", out, kIniReadBuffer, path);
  if (auto nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
  return out;
}

std::string Center_Ini_Read(const Hw_Scan& s, std::string_view section, std::string_view key) {
  return Ini_File_Read(section, key, s.Settings_Path);
}

void Center_Ini_Write(const Hw_Scan& s, std::string_view section, std::string_view key, std::string_view value) {
  Ini_File_Write(section, key, value, s.Settings_Path);
}

void Text_Xml_Load(Hw_Scan& s, std::string_view path) {
  if (!File_Open_Check(path)) return;
  // A file that cannot be opened leaves the earlier texts in place, whereas one that fails to load
  // empties the document, so later lookups return empty texts.
  if (!s.Text_Doc.load(path)) s.Text_Doc.doc().reset();
}

std::string Text_Xml_Read(const Hw_Scan& s, std::string_view name, std::string_view number) {
  // The number is compared in code, never pasted into the query.
  const std::string tag = plat::ascii_upper(name);
  // Takes the first match in document order. Only the requested name is upper-cased, so an element
  // is found only if its own name is in capitals. An empty number accepts the first element of
  // that name.
  for (const auto& n : s.Text_Doc.select_all("//*")) {
    const pugi::xml_node node = n.node();
    if (node.name() != tag) continue;
    if (!number.empty() && plat::xml_attr(node, "NO") != number) continue;
    return plat::xml_text(node);
  }
  return {};
}

// Leaves both fields as they were when the version call fails, and the edition as it was for a
// minor number other than 0 or 1. Callers that need fresh values must clear them first.
void OS_Edition_Get(Hw_Scan& s) {
  const auto v = plat::get_version_ex();
  if (!v) return;
  if (v->minor == 0) s.Os_Edition = "Windows 2000";
  if (v->minor == 1)
    s.Os_Edition = (v->suite_mask & plat::VER_SUITE_PERSONAL) ? "Windows XP Home Edition"
                                                              : "Windows XP Professional Edition";
  s.Os_SP = std::to_string(v->sp_major);
}

bool Unicode_Text_Check(std::string_view text) {
  if (text.empty()) return false;
  const std::string bytes = plat::to_ansi(text);
  // 0xFF is the first byte of a little-endian UTF-16 byte order mark.
  if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == 0xFF) return true;
  // Catches UTF-16 without a mark: a Latin letter such as "A" is stored as 41 00, so a NUL appears
  // in the bytes.
  return bytes.find('\0') != std::string::npos;
}

// Gives codes such as "XP-HOME-SP2" or "MCE-PRO-SP0". The older systems return early with a bare
// code and leave the edition fields alone, as does any unknown platform, which counts as plain
// "XP".
std::string Os_Short_Code(Hw_Scan& s) {
  int16_t major = 0, minor = 0;
  std::string platform;
  common::System().WinVer(major, minor, platform);
  if (platform == "Windows ME") return "ME";
  if (platform == "Windows 98SE" || platform == "Windows 98") return "98";
  if (platform == "Windows 2000") return "2K";
  if (platform != "Windows XP" && platform != "Windows XP64" && platform != "Windows LH") return "XP";
  // Cleared because OS_Edition_Get may leave them untouched, and a value from an earlier call
  // would then end up in the code.
  s.Os_Edition.clear();
  s.Os_SP.clear();
  OS_Edition_Get(s);
  // An empty service pack and "0" both give "-SP0", so the codes built from here on always carry a
  // suffix.
  const std::string sp = (!s.Os_SP.empty() && s.Os_SP != "0") ? "-SP" + s.Os_SP : "-SP0";
  if (platform == "Windows LH") return "LH" + sp;
  const bool mce = plat::get_system_metrics(plat::SM_MEDIACENTER) == 1;
  std::string code;
  if (platform == "Windows XP") {
    const bool home = s.Os_Edition.find("Windows XP Home Edition") != std::string::npos;
    code = mce ? (home ? "MCE-HOME" : "MCE-PRO") : (home ? "XP-HOME" : "XP-PRO");
  } else {
    // The edition stays empty on the 64-bit platform: always the Professional codes.
    code = mce ? "MCE-PRO64" : "XP-PRO64";
  }
  return code + sp;
}

std::string Reg_String_Read(std::string_view subkey, std::string_view value_name) {
  plat::HKey k = 0;
  const uint32_t rights = plat::KEY_READ | plat::KEY_SET_VALUE | plat::KEY_CREATE_SUB_KEY | plat::KEY_CREATE_LINK;
  // The second attempt, with the WOW64 flags added, is made only when the plain open fails. The
  // key is missing for the caller only if both fail.
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, subkey, rights, k) != plat::ERROR_SUCCESS &&
      plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, subkey, rights | plat::KEY_WOW64_32KEY | plat::KEY_WOW64_64KEY, k) !=
          plat::ERROR_SUCCESS)
    return {};
  char buf[1024];
  uint32_t size = sizeof buf, type = 0;
  const long rc = plat::reg_query_value(k, value_name, &type, buf, &size);
  // Closed before the result is judged, so the early return below cannot leak the key.
  plat::reg_close_key(k);
  if (rc != plat::ERROR_SUCCESS || (type != plat::REG_SZ && type != plat::REG_EXPAND_SZ)) return {};
  std::string v(buf, size);
  // Registry text is usually stored with its terminating NUL counted in the size, so the value is
  // cut there. Variables in a REG_EXPAND_SZ text are not expanded here.
  if (auto nul = v.find('\0'); nul != std::string::npos) v.resize(nul);
  return plat::from_ansi(v);
}

void Reg_Sz_Write(std::string_view subkey, std::string_view value_name, std::string_view text) {
  common::Reg_Sz_Write(plat::HKEY_LOCAL_MACHINE, subkey, value_name, text);
}

}  // namespace hwdetect
