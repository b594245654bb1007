#pragma once
// Small XML reader: one document per instance; open a file or a text, then pick single
// values by query. Queries are XPath evaluated from the document element; a value taken from
// data goes into a query as an escaped literal (plat::xpath_literal), never pasted.

#include <string>
#include <string_view>

#include "platform/xml.h"

namespace common {

class vbXML {
 public:
  // Text of the attribute "version" (0), "encoding" (1) or "standalone" (2) of the XML
  // declaration. Throws std::runtime_error when the document has no declaration, the
  // declaration lacks the attribute, or diDesiredInfo is another number.
  std::string XMLDocumentInfo(long diDesiredInfo) const;

  // Replaces the document: oType 0 loads strSource as a file path, 1 parses it as XML text.
  // Gives the parser's success flag; any other oType gives false and an empty document.
  bool OpenXML(std::string_view strSource, long oType);

  // Text of all descendants of the first node the query selects; the empty text when there is
  // no document, nothing is selected or anything else fails.
  std::string ReadNode(std::string_view strQuery) const;

  // Markup of the first node the query selects. Throws std::runtime_error when nothing is
  // selected.
  std::string ReadNodeXML(std::string_view strQuery) const;

 private:
  plat::XmlDoc doc_;
};

}  // namespace common
