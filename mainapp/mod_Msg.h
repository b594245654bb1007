#pragma once
// The main program's text tables: the shared text document (brow_string.xml of the
// auto-start folder, loaded once) with its numbered messages and title, the keyed texts of
// msg_lang.xml in the main program's language, and the two file routines the start uses to
// refresh the tables from the language pool.

#include <optional>
#include <string>
#include <string_view>

namespace mainapp {

struct Main_Program;

// Loads the file into the shared text document when it exists; a file that does not parse
// leaves the document empty and shows ERROR 5 (which the empty document then lacks: no box).
void Msg_Doc_Load(Main_Program& p, std::string_view path);

// The text of the first element named name (upper-cased) whose NO is the number no, compared
// as a number; the first element of that name when no is empty. Nothing when no element
// matches: the caller's step fails.
std::optional<std::string> Msg_Text_Get(const Main_Program& p, std::string_view name, std::string_view no);

// ERROR n of the text document in an OK box titled with the message title; no box when the
// table lacks the number. With yes_no the box asks Yes and No (ERROR 17) and gives the answer.
int Show_Error_Msg(const Main_Program& p, int n, bool yes_no = false);

// "korean" when the language folder is "kor" (any case), else "english".
std::string Lang_Node_Get(const Main_Program& p);

// The text of the key under the program's language in <program folder>\msg_lang.xml; empty
// when the file, the language or the key is missing.
std::string Lang_Msg_Get(const Main_Program& p, std::string_view key);

// The whole XML text of a file; empty when it is missing or does not parse.
std::string Xml_File_Text(std::string_view path);

// Nothing when either name is blank or the source is missing; otherwise the target loses its
// attributes and is deleted (messages run), then the source is copied over it.
void File_Copy_Over(std::string_view source, std::string_view target);

}  // namespace mainapp
