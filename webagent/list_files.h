#pragma once
// The XML files the list jobs read again and again: the device list, the pools, the live
// lists, the localized texts and the list a job is writing, which its live steps read back.
// While a List_Files_Hold lives on this thread, a file is parsed on its first read and kept
// with the marks of the file it came from (inode, size and time of change, as one stat gives
// them); a later read looks at the file's marks and parses it again only when they changed.
// So every read still sees the file as it is then, the job's own saves included, without
// parsing it again while it stays the same. Outside a hold every read parses the file.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/xml.h"

namespace webagent {

// How a reader takes the file: as the document loads it, or as the document its text
// (engine::Xml_File_Text) gives when loaded as XML text.
enum class Xml_Read { File, Text };

class List_Files_Hold {
 public:
  List_Files_Hold();
  ~List_Files_Hold();
  List_Files_Hold(const List_Files_Hold&) = delete;
  List_Files_Hold& operator=(const List_Files_Hold&) = delete;
};

struct Held_Xml {
  bool exists = false;                      // as File_Exist_Check answers
  std::shared_ptr<const plat::XmlDoc> doc;  // never null: empty when missing or not parsing
};

// The file read as asked. The document is shared and must not be changed: a reader that
// changes what it found copies it first.
Held_Xml Xml_Held(std::string_view win_path, Xml_Read how);

// The elements of that name below a node of a document Xml_Held gave, as Elements_Named
// finds them; while a hold lives, found once per node, name and document.
std::vector<pugi::xml_node> Held_Elements(const std::shared_ptr<const plat::XmlDoc>& doc, const pugi::xml_node& from,
                                          std::string_view name);

}  // namespace webagent
