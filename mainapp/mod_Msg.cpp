#include "mainapp/mod_Msg.h"

#include "common/App_Path.h"
#include "common/Module1.h"
#include "common/vbXML.h"
#include "engine/detect_lists.h"
#include "forms/dialogs.h"
#include "mainapp/Main_Program.h"
#include "platform/path.h"
#include "platform/text.h"

#include <cctype>

namespace mainapp {

namespace {

// Keys and element names come from the program, never from data; anything that is not an
// element name matches nothing rather than becoming query syntax.
bool is_name(std::string_view s) {
  if (s.empty()) return false;
  const auto first = static_cast<unsigned char>(s.front());
  if (!std::isalpha(first) && first != '_') return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

void Msg_Doc_Load(Main_Program& p, std::string_view path) {
  if (!common::FileExists(path)) return;
  if (!p.Msg_Doc.load(path)) {
    p.Msg_Doc.doc().reset();
    Show_Error_Msg(p, 5);
  }
}

std::optional<std::string> Msg_Text_Get(const Main_Program& p, std::string_view name, std::string_view no) {
  const std::string tag = plat::ascii_upper(name);
  if (!is_name(tag)) return std::nullopt;
  if (no.empty()) {
    const pugi::xml_node n = p.Msg_Doc.select_single("//" + tag);
    if (!n) return std::nullopt;
    return plat::xml_text(n);
  }
  // The number is compared as a number: NO="017" is message 17. It is compared in code, so
  // no text from a caller ever becomes part of a query.
  const auto wanted = plat::parse_int(plat::trim(no, " "));
  if (!wanted) return std::nullopt;
  for (const auto& x : p.Msg_Doc.select_all("//" + tag)) {
    const auto number = plat::parse_int(plat::trim(plat::xml_attr(x.node(), "NO"), " "));
    if (number && *number == *wanted) return plat::xml_text(x.node());
  }
  return std::nullopt;
}

int Show_Error_Msg(const Main_Program& p, int n, bool yes_no) {
  const auto text = Msg_Text_Get(p, "ERROR", std::to_string(n));
  if (!text) return 0;
  return forms::MsgBox(*text, yes_no ? forms::vbYesNo : forms::vbOKOnly, p.Msg_Title);
}

std::string Lang_Node_Get(const Main_Program& p) { return plat::iequals(p.Lang_Folder, "kor") ? "korean" : "english"; }

std::string Lang_Msg_Get(const Main_Program& p, std::string_view key) {
  if (!is_name(key)) return {};
  common::vbXML reader;
  if (!reader.OpenXML(plat::win_join(common::App_Path(), "msg_lang.xml"), 0)) return {};
  return reader.ReadNode("//" + Lang_Node_Get(p) + "/" + std::string(key));
}

std::string Xml_File_Text(std::string_view path) { return engine::Xml_File_Text(path); }

void File_Copy_Over(std::string_view source, std::string_view target) { common::File_Copy_Over(source, target); }

}  // namespace mainapp
