/*
 * Reads the registry with the root key given by name. An unknown root or a key that does not open
 * is answered like missing data, so callers need no error handling. The functions that open a key
 * themselves close it again before they return; the multi-string and number readers leave the
 * whole access to the common helpers.
 */
#include "engine/reg_probe.h"

#include "common/modregistry.h"
#include "platform/ansi.h"
#include "platform/registry.h"

namespace engine::reg {

namespace {

std::optional<plat::HKey> root_of(std::string_view root) { return plat::reg_root_by_name(root); }

}  // namespace

bool is_root_name(std::string_view root) { return root_of(root).has_value(); }

bool key_exists(std::string_view root, std::string_view key) {
  const auto r = root_of(root);
  if (!r) return false;
  plat::HKey k = 0;
  if (common::Reg_Key_Open(*r, key, k) != plat::ERROR_SUCCESS) return false;
  plat::reg_close_key(k);
  return true;
}

std::optional<std::string> sz_value(std::string_view root, std::string_view key, std::string_view name) {
  const auto r = root_of(root);
  if (!r) return std::nullopt;
  plat::HKey k = 0;
  if (common::Reg_Key_Open(*r, key, k) != plat::ERROR_SUCCESS) return std::nullopt;
  std::optional<std::string> out;
  uint32_t type = 0, size = 0;
  // The first query passes no buffer and only learns type and size; the second fetches the data.
  // Other types, REG_EXPAND_SZ included, count as no value.
  if (plat::reg_query_value(k, name, &type, nullptr, &size) == plat::ERROR_SUCCESS && type == plat::REG_SZ) {
    std::string buf(size, '\0');
    if (plat::reg_query_value(k, name, &type, buf.data(), &size) == plat::ERROR_SUCCESS)
      out = plat::from_ansi(common::Null_Cut(buf));
  }
  plat::reg_close_key(k);
  return out;
}

std::string multi_sz_joined(std::string_view root, std::string_view key, std::string_view name) {
  const auto r = root_of(root);
  return r ? common::Reg_MultiSz_Read(*r, key, name) : std::string();
}

uint32_t dword_value(std::string_view root, std::string_view key, std::string_view name) {
  const auto r = root_of(root);
  // An unknown root gives 0, which a caller cannot tell from a stored 0.
  return r ? static_cast<uint32_t>(common::Reg_Long_Read(*r, key, name)) : 0;
}

std::vector<std::string> subkeys(std::string_view root, std::string_view key) {
  std::vector<std::string> names;
  const auto r = root_of(root);
  if (!r) return names;
  plat::HKey k = 0;
  if (common::Reg_Key_Open(*r, key, k) != plat::ERROR_SUCCESS) return names;
  std::string name;
  // Subkeys are fetched by index from 0 upwards. Any result other than success ends the loop, and
  // the names gathered so far are returned.
  for (long i = 0; common::Reg_Key_Enum(k, i, name) == plat::ERROR_SUCCESS; ++i) names.push_back(name);
  plat::reg_close_key(k);
  return names;
}

}  // namespace engine::reg
