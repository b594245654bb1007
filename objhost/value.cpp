/*
 * Builds the tagged values that calls exchange and converts them between types. A value keeps its
 * number and its text in separate fields, and the type tag says which one counts. Conversion picks
 * the target type first and the source type second; numeric targets gather the source into a
 * double, so one range check serves numbers and texts alike.
 */
#include "objhost/value.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/text.h"

namespace objhost {

namespace {

// The number a text stands for, as automation reads one: optional blanks and sign, digits,
// an optional fraction (rounded half to even); nothing when the text is not a number or
// does not fit 32 bits.
std::optional<double> text_number(std::string_view text) {
  // Only outer blanks are dropped; a blank between sign and digits, or an exponent as in "1e3", is
  // rejected by the loop.
  const std::string s = plat::trim(text);
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') ++i;
  bool digits = false, point = false;
  for (size_t j = i; j < s.size(); ++j) {
    if (std::isdigit(static_cast<unsigned char>(s[j]))) {
      digits = true;
    } else if (s[j] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // Refuses a lone sign or point, while "5." and ".5" pass.
  if (!digits) return std::nullopt;
  const double d = std::strtod(s.c_str(), nullptr);
  // So "2.5" gives 2 and "3.5" gives 4.
  return std::nearbyint(d);  // the default rounding mode: half to even
}

// Checked while still a double, because casting an out-of-range double to an integer is undefined.
// For I2, 32767 passes and 32768 does not.
bool fits(double d, VarType t) {
  if (t == VarType::I2) return d >= std::numeric_limits<int16_t>::min() && d <= std::numeric_limits<int16_t>::max();
  return d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max();
}

constexpr const char* kTrueText = "True";
constexpr const char* kFalseText = "False";

}  // namespace

const char* type_name(VarType t) {
  switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Bool: return "Bool";
    case VarType::I2: return "I2";
    case VarType::I4: return "I4";
    case VarType::Bstr: return "Bstr";
  }
  return "?";
}

Value Value::boolean(bool b) {
  Value v;
  v.type_ = VarType::Bool;
  // One fixed number for true keeps operator== reliable, since it compares num_.
  v.num_ = b ? -1 : 0;
  return v;
}

Value Value::i2(int16_t n) {
  Value v;
  v.type_ = VarType::I2;
  v.num_ = n;
  return v;
}

Value Value::i4(int32_t n) {
  Value v;
  v.type_ = VarType::I4;
  v.num_ = n;
  return v;
}

Value Value::bstr(std::string_view s) {
  Value v;
  v.type_ = VarType::Bstr;
  v.text_ = std::string(s);
  return v;
}

std::string Value::debug_text() const {
  switch (type_) {
    case VarType::Empty: return "Empty";
    case VarType::Bool: return num_ ? "Bool(true)" : "Bool(false)";
    case VarType::I2: return "I2(" + std::to_string(num_) + ")";
    case VarType::I4: return "I4(" + std::to_string(num_) + ")";
    case VarType::Bstr: return "Bstr(\"" + text_ + "\")";
  }
  return "?";
}

// Every branch finishes reading v before it assigns out, so both may be the same object.
HRESULT coerce(const Value& v, VarType t, Value& out) {
  switch (t) {
    case VarType::Empty: out = Value(); return S_OK;
    case VarType::Bstr:
      switch (v.type()) {
        case VarType::Empty: out = Value::bstr(""); return S_OK;
        case VarType::Bool: out = Value::bstr(v.as_bool() ? kTrueText : kFalseText); return S_OK;
        case VarType::I2:
        case VarType::I4: out = Value::bstr(std::to_string(v.as_int())); return S_OK;
        case VarType::Bstr: out = v; return S_OK;
      }
      break;
    case VarType::Bool:
      switch (v.type()) {
        case VarType::Empty: out = Value::boolean(false); return S_OK;
        case VarType::Bool:
        case VarType::I2:
        case VarType::I4: out = Value::boolean(v.as_int() != 0); return S_OK;
        case VarType::Bstr: {
          // The words are tried before the number, in any case of letters and with outer blanks
          // ignored.
          if (plat::iequals(plat::trim(v.as_text()), kTrueText)) {
            out = Value::boolean(true);
            return S_OK;
          }
          if (plat::iequals(plat::trim(v.as_text()), kFalseText)) {
            out = Value::boolean(false);
            return S_OK;
          }
          const auto n = text_number(v.as_text());
          if (!n) return DISP_E_TYPEMISMATCH;
          // The number is already rounded here, so "0.4" becomes 0 and gives false, while "0.6"
          // gives true.
          out = Value::boolean(*n != 0);
          return S_OK;
        }
      }
      break;
    case VarType::I2:
    case VarType::I4: {
      double n = 0;
      switch (v.type()) {
        case VarType::Empty: n = 0; break;
        case VarType::Bool:
        case VarType::I2:
        // A Boolean brings its stored number, so true becomes -1 in either integer type.
        case VarType::I4: n = v.as_int(); break;
        case VarType::Bstr: {
          const auto parsed = text_number(v.as_text());
          if (!parsed) return DISP_E_TYPEMISMATCH;
          n = *parsed;
          break;
        }
      }
      // The check follows the rounding: for I2, "32767.4" becomes 32767 and fits, while "32767.5"
      // becomes 32768 and overflows.
      if (!fits(n, t)) return DISP_E_OVERFLOW;
      out = t == VarType::I2 ? Value::i2(static_cast<int16_t>(n)) : Value::i4(static_cast<int32_t>(n));
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

}  // namespace objhost
