#pragma once
// The XML document service the programs use, on pugixml: synchronous load with a parse-error
// flag, XPath selection, text of all descendants, outer markup, attributes in order,
// create / append / remove, and save with the UTF-8 declaration, atomically.
//
// XPath is never built by pasting data into a query: data goes in as an escaped literal
// (xpath_literal) or is compared in code.
//
// What it writes always reads back: a character of a name or value that XML 1.0 cannot hold
// (a C0 control but tab, LF and CR, a surrogate, U+FFFE, U+FFFF, a byte that begins no
// well-formed UTF-8 character) is written as U+FFFD, one for each, in a saved file as in the
// markup of a document or node; two attributes of an element whose written names would be
// alike are written under names kept apart ("-2", "-3", ... after the later one's); a CR in a
// text is written as "&#13;"; the declaration is written from its version, encoding and
// standalone. The document in memory keeps what was put in it.
//
// A document loads only when it is well-formed, from a file as from text: one root, each
// attribute once, defined references only, a declaration (when there is one) at the head
// with version, encoding and standalone in that order. Comments and processing instructions
// stay in the document and are saved with it.

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace plat {

class XmlDoc {
 public:
  XmlDoc() = default;

  // Loads a file of the machine by its Windows path. False, with parse_error() set, when the
  // file is missing or does not parse; the document is then empty. The file is read in the
  // encoding its declaration names (euc-kr, windows-1252, ...) or that its first bytes show
  // (UTF-16, UTF-8 with or without a byte-order mark).
  bool load(std::string_view win_path);

  // Loads XML text (loadXML). False, with parse_error() set, when it does not parse.
  bool load_xml(std::string_view text);

  bool parse_error() const { return parse_error_; }

  // Saves to a Windows path, replacing the file atomically, in UTF-8. The document's own
  // declaration is kept, its encoding then saying UTF-8; a document without one gets
  // <?xml version="1.0" encoding="UTF-8"?>.
  bool save(std::string_view win_path) const;

  // Saves as save() does, with these nodes (of this or another document) written as further
  // children of the document element, after its own: the file is what appending a copy of
  // each and saving would give, without copying them.
  bool save_appending(std::string_view win_path, const std::vector<pugi::xml_node>& more);

  // The document element (documentElement); empty when there is none.
  pugi::xml_node root() const { return doc_.document_element(); }

  pugi::xml_document& doc() { return doc_; }
  const pugi::xml_document& doc() const { return doc_; }

  // selectSingleNode / selectNodes on the document; an invalid query selects nothing.
  pugi::xml_node select_single(std::string_view xpath) const;
  pugi::xpath_node_set select_all(std::string_view xpath) const;

  // The whole document's markup.
  std::string xml() const;

 private:
  bool parse(std::string_view text, pugi::xml_encoding encoding);
  std::string saved_text() const;
  static std::string document_text(const pugi::xml_document& doc);

  pugi::xml_document doc_;
  bool parse_error_ = false;
};

// selectSingleNode / selectNodes relative to a node.
pugi::xml_node xml_select_single(const pugi::xml_node& from, std::string_view xpath);
pugi::xpath_node_set xml_select_all(const pugi::xml_node& from, std::string_view xpath);

// The text of all descendant text and CDATA nodes, joined (the DOM's .text).
std::string xml_text(const pugi::xml_node& node);

// Sets the content of an element to one text node (the DOM's .text = ...).
void xml_set_text(pugi::xml_node node, std::string_view text);

// Outer markup of a node (the DOM's .xml), without indentation.
std::string xml_outer(const pugi::xml_node& node);

// Whether a text is an XML name as it stands (an element or attribute can be called so).
bool xml_name_ok(std::string_view name);

// Attribute value, "" when missing (getAttribute of a missing attribute gives nothing).
std::string xml_attr(const pugi::xml_node& node, std::string_view name);

// Sets an attribute, adding it at the end when missing (setAttribute / setNamedItem).
void xml_set_attr(pugi::xml_node node, std::string_view name, std::string_view value);

// An XPath string literal holding any text: 'text', "text", or concat(...) when the text
// holds both quote characters.
std::string xpath_literal(std::string_view text);

}  // namespace plat
