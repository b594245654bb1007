/*
 * Lets an object describe its members in a table and be called through it. Dispatch fills two
 * lists side by side, the member descriptions and their handlers. call_by_name finds a member by
 * name and kind, fits the arguments to its parameters and passes its dispid to invoke, which in
 * Dispatch runs the handler at the same index. Dispatch::invoke checks neither the number nor the
 * types of the arguments, so handlers rely on call_by_name for that.
 */
#include "objhost/object.h"

#include "platform/text.h"

namespace objhost {

Object::~Object() = default;
Site::~Site() = default;
PropertyBag::~PropertyBag() = default;

// An object that gives no answer of its own fails the first question of negotiate_safety, so
// create_for_page drops it.
HRESULT Object::GetInterfaceSafetyOptions(std::string_view, uint32_t&, uint32_t&) { return E_NOINTERFACE; }
HRESULT Object::SetInterfaceSafetyOptions(std::string_view, uint32_t, uint32_t) { return E_NOINTERFACE; }

void Dispatch::method(std::string name, int32_t dispid, std::vector<Param> params, VarType result, Handler h) {
  members_.push_back(Member{std::move(name), dispid, Kind::Method, std::move(params), result});
  handlers_.push_back(std::move(h));
}

void Dispatch::property_get(std::string name, int32_t dispid, VarType type, Handler h) {
  members_.push_back(Member{std::move(name), dispid, Kind::PropertyGet, {}, type});
  handlers_.push_back(std::move(h));
}

void Dispatch::property_put(std::string name, int32_t dispid, VarType type, Handler h) {
  // Braced initialisers run left to right, so name is copied into the member before it is moved
  // into the parameter.
  members_.push_back(Member{name, dispid, Kind::PropertyPut, {Param{std::move(name), type, 0}}, VarType::Empty});
  handlers_.push_back(std::move(h));
}

// The handlers keep copies of the two pointers, so what they point to must outlive them. The flag
// is read at each call, so a later change takes effect. Safe and UnSafe share the same bool.
void Dispatch::sample_members(Sample_Ids ids, bool* value, const bool* safe_for_scripting, unsigned param_flags,
                              std::function<void(std::string_view text)> box) {
  property_get("Safe", ids.safe, VarType::Bool, [=](Args&, Value& r) {
    box("Method Call:: Property Get Safe");
    r = Value::boolean(*value);
    return S_OK;
  });
  property_put("Safe", ids.safe, VarType::Bool, [=](Args& a, Value&) {
    box("Method Call:: Property Let Safe");
    *value = a[0].as_bool();
    return S_OK;
  });
  property_get("UnSafe", ids.unsafe, VarType::Bool, [=](Args&, Value& r) {
    if (*safe_for_scripting) return E_FAIL;
    box("Method Call:: Property Get UnSafe");
    r = Value::boolean(*value);
    return S_OK;
  });
  property_put("UnSafe", ids.unsafe, VarType::Bool, [=](Args& a, Value&) {
    // The flag is tested first, so a refused call shows no box and leaves the value as it was.
    if (*safe_for_scripting) return E_FAIL;
    box("Method Call:: Property Let UnSafe");
    *value = a[0].as_bool();
    return S_OK;
  });
  method("ASafeFunctionToCall", ids.safe_call, {{"lparm", VarType::I4, param_flags}}, VarType::I4,
         [=](Args&, Value& r) {
           box("Method Call:: Function ASafeFunctionToCall");
           r = Value::i4(1);
           return S_OK;
         });
  method("AnUnSafeFunction", ids.unsafe_call, {{"badparm", VarType::I4, param_flags}}, VarType::I4,
         [=](Args&, Value& r) {
           if (*safe_for_scripting) {
             r = Value::i4(0);
             return E_FAIL;
           }
           box("Method Call:: Function AnUnSafeFunction");
           r = Value::i4(32);
           return S_OK;
         });
}

HRESULT Dispatch::invoke(int32_t dispid, Kind kind, Args& args, Value& result) {
  // The get and put of a property may share a dispid, as those of Safe do, so the kind must match
  // too. Of duplicates, the first one added wins.
  for (size_t i = 0; i < members_.size(); ++i)
    if (members_[i].dispid == dispid && members_[i].kind == kind) return handlers_[i](args, result);
  return DISP_E_MEMBERNOTFOUND;
}

const Member* find_member(const Object& obj, std::string_view name, Kind kind) {
  for (const auto& m : obj.members())
    if (m.kind == kind && plat::iequals(m.name, name)) return &m;
  return nullptr;
}

HRESULT call_by_name(Object& obj, std::string_view name, Kind kind, Args& args, Value& result, int* arg_error) {
  const Member* m = find_member(obj, name, kind);
  if (!m) return DISP_E_UNKNOWNNAME;
  if (args.size() > m->params.size()) return DISP_E_BADPARAMCOUNT;
  Args call_args;
  call_args.reserve(m->params.size());
  // Leaves one entry per parameter: two arguments for three parameters, the last optional, give an
  // empty third value that a handler can still index.
  for (size_t i = 0; i < m->params.size(); ++i) {
    const Param& p = m->params[i];
    if (i >= args.size()) {
      if (!p.optional()) return DISP_E_PARAMNOTOPTIONAL;
      call_args.emplace_back();
      continue;
    }
    // An empty value for an optional parameter counts as left out (a page passes undefined
    // to skip one).
    if (p.type == VarType::Empty || (p.optional() && args[i].is_empty())) {
      call_args.push_back(args[i]);
      continue;
    }
    Value v;
    if (const HRESULT hr = coerce(args[i], p.type, v); FAILED(hr)) {
      if (arg_error) *arg_error = static_cast<int>(i);
      return hr;
    }
    call_args.push_back(std::move(v));
  }
  const int32_t dispid = m->dispid;
  const std::vector<Param> params = m->params;  // the member table may not outlive the call
  result = Value();
  const HRESULT hr = obj.invoke(dispid, kind, call_args, result);
  // By-reference values go back even when the call failed; a parameter the caller left out has no
  // argument to receive its value.
  for (size_t i = 0; i < args.size(); ++i)
    if (params[i].by_ref()) args[i] = call_args[i];
  return hr;
}

}  // namespace objhost
