/*
 * Holds one XML document and answers XPath queries on it with text or markup, besides reading its
 * declaration. Both query methods go through first_selected, which turns an invalid query into an
 * empty result; ReadNode then gives empty text, while ReadNodeXML throws.
 */
#include "common/vbXML.h"

#include <stdexcept>

namespace common {

namespace {

// The first node (element, text or attribute) the query selects from the document element,
// in document order; empty when nothing is selected or the query is invalid.
pugi::xpath_node first_selected(const plat::XmlDoc& doc, std::string_view query) {
  const pugi::xml_node root = doc.root();
  if (!root) return {};
  try {
    pugi::xpath_query q(std::string(query).c_str());
    // An expression such as count(//a) compiles but yields a number, so it counts as nothing
    // selected.
    if (!q || q.return_type() != pugi::xpath_type_node_set) return {};
    pugi::xpath_node_set set = q.evaluate_node_set(root);
    set.sort();
    return set.first();
  } catch (const pugi::xpath_exception&) {
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace

std::string vbXML::XMLDocumentInfo(long diDesiredInfo) const {
  static const char* const kNames[] = {"version", "encoding", "standalone"};
  if (diDesiredInfo < 0 || diDesiredInfo > 2) throw std::runtime_error("XMLDocumentInfo: invalid argument");
  // The declaration is found only as the document's very first node; a comment before it leads to
  // the throw.
  const pugi::xml_node decl = doc_.doc().first_child();
  if (decl.type() != pugi::node_declaration) throw std::runtime_error("XMLDocumentInfo: no XML declaration");
  const pugi::xml_attribute a = decl.attribute(kNames[diDesiredInfo]);
  if (!a) throw std::runtime_error("XMLDocumentInfo: attribute missing");
  return a.value();
}

bool vbXML::OpenXML(std::string_view strSource, long oType) {
  // Emptied before oType is looked at, so a wrong type cannot leave the previous document
  // readable.
  doc_.doc().reset();
  switch (oType) {
    case 0: return doc_.load(strSource);
    case 1: return doc_.load_xml(strSource);
    default: return false;
  }
}

std::string vbXML::ReadNode(std::string_view strQuery) const {
  const pugi::xpath_node n = first_selected(doc_, strQuery);
  if (n.attribute()) return n.attribute().value();
  return plat::xml_text(n.node());
}

std::string vbXML::ReadNodeXML(std::string_view strQuery) const {
  const pugi::xpath_node n = first_selected(doc_, strQuery);
  // In pugixml an attribute result has no node of its own, so a query such as //a/@b throws here
  // although ReadNode gives its value.
  if (!n.node()) throw std::runtime_error("ReadNodeXML: nothing selected");
  return plat::xml_outer(n.node());
}

}  // namespace common
