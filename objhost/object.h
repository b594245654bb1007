#pragma once
// Scriptable objects as a page sees them: named members with dispatch ids, typed
// parameters (by value or by reference, required or optional), a call that gives an
// HRESULT, and the object-safety answers the host asks for before a page may use one.
// Controls add the site (the page that holds them), the property bag of their <param>s
// and their lifecycle (Show, Hide, Terminate).
//
// A library implements its classes on Dispatch, which keeps the member table and routes
// each call to a handler:
//
//   class Sample : public objhost::Dispatch {
//    public:
//     Sample() {
//       method("Add", 0x60030001, {{"a", VarType::I2}, {"b", VarType::I2, Param::kByRef}}, VarType::I4,
//              [this](Args& a, Value& r) { r = Value::i4(a[0].as_int() + a[1].as_int()); return S_OK; });
//     }
//   };

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "objhost/api.h"
#include "objhost/value.h"
#include "platform/window.h"

namespace objhost {

enum class Kind : uint8_t { Method, PropertyGet, PropertyPut };

struct OBJHOST_API Param {
  static constexpr unsigned kByRef = 1;     // in/out: the member's value is written back
  static constexpr unsigned kOptional = 2;  // may be left out: it arrives empty
  std::string name;
  VarType type = VarType::Empty;  // Empty: any value, passed as it came
  unsigned flags = 0;
  bool by_ref() const { return (flags & kByRef) != 0; }
  bool optional() const { return (flags & kOptional) != 0; }
};

struct OBJHOST_API Member {
  std::string name;
  int32_t dispid = 0;
  Kind kind = Kind::Method;
  std::vector<Param> params;  // a property put has one: the new value
  VarType result = VarType::Empty;
};

// Object-safety options and the interfaces they are asked for, as upper-case braced text.
constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1;  // safe for scripting
constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 2;    // safe for initialisation
constexpr const char* IID_IDispatch = "{00020400-0000-0000-C000-000000000046}";
constexpr const char* IID_IPersistStorage = "{0000010A-0000-0000-C000-000000000046}";
constexpr const char* IID_IPersistStream = "{00000109-0000-0000-C000-000000000046}";
constexpr const char* IID_IPersistPropertyBag = "{37D84F60-42CB-11CE-8135-00AA004BB851}";

using Args = std::vector<Value>;

class Control;

class OBJHOST_API Object {
 public:
  virtual ~Object();

  virtual const std::vector<Member>& members() const = 0;
  // Runs a member. args holds one value per parameter, already of the parameter's type
  // (empty for a left-out optional one); a by-reference parameter's slot is written back to
  // the caller. result is empty for members without one.
  virtual HRESULT invoke(int32_t dispid, Kind kind, Args& args, Value& result) = 0;

  // IObjectSafety. An object that does not implement it answers E_NOINTERFACE, and the host
  // then refuses it to pages.
  virtual HRESULT GetInterfaceSafetyOptions(std::string_view iid, uint32_t& supported, uint32_t& enabled);
  virtual HRESULT SetInterfaceSafetyOptions(std::string_view iid, uint32_t mask, uint32_t enabled);

  // The control behind this object, when it is one (the host asks this instead of casting).
  virtual Control* as_control() { return nullptr; }
};

// A member table with a handler per member.
class OBJHOST_API Dispatch : public Object {
 public:
  using Handler = std::function<HRESULT(Args& args, Value& result)>;

  const std::vector<Member>& members() const override { return members_; }
  HRESULT invoke(int32_t dispid, Kind kind, Args& args, Value& result) override;

 protected:
  void method(std::string name, int32_t dispid, std::vector<Param> params, VarType result, Handler h);
  void property_get(std::string name, int32_t dispid, VarType type, Handler h);
  void property_put(std::string name, int32_t dispid, VarType type, Handler h);

  // The four sample members a scriptable class carries from its template: the properties
  // Safe and UnSafe and the methods ASafeFunctionToCall and AnUnSafeFunction (one I4
  // parameter with param_flags). Each shows its "Method Call:: ..." box through `box`; Safe
  // and UnSafe read and write *value; the unsafe two fail while *safe_for_scripting holds.
  struct Sample_Ids {
    int32_t safe, unsafe, safe_call, unsafe_call;
  };
  void sample_members(Sample_Ids ids, bool* value, const bool* safe_for_scripting, unsigned param_flags,
                      std::function<void(std::string_view text)> box);

 private:
  std::vector<Member> members_;
  std::vector<Handler> handlers_;
};

// Where a control sits: the page that holds it.
class OBJHOST_API Site {
 public:
  virtual ~Site();
  // Sends the hosting page to url (a page path relative to the page's folder or a full
  // address); the navigation happens after the current call has returned.
  virtual void navigate(std::string_view url) = 0;
  // The control's box on the page, in pixels.
  struct Box {
    int left = 0, top = 0, width = 0, height = 0;
  };
  virtual Box box() const = 0;
  // The window of the program that shows the page (0 when none).
  virtual plat::Hwnd main_window() const = 0;
  // The Windows path of the hosting page.
  virtual std::string document_path() const = 0;
  // The control's window was made and is about to be shown for the first time: a page on a
  // display takes it into its view before anything draws it as a window of its own.
  virtual void window_made(plat::Hwnd window) { (void)window; }
};

// The <param> values a page gives its control.
class OBJHOST_API PropertyBag {
 public:
  virtual ~PropertyBag();
  // The value of a parameter (a text), or false when the page gives none.
  virtual bool Read(std::string_view name, Value& out) const = 0;
};

// A page control: an object with a site and a lifecycle. The host calls, in this order,
// SetClientSite, ReadProperties, Show; when the page goes, Hide and then Terminate.
class OBJHOST_API Control : public Dispatch {
 public:
  Control* as_control() override { return this; }

  virtual void SetClientSite(Site* site) { site_ = site; }
  Site* ClientSite() const { return site_; }

  virtual void ReadProperties(const PropertyBag& bag) { (void)bag; }
  virtual void Show() {}
  virtual void Hide() {}
  virtual void Terminate() {}
  // The control's own window (0 when it has none).
  virtual plat::Hwnd window() const { return 0; }

 private:
  Site* site_ = nullptr;
};

// The member of an object by name (without regard to case) and kind; nullptr when none.
OBJHOST_API const Member* find_member(const Object& obj, std::string_view name, Kind kind);

// A whole call by name as a page makes it: finds the member, checks the argument count,
// fills left-out optional arguments (and those given empty) with empty values, coerces each argument to its
// parameter's type, runs the member and writes each by-reference argument back into args.
// DISP_E_UNKNOWNNAME, DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTOPTIONAL, DISP_E_TYPEMISMATCH,
// DISP_E_OVERFLOW or the member's own result. A property put takes its value as args[0].
// arg_error (when given) gets the index of the argument that failed coercion.
OBJHOST_API HRESULT call_by_name(Object& obj, std::string_view name, Kind kind, Args& args, Value& result,
                                 int* arg_error = nullptr);

}  // namespace objhost
