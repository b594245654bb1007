#pragma once
// Recognises a page of the update site by the marker text it carries.

#include <string_view>

namespace common {

// Reads the page at the address (session agent "wininet", direct access, no cache, 256-byte
// reads until nothing comes) and tells whether it contains "tessalyautopatch". A page that
// cannot be opened gives false.
bool Update_Page_Check(std::string_view address);

}  // namespace common
