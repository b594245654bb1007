/*
 * Reads and writes registry values as texts and 32-bit numbers, hiding key handles from nearly all
 * callers. Reads and value deletion go through with_key, which opens, runs one step and closes;
 * writes go through value_write, which creates the key instead. Failures are mostly silent: a read
 * gives an empty text or a default number, and a write or deletion reports nothing. Texts are
 * converted between the program's encoding and ANSI at this boundary.
 */
#include "common/modregistry.h"

#include <optional>

#include "platform/ansi.h"

namespace common {

namespace {

// Opens with the retry, runs the step on the key (0 when both opens failed, so the step fails
// and reads as missing) and closes the key.
template <typename Step>
auto with_key(HKey root, std::string_view subkey, Step step) {
  // Starts at 0 because the result of the open is not looked at; the handle alone tells whether
  // there is something to close.
  HKey key = 0;
  Reg_Key_Open(root, subkey, key);
  auto result = step(key);
  if (key) plat::reg_close_key(key);
  return result;
}

// Reads a text value of the wanted type: its size first, then the data into a buffer of that
// many blanks.
std::string text_read(HKey root, std::string_view subkey, std::string_view name, uint32_t wanted,
                      uint32_t also = plat::REG_NONE) {
  return with_key(root, subkey,
                  [&](HKey key) -> std::optional<std::string> {
                    uint32_t type = 0, size = 0;
                    // With no data buffer this call only reports type and size, so a value of the
                    // wrong type is rejected before anything is allocated.
                    if (plat::reg_query_value(key, name, &type, nullptr, &size) != plat::ERROR_SUCCESS ||
                        (type != wanted && (also == plat::REG_NONE || type != also)))
                      return std::nullopt;
                    // The size counts the stored terminator as well: "abc" normally takes 4 bytes,
                    // which is why the single-text readers cut the result at the NUL.
                    std::string buf(size, ' ');
                    if (plat::reg_query_value(key, name, &type, buf.data(), &size) != plat::ERROR_SUCCESS)
                      return std::nullopt;
                    return buf;
                  })
      .value_or("");
}

int32_t number_read(HKey root, std::string_view subkey, std::string_view name, uint32_t wanted, int32_t missing = 0) {
  return with_key(root, subkey, [&](HKey key) -> int32_t {
    // Zeroed so that a shorter value still reads properly: the two bytes 34 12 give 0x1234, or
    // 4660.
    unsigned char buf[4] = {0, 0, 0, 0};
    uint32_t type = 0, size = sizeof buf;
    if (plat::reg_query_value(key, name, &type, reinterpret_cast<char*>(buf), &size) != plat::ERROR_SUCCESS ||
        type != wanted)
      return missing;
    // The lowest byte comes first. Each byte is widened to unsigned before shifting, so a high top
    // byte does not overflow a signed int; FF FF FF FF gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(buf[0]) | static_cast<uint32_t>(buf[1]) << 8 |
                                static_cast<uint32_t>(buf[2]) << 16 | static_cast<uint32_t>(buf[3]) << 24);
  });
}

void value_write(HKey root, std::string_view subkey, std::string_view name, uint32_t type, std::string_view data) {
  HKey key = 0;
  // When the key cannot be created or opened the write is dropped, and callers are not told.
  if (plat::reg_create_key(root, subkey, key) != plat::ERROR_SUCCESS) return;
  plat::reg_set_value(key, name, type, data);
  plat::reg_close_key(key);
}

// Reverse of the assembly in number_read: 258 becomes the bytes 02 01 00 00. Going through
// unsigned keeps the bit pattern of negative numbers.
std::string four_bytes(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  std::string d(4, '\0');
  for (int i = 0; i < 4; ++i) d[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
  return d;
}

}  // namespace

// On success the caller owns the key and must close it. After a retry the code returned is that of
// the second attempt, not the first.
long Reg_Key_Open(HKey root, std::string_view subkey, HKey& key) {
  const long rc = plat::reg_open_key(root, subkey, kRegOpenRights, key);
  if (rc == plat::ERROR_SUCCESS) return rc;
  return plat::reg_open_key(root, subkey, kRegRetryRights, key);
}

std::string Reg_Sz_Read(HKey root, std::string_view subkey, std::string_view value_name) {
  return plat::from_ansi(Null_Cut(text_read(root, subkey, value_name, plat::REG_SZ)));
}

std::string Reg_String_Read(HKey root, std::string_view subkey, std::string_view value_name) {
  return plat::from_ansi(Null_Cut(text_read(root, subkey, value_name, plat::REG_SZ, plat::REG_EXPAND_SZ)));
}

// Unlike Reg_Long_Read, which gives 0 for a missing value, this gives kRegDwordMissing, so a
// caller can tell absence from a stored 0.
int32_t Reg_Dword_Read(HKey root, std::string_view subkey, std::string_view value_name) {
  return number_read(root, subkey, value_name, plat::REG_DWORD, kRegDwordMissing);
}

std::string Reg_MultiSz_Read(HKey root, std::string_view subkey, std::string_view value_name) {
  std::string data = text_read(root, subkey, value_name, plat::REG_MULTI_SZ);
  // NULs separate and end the strings of a multi-string value. All of them become blanks, so "a",
  // "b" and the closing NUL read as "a b" followed by two blanks.
  for (char& c : data)
    if (c == '\0') c = ' ';
  return plat::from_ansi(data);
}

int32_t Reg_Long_Read(HKey root, std::string_view subkey, std::string_view value_name) {
  return number_read(root, subkey, value_name, plat::REG_DWORD);
}

int32_t Reg_Binary_Read(HKey root, std::string_view subkey, std::string_view value_name) {
  return number_read(root, subkey, value_name, plat::REG_BINARY);
}

void Reg_Sz_Write(HKey root, std::string_view subkey, std::string_view value_name, std::string_view text) {
  // The terminator is part of the stored data, so "abc" is written as 4 bytes.
  value_write(root, subkey, value_name, plat::REG_SZ, plat::to_ansi(text) + '\0');
}

void Reg_MultiSz_Write(HKey root, std::string_view subkey, std::string_view value_name, std::string_view text) {
  // No terminator is added here, unlike in Reg_Sz_Write: the text is stored with just the NULs the
  // caller put in it.
  value_write(root, subkey, value_name, plat::REG_MULTI_SZ, plat::to_ansi(text));
}

void Reg_Long_Write(HKey root, std::string_view subkey, std::string_view value_name, int32_t value) {
  value_write(root, subkey, value_name, plat::REG_DWORD, four_bytes(value));
}

void Reg_Binary_Write(HKey root, std::string_view subkey, std::string_view value_name, int32_t value) {
  value_write(root, subkey, value_name, plat::REG_BINARY, four_bytes(value));
}

void Reg_Key_Create(HKey root, std::string_view subkey) {
  HKey key = 0;
  if (plat::reg_create_key(root, subkey, key) == plat::ERROR_SUCCESS) plat::reg_close_key(key);
}

void Reg_Key_Del(HKey root, std::string_view subkey) { plat::reg_delete_key(root, subkey); }

void Reg_Value_Del(HKey root, std::string_view subkey, std::string_view value_name) {
  // The step returns the delete code only because with_key needs a result to hand back; it is then
  // discarded.
  with_key(root, subkey, [&](HKey key) { return plat::reg_delete_value(key, value_name); });
}

// Works on a key the caller has opened and still has to close. The name is emptied first, so a
// failed call does not leave the previous one standing.
long Reg_Key_Enum(HKey key, long index, std::string& name) {
  name.clear();
  // A negative index would turn into a huge unsigned one, -1 into 4294967295, so it counts as the
  // end of the list.
  if (index < 0) return plat::ERROR_NO_MORE_ITEMS;
  std::string found;
  const long rc = plat::reg_enum_key(key, static_cast<uint32_t>(index), found);
  if (rc == plat::ERROR_SUCCESS) name = Null_Cut(found);
  return rc;
}

std::string Null_Cut(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

// Differs from Null_Cut when there is no NUL: "abc" gives an empty text here but "abc" there.
std::string Before_Null(std::string_view text) {
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? std::string() : std::string(text.substr(0, nul));
}

}  // namespace common
