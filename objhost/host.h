#pragma once
// The host side: creating a class for a page by its ProgID or CLSID through
// HKEY_CLASSES_ROOT and InprocServer32, the browser's safety negotiation, and the page root
// that decides which documents may create and call objects at all.
//
// The site lock: only a document whose full Windows path lies below the page root (without
// regard to case, on a path-part boundary) and whose real host file lies below the root's
// real host folder may create or call objects. The program sets the root to its install
// folder's html\ folder; without a root nothing is allowed. Refused pages still load; their
// objects stay empty.

#include <memory>
#include <string>
#include <string_view>

#include "objhost/api.h"
#include "objhost/object.h"

namespace objhost {

OBJHOST_API void set_page_root(std::string_view win_folder);
OBJHOST_API std::string page_root();
// Whether the document (a Windows path) lies below the page root.
OBJHOST_API bool page_allowed(std::string_view document_path);
// Whether a Windows path lies below a folder: by its full path, without regard to case, on a
// path-part boundary, and by its real host file (links resolved).
OBJHOST_API bool path_below(std::string_view folder, std::string_view path);

// The registered CLSID (upper-case braced text) of "clsid:XXXXXXXX-...", "{...}" or a ProgID;
// empty when the class is not registered.
OBJHOST_API std::string resolve_clsid(std::string_view class_name);

// Makes an object of a registered class: InprocServer32's library is loaded by its full
// path (once, for the life of the process) and asked through DllGetClassObject.
// REGDB_E_CLASSNOTREG, CO_E_ERRORINDLL (library missing or without the export) or the
// library's answer.
OBJHOST_API HRESULT create_instance(std::string_view class_name, std::unique_ptr<Object>& out);

// The browser's negotiation: the object must agree to be safe for scripting (IDispatch,
// option 1) and, when it is to be initialised from <param>s (a control), safe for
// initialisation (IPersistPropertyBag, option 2). E_NOINTERFACE or E_FAIL otherwise.
OBJHOST_API HRESULT negotiate_safety(Object& obj, bool for_initialisation);

// Everything a page's creation needs: the site lock for the document, the creation and the
// negotiation. An object that fails any step is dropped; the refusal is logged (kind
// "objhost").
OBJHOST_API HRESULT create_for_page(std::string_view document_path, std::string_view class_name,
                                    std::unique_ptr<Object>& out);

// Logs a page's refused host request as a refused <object> is logged (kind "objhost", action
// "refused", the document, the reason and the result code), with the request ("create",
// "call", "read", ...) and what it named: the class of a creation, the member of a call,
// the file of a read.
OBJHOST_API void log_refused_request(std::string_view document_path, std::string_view request, std::string_view target,
                                     std::string_view why, HRESULT hr);

}  // namespace objhost
