#pragma once
// Values that pages and the libraries they create pass to each other: empty, Boolean,
// 16-bit and 32-bit integers and text (the automation types the page libraries use), and
// the coercion of one into another that a call applies to each argument.

#include <cstdint>
#include <string>
#include <string_view>

#include "objhost/api.h"

namespace objhost {

using HRESULT = int32_t;

// Results of calls (the automation codes, as signed 32-bit numbers).
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000Fu);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
constexpr HRESULT HRESULT_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

enum class VarType : uint8_t { Empty, Bool, I2, I4, Bstr };

// The name of a type as a test or a log shows it ("I2").
OBJHOST_API const char* type_name(VarType t);

class OBJHOST_API Value {
 public:
  Value() = default;
  static Value boolean(bool b);
  static Value i2(int16_t v);
  static Value i4(int32_t v);
  static Value bstr(std::string_view s);

  VarType type() const { return type_; }
  bool is_empty() const { return type_ == VarType::Empty; }
  // The value read as its own type: a Boolean is true or false, an integer its number
  // (a Boolean's number is -1 or 0), a text its bytes (UTF-8). Nothing is converted.
  bool as_bool() const { return num_ != 0; }
  int32_t as_int() const { return num_; }
  const std::string& as_text() const { return text_; }

  bool operator==(const Value& o) const { return type_ == o.type_ && num_ == o.num_ && text_ == o.text_; }

  // A readable form for messages and tests: I4(5), Bstr("a"), Bool(true), Empty.
  std::string debug_text() const;

 private:
  VarType type_ = VarType::Empty;
  int32_t num_ = 0;
  std::string text_;
};

// Converts v to type t as a call does to an argument: empty gives false, 0 or ""; a
// Boolean gives -1 / 0 or "True" / "False"; an integer gives its decimal text or a
// Boolean (non-zero is true) and must fit a 16-bit target; a text must be a number
// (decimal, optional sign, a fraction rounded half to even) or "True" / "False" for a
// Boolean. S_OK, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW; out is only set on success.
OBJHOST_API HRESULT coerce(const Value& v, VarType t, Value& out);

}  // namespace objhost
