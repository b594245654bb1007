#pragma once
// The library side of registration and creation. A library that offers classes to pages
// lists them once and exports the three entry points with OBJHOST_SERVER:
//
//   const objhost::ClassEntry kClasses[] = {
//       {"{6A1F...}", "webagent.GetStatus", "GetStatus", false, [] () -> objhost::Object* { return new GetStatus; }},
//   };
//   OBJHOST_SERVER(kClasses)
//
// DllRegisterServer writes, below HKEY_CLASSES_ROOT, <ProgID> (its description) with
// CLSID = {clsid}, and CLSID\{clsid} with ProgID, InprocServer32 = the library's Windows
// path (ThreadingModel Apartment) and, for a control, Control. DllUnregisterServer removes
// those keys. DllGetClassObject makes a new object of a class.

#include <cstddef>
#include <string>

#include "objhost/api.h"
#include "objhost/object.h"

namespace objhost {

struct OBJHOST_API ClassEntry {
  const char* clsid;  // upper-case braced text
  const char* progid;
  const char* description;
  bool control;
  Object* (*create)();
};

// What the exports do; library_address is any address inside the library (it names the file
// to register).
OBJHOST_API HRESULT register_server(const ClassEntry* classes, size_t count, const void* library_address);
OBJHOST_API HRESULT unregister_server(const ClassEntry* classes, size_t count);
OBJHOST_API HRESULT class_object(const ClassEntry* classes, size_t count, const char* clsid, Object** out);

// Signatures of the exports as the host looks them up.
using RegisterFn = HRESULT (*)();
using GetClassObjectFn = HRESULT (*)(const char* clsid, Object** out);

}  // namespace objhost

#define OBJHOST_SERVER(table)                                                                                   \
  extern "C" __attribute__((visibility("default"))) objhost::HRESULT DllRegisterServer() {                      \
    return objhost::register_server(table, sizeof(table) / sizeof(table[0]),                                    \
                                    reinterpret_cast<const void*>(&DllRegisterServer));                         \
  }                                                                                                             \
  extern "C" __attribute__((visibility("default"))) objhost::HRESULT DllUnregisterServer() {                    \
    return objhost::unregister_server(table, sizeof(table) / sizeof(table[0]));                                 \
  }                                                                                                             \
  extern "C" __attribute__((visibility("default"))) objhost::HRESULT DllGetClassObject(const char* clsid,       \
                                                                                       objhost::Object** out) { \
    return objhost::class_object(table, sizeof(table) / sizeof(table[0]), clsid, out);                          \
  }
