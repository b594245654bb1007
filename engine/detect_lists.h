#pragma once
// The detection lists that the web agent writes into the install folder and the update
// engine reads: driver_g.xml (job 1, drivers), software.xml (job 2, software) and
// w_update.xml (job 3, Windows updates), with the shared documents of a detection job and
// the document operations every list builder uses.

#include <string>
#include <string_view>
#include <vector>

#include "platform/xml.h"

namespace engine {

// File and root element of a job's list; empty for a job without one. Job 4, the system
// information file, has the root SYSINFO_LIST (its file is named by its own builder).
std::string_view Detect_List_File(int job);
std::string_view Detect_List_Root(int job);

// The text a new list of the job is made from: declaration, root start tag, three blanks
// and the end tag, each line ended by CR LF. Empty for a job without a list root.
std::string Detect_List_New_Text(int job);

// List text with every doubled backslash "\\" read back as one.
std::string Backslash_Undouble(std::string_view text);

// The entries of a list document: for every root element of that name, in document order,
// the parents of the SETUP_SW elements below it.
std::vector<pugi::xml_node> Detect_List_Entries(const plat::XmlDoc& doc, std::string_view root_name);

// The text of the first element selected below an entry ("NAME", "OS/SETUP", ...); empty
// when there is none. Attribute of that element likewise.
std::string Entry_Text(const pugi::xml_node& entry, std::string_view path);
std::string Entry_Attr(const pugi::xml_node& entry, std::string_view path, std::string_view attr);

// The whole XML text of a file; empty when it is missing or does not parse.
std::string Xml_File_Text(std::string_view path);

// The documents a detection job holds from its start to its end: the list being built and
// the catalogue the builder reads. Both load synchronously, without validation or
// external references.
class List_Job {
 public:
  explicit List_Job(int job_type = 0) : job_type_(job_type) {}

  int job_type() const { return job_type_; }
  void set_job_type(int job) { job_type_ = job; }

  plat::XmlDoc& list_doc() { return list_; }
  plat::XmlDoc& catalogue_doc() { return catalogue_; }

  // Loads the list document from the job's creation text and saves it to the path at once,
  // replacing an existing file; a job without a list root only saves the document as it is.
  void List_Doc_New(std::string_view path);

  // Loads the file into the list (catalogue) document when the file exists; a file that
  // does not parse leaves an empty document.
  void List_Doc_Load(std::string_view path);
  void SwList_Doc_Load(std::string_view path);

  // Appends an element with that name and text at the end of the list document's root.
  void List_Doc_Add(std::string_view name, std::string_view text);

  // Saves the list document over the file (its read-only, hidden and system attributes
  // cleared first); an empty document leaves the old file in place.
  void List_Doc_Save(std::string_view path);

 private:
  int job_type_ = 0;
  plat::XmlDoc list_;
  plat::XmlDoc catalogue_;
};

}  // namespace engine
