#pragma once
// The install run list batchsetup.xml: the items of one install run in install order, each
// marked once a run has taken it in hand, so that the batch setup program can finish an
// interrupted run at the next logon. The tray program's install and urgent windows write
// short items (id and setup flag) and mark them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct Engine;

// The text a new run list is made from; it is parsed and saved through the document
// service, so the file carries the service's own quoting and white space.
inline constexpr std::string_view kSetupListNewText =
    "<?xml version='1.0' encoding='utf-8'?>\r\n<root>\r\n   </root>\r\n";

// Starts a new, empty list at the full path: a file already there loses its read-only,
// hidden and system attributes and is replaced. Failures are passed over.
void Setup_List_Create(std::string_view path);

// Appends the short item <item id=... setup="0"/> as the last child of the list's root.
void Setup_List_Item_Add(std::string_view id, std::string_view path);

// Appends the full item of a local-list id (D, S or W entry of driver_g.xml, software.xml or
// w_update.xml in the install folder): where its setup lies and how it runs, so that the
// batch setup program can install it without the lists. An id whose entry is not found is
// appended with every setting empty.
void Setup_List_Build(const Engine& e, std::string_view id, std::string_view path);

// Appends a full item: its id, then the install fields as attributes in the order given,
// then setup "0" (the web agent's items carry what the batch setup program runs them with).
void Setup_List_Item_Add(std::string_view id, std::string_view path,
                         const std::vector<std::pair<std::string, std::string>>& fields);

// Marks the first item whose id equals id (exactly): setup "1" and usersetup set to the
// flag ("1" run, "0" skipped), replacing an earlier usersetup. The list is saved in every
// case, also when the id is not in it.
void Setup_List_Item_Done(std::string_view id, std::string_view path, std::string_view usersetup);

// Takes the mark of Setup_List_Item_Done back from the first item whose id equals id: setup
// "0" and no usersetup, as listed, so that a resumed run installs it. Nothing is saved when
// the id is not in the list.
void Setup_List_Item_Undo(std::string_view id, std::string_view path);

}  // namespace engine
