/*
 * Reads, writes and deletes text values under HKEY_CLASSES_ROOT, converting between the program's
 * text and the ANSI bytes the registry holds. Each call opens its own key and closes it before
 * returning, so no handle or other state passes between calls.
 */
#include "objhost/registry_text.h"

#include <vector>

#include "platform/ansi.h"
#include "platform/registry.h"
#include "platform/winerror.h"

namespace objhost {

bool hkcr_write(std::string_view key, std::string_view name, std::string_view text) {
  plat::HKey h = 0;
  if (plat::reg_create_key(plat::HKEY_CLASSES_ROOT, key, h) != plat::ERROR_SUCCESS) return false;
  std::string data = plat::to_ansi(text);
  // The terminating zero is stored with the data, so an empty text is written as one byte.
  data.push_back('\0');
  const bool ok = plat::reg_set_value(h, name, plat::REG_SZ, data) == plat::ERROR_SUCCESS;
  plat::reg_close_key(h);
  return ok;
}

std::optional<std::string> hkcr_read(std::string_view key, std::string_view name) {
  plat::HKey h = 0;
  if (plat::reg_open_key(plat::HKEY_CLASSES_ROOT, key, plat::KEY_READ, h) != plat::ERROR_SUCCESS) return std::nullopt;
  uint32_t type = 0, size = 0;
  std::optional<std::string> out;
  // Without a buffer the query gives only type and size; the second one fills a buffer of that
  // size.
  if (plat::reg_query_value(h, name, &type, nullptr, &size) == plat::ERROR_SUCCESS && type == plat::REG_SZ) {
    std::string buf(size, '\0');
    if (plat::reg_query_value(h, name, &type, buf.data(), &size) == plat::ERROR_SUCCESS) {
      buf.resize(size);
      while (!buf.empty() && buf.back() == '\0') buf.pop_back();
      out = plat::from_ansi(buf);
    }
  }
  plat::reg_close_key(h);
  return out;
}

bool hkcr_delete_tree(std::string_view key) {
  plat::HKey h = 0;
  const long open = plat::reg_open_key(plat::HKEY_CLASSES_ROOT, key, plat::KEY_READ, h);
  if (open == plat::ERROR_FILE_NOT_FOUND) return true;
  if (open != plat::ERROR_SUCCESS) return false;
  std::vector<std::string> subkeys;
  std::string name;
  // Names are gathered before deleting, because removing subkeys during enumeration would shift
  // the indexes.
  for (uint32_t i = 0; plat::reg_enum_key(h, i, name) == plat::ERROR_SUCCESS; ++i) subkeys.push_back(name);
  plat::reg_close_key(h);
  bool ok = true;
  // The recursive call stands left of && so one failure does not spare the remaining subkeys.
  for (const auto& s : subkeys) ok = hkcr_delete_tree(std::string(key) + "\\" + s) && ok;
  return plat::reg_delete_key(plat::HKEY_CLASSES_ROOT, key) == plat::ERROR_SUCCESS && ok;
}

}  // namespace objhost
