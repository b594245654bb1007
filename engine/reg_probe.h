#pragma once
// The engine's read access to the registry for its probes: keys named by a root name
// ("HKEY_LOCAL_MACHINE", ...) and a key path, opened for reading the way every read of the
// system opens keys (a plain open, then once more in the other registry view when that
// fails). Every key opened here is closed before the call returns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::reg {

// Whether the text is one of the seven root names (compared without regard to case).
bool is_root_name(std::string_view root);

bool key_exists(std::string_view root, std::string_view key);

// A REG_SZ value up to its first NUL; nullopt when the key or the value is missing or the
// value has another type.
std::optional<std::string> sz_value(std::string_view root, std::string_view key, std::string_view name);

// A REG_MULTI_SZ value with its strings joined by blanks; "" when missing.
std::string multi_sz_joined(std::string_view root, std::string_view key, std::string_view name);

// A REG_DWORD value; 0 when missing or of another type.
uint32_t dword_value(std::string_view root, std::string_view key, std::string_view name);

// The names of the key's subkeys in enumeration order; empty when the key is missing.
std::vector<std::string> subkeys(std::string_view root, std::string_view key);

}  // namespace engine::reg
