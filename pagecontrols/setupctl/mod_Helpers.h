#pragma once
// The control's small helpers: the server test, closing a window by its title, locking the
// main program's window, the interface-id text of the object-safety answers, the title of an
// update, a lookup in brow_string.xml, and the texts of the checklist rows (size, title cut).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pagecontrols {

struct Setup_Module;
class frmMain;

// The caption of the window that the tray program closes on request.
inline constexpr std::string_view kTrayWindowTitle = "Tessaly Main Tray";

// Sets the module's online flag: an echo to the server, else a GET of the reachability
// marker through the hidden window's transfer control.
bool Server_Online_Check(Setup_Module& m, frmMain& window);

// Sends WM_CLOSE to the top-level window with exactly that title and waits until it has
// handled it; nothing when there is none.
void Window_Close_ByTitle(std::string_view title);

// The registry text of an interface id, upper-cased and cut at a character of code 0; empty
// for no id.
std::string Iid_To_Text(std::optional<std::string_view> iid);

// The title of an update: the third "_" part of a CD id, else the title of its record in
// up_down.xml (engine::Update_Title); "" when there is none.
std::string Reason_Title_Get(Setup_Module& m, std::string_view id);

// The text of the first element //TERM[@NO='no'] (or //TERM when no is empty) of
// brow_string.xml; "" when none matches. The term is upper-cased.
std::string get_xmlfile(Setup_Module& m, std::string term, std::string_view no);

// The detail line's size text of a byte count.
std::string Size_Text(int64_t n);

// A title cut at a byte limit of the ANSI code page: whole when it fits, else its first
// characters within the limit and "..." (a double-byte character split at the limit goes).
std::string Title_Cut(std::string_view title, size_t limit);

}  // namespace pagecontrols
