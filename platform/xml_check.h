#pragma once
// The check a load makes of what the parser read (XmlDoc::load, load_xml), on its own: for
// tests that change a parsed document before they check it.

#include <pugixml.hpp>

namespace plat {

// Whether a parsed document is well-formed where the parser is lenient: one element at the
// top and no text beside it, each attribute name once in an element, no "<" in an attribute
// value, every reference defined. The references of texts and values are replaced where they
// lie; has_ampersand says the document's bytes hold a "&" (without one none is looked for).
// Each attribute's name and value must be its own and lie where the parse left them; the
// attribute itself may have moved within its element (copied, and the original removed).
bool xml_check_parsed(pugi::xml_document& doc, bool has_ampersand);

}  // namespace plat
