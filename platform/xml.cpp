#include "platform/xml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml_check.h"
#include "platform/utf8.h"

namespace plat {

namespace {

// The parser is lenient where a document is not well-formed: it drops text outside the root,
// takes several roots, keeps duplicate attributes and a "<" in an attribute value, and
// leaves an undefined entity reference as it stands. So it keeps what lies outside the root
// and the references as written (fragment mode, no escapes), and well_formed() checks and
// replaces them. Comments and processing instructions are kept in the document, so that a
// data file keeps them across a load and a save.
constexpr unsigned kParseFlags = (pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                  pugi::parse_pi | pugi::parse_fragment) &
                                 ~pugi::parse_escapes;

bool xml_char(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a reference's name (between "&" and ";") stands for, as UTF-8 at out (room
// for 4 bytes): one of the five predefined entities or a character reference to a character
// XML allows. 0 for anything else.
size_t reference_put(std::string_view name, char* out) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {{"amp", '&'},
                                                                    {"lt", '<'},
                                                                    {"gt", '>'},
                                                                    {"apos", '\''},
                                                                    {"quot", '"'}};
  if (name.starts_with('#')) {
    const bool hex = name.size() > 1 && name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    // Any number of digits (leading zeros are allowed); a value past the last character
    // stops the count before it can overflow.
    uint32_t c = 0;
    for (const char d : digits) {
      const int v = (d >= '0' && d <= '9')          ? d - '0'
                    : hex && (d >= 'a' && d <= 'f') ? d - 'a' + 10
                    : hex && (d >= 'A' && d <= 'F') ? d - 'A' + 10
                                                    : -1;
      if (v < 0) return 0;
      c = c * (hex ? 16 : 10) + static_cast<uint32_t>(v);
      if (c > 0x10FFFF) return 0;
    }
    return xml_char(c) ? utf8_put(out, c) : 0;
  }
  for (const auto& [entity, ch] : kEntities)
    if (name == entity) {
      out[0] = ch;
      return 1;
    }
  return 0;
}

// A text node's or attribute's value with its references replaced where it lies: each
// reference is longer than the character it stands for ("&#128;" and up for two bytes,
// "&#2048;" for three, "&#65536;" for four), so the text only shrinks. False when one is not
// well-formed (an undefined entity, a bare "&").
bool references_in_place(char* text) {
  char* w = std::strchr(text, '&');
  if (!w) return true;
  const char* r = w;
  for (;;) {
    // r is at a "&": its reference, then the text up to the next "&" or the end, moved down.
    const char* semi = std::strchr(r, ';');
    if (!semi) return false;
    char ch[4];
    const size_t n = reference_put(std::string_view(r + 1, static_cast<size_t>(semi - r - 1)), ch);
    if (n == 0) return false;
    std::memcpy(w, ch, n);
    w += n;
    r = semi + 1;
    const char* next = std::strchr(r, '&');
    const size_t run = next ? static_cast<size_t>(next - r) : std::strlen(r);
    std::memmove(w, r, run);
    w += run;
    if (!next) break;
    r = next;
  }
  *w = '\0';
  return true;
}

// Replaces the references of a text of a document being checked where the text lies, without
// a copy. The parser hands its texts out as const, but they lie in memory the document owns
// and nothing has read yet: the buffer the parser cut them out of (the file's bytes, or the
// document's own copy of a text). A reference is longer than the character it stands for, so
// the text only shrinks and nothing past its NUL is touched; a text without a "&" is not
// written at all (an empty one may be the parser's constant "").
bool replace_references_where_they_lie(const char* text) { return references_in_place(const_cast<char*>(text)); }

// Two names alike (each ends at its NUL).
bool same_name(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (!*a) return true;
  return false;
}

// Whether text a lies before text b. Compared as addresses: the texts of a document changed
// after its parse may lie in blocks of their own, whose pointers the language does not order.
bool lies_before(const char* a, const char* b) {
  return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// The first 8 * Words bytes of a name as words, with masks that keep the name's bytes and its
// NUL and drop what follows: a name where it lies is compared with them a word at a time.
template <size_t Words>
struct Name_Start {
  uint64_t word[Words] = {};
  uint64_t mask[Words] = {};
  bool whole = false;  // the name's NUL is among the bytes: they are the whole name

  explicit Name_Start(const char* name) {
    const size_t size = std::strlen(name) + 1;
    whole = size <= sizeof word;
    char bytes[sizeof word] = {};
    std::memcpy(bytes, name, std::min(size, sizeof word));
    std::memcpy(word, bytes, sizeof word);
    for (size_t i = 0; i < Words; ++i) {
      const size_t kept = size > 8 * i ? std::min<size_t>(8, size - 8 * i) : 0;
      mask[i] = kept == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * kept)) - 1;
    }
  }

  // Nonzero unless the name at p, of which 8 * Words bytes may be read, starts with these
  // bytes (is this name, when they are whole).
  uint64_t differences(const char* p) const {
    uint64_t at[Words];
    std::memcpy(at, p, sizeof at);
    uint64_t d = 0;
    for (size_t i = 0; i < Words; ++i) d |= (at[i] ^ word[i]) & mask[i];
    return d;
  }

  // No name starts both with these bytes and with other's: the two differ in a byte both keep.
  // (That byte lies in both names, or is the NUL of one.)
  bool excludes(const Name_Start& other) const {
    uint64_t d = 0;
    for (size_t i = 0; i < Words; ++i) d |= (word[i] ^ other.word[i]) & mask[i] & other.mask[i];
    return d != 0;
  }
};

// Where an element's texts lie. The parser leaves a start tag's names and values in its buffer
// in the order of the markup: one run of bytes from the first name to the NUL that ends the
// last value, in which a "<" or a "&" lies only inside a value (names, and the blanks, "="
// and quotes between them, cannot hold one). end is that NUL, or nullptr when the texts are
// not known to lie so.
struct Tag_Run {
  const char* end = nullptr;

  // The bytes that may be read from a name of the element at p: those up to the run's end.
  size_t readable_at(const char* p) const { return end ? static_cast<size_t>(end - p) + 1 : 0; }
};

// The attribute names of an element found once each, in their order. The elements of a data
// file mostly carry the names of one of a few elements before them, in the same order: their
// names are then only compared with that element's.
struct Unique_Names {
  struct Name {
    const char* text;     // where the element's name lies in the document
    Name_Start<3> start;  // its first 24 bytes: a short name whole
  };
  // When the names' first 16 bytes exclude each other pairwise, names that start with them in
  // order are once each as well, whatever follows: one masked comparison of 16 bytes a name.
  // Longer lists are only compared name by name (the test of the pairs grows as their square).
  static constexpr size_t kMaxByPrefix = 64;
  std::vector<Name> names;
  std::vector<Name_Start<2>> prefixes;  // the names' first 16 bytes, when by_prefix
  bool by_prefix = false;

  void assign(const char* const* list, size_t count) {
    names.clear();
    prefixes.clear();
    by_prefix = false;
    for (size_t k = 0; k < count; ++k) names.push_back({list[k], Name_Start<3>(list[k])});
    if (count > kMaxByPrefix) return;
    for (size_t k = 0; k < count; ++k) prefixes.emplace_back(list[k]);
    for (size_t i = 1; i < count; ++i)
      for (size_t j = 0; j < i; ++j)
        if (!prefixes[i].excludes(prefixes[j])) return;
    by_prefix = true;
  }

  // Whether an element's count names are once each because of this list: they start with its
  // prefixes in order, or they are its names in order. A name is compared a word at a time
  // where the run lets the words be read, and byte by byte elsewhere.
  bool matches(const char* const* element_names, size_t count, Tag_Run run) const {
    if (names.size() != count) return false;
    if (by_prefix) {
      // The names of a run lie in rising places: only the last few can lie too near its end.
      size_t by_words = count;
      while (by_words > 0 && run.readable_at(element_names[by_words - 1]) < sizeof prefixes[0].word) --by_words;
      const Name_Start<2>* prefix = prefixes.data();
      uint64_t differences = 0;
#pragma GCC unroll 4
      for (size_t k = 0; k < by_words; ++k) differences |= prefix[k].differences(element_names[k]);
      if (differences) return false;
      for (size_t k = by_words; k < count; ++k)
        if (!same_name(element_names[k], names[k].text)) return false;
      return true;
    }
    for (size_t k = 0; k < count; ++k) {
      const char* name = element_names[k];
      const Name& known = names[k];
      const bool by_words = known.start.whole && run.readable_at(name) >= sizeof known.start.word;
      if (by_words ? known.start.differences(name) != 0 : !same_name(name, known.text)) return false;
    }
    return true;
  }
};

// Each name of the list once (the list is sorted on the way when it is long).
bool once_each(std::vector<const char*>& names) {
  if (names.size() <= 8) {
    for (size_t i = 1; i < names.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (same_name(names[i], names[j])) return false;
    return true;
  }
  std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  return std::adjacent_find(names.begin(), names.end(), [](const char* a, const char* b) { return same_name(a, b); }) ==
         names.end();
}

// The check of start tags, element after element: each attribute name once, no "<" in a
// value, the values' references replaced. It keeps the lists of names found unique last, and
// room for the names of the element in hand.
class Start_Tag_Check {
 public:
  // has_ampersand: the document's bytes hold a "&" (without one no value holds a reference).
  explicit Start_Tag_Check(bool has_ampersand) : has_ampersand_(has_ampersand) {}

  bool passes(pugi::xml_node element) {
    const pugi::xml_attribute first = element.first_attribute();
    const char* name = first.name();
    if (!*name) return true;  // no attributes: a parsed name is never empty
    const pugi::xml_attribute last = element.last_attribute();
    const char* const last_name = last.name();
    // The names in order, into names_. The walk ends at the last attribute's name, which it
    // meets at the last attribute: each name lies at a place of its own. Few values live
    // across the calls into the parser's library, so the walk keeps them in registers.
    if (names_.empty()) names_.resize(16);
    names_[0] = name;
    const char** out = names_.data() + 1;
    const char** room_end = names_.data() + names_.size();
    bool rising = true;
    for (pugi::xml_attribute a = first; name != last_name;) {
      a = a.next_attribute();
      name = a.name();
      rising &= lies_before(out[-1], name);
      if (out == room_end) {
        const size_t at = static_cast<size_t>(out - names_.data());
        names_.resize(2 * at + 16);
        out = names_.data() + at;
        room_end = names_.data() + names_.size();
      }
      *out++ = name;
    }
    const char* const* names = names_.data();
    const size_t count = static_cast<size_t>(out - names);
    const char* const last_value = last.value();
    rising &= lies_before(last_name, last_value);
    // Texts in rising places are the run the parser left; those of a changed document may not be.
    Tag_Run run;
    if (rising) {
      run.end = last_value + std::strlen(last_value);
      if (!run_values_pass(names, count, run.end)) return false;
    } else if (!values_pass(first)) {
      return false;
    }
    if (count < 2 || matches_recent(names, count, run)) return true;
    sorted_.assign(names, names + count);
    if (!once_each(sorted_)) return false;
    recent_[next_recent_].assign(names, count);
    last_matched_ = next_recent_;
    next_recent_ = (next_recent_ + 1) % kRecentLists;
    return true;
  }

 private:
  // The values of a tag whose texts make one run from names[0] to end: one search of the run
  // for "<" stands for a search of every value, and the values are looked at only where it
  // holds a "&". A "&" lies in the value of the last name before it, whose references are
  // then all replaced, from there to its NUL; the search goes on from the next name.
  bool run_values_pass(const char* const* names, size_t count, const char* end) const {
    const char* const begin = names[0];
    if (std::memchr(begin, '<', static_cast<size_t>(end - begin))) return false;
    if (!has_ampersand_) return true;
    size_t k = 0;  // the name whose value holds p
    for (const char* p = begin;; p = names[k]) {
      p = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
      if (!p) return true;
      while (k + 1 < count && names[k + 1] <= p) ++k;
      if (!replace_references_where_they_lie(p)) return false;
      if (++k == count) return true;
    }
  }

  // The values of a tag whose texts lie anywhere, one by one.
  bool values_pass(pugi::xml_attribute first) const {
    for (pugi::xml_attribute a = first; a; a = a.next_attribute()) {
      const char* value = a.value();
      if (std::strchr(value, '<')) return false;
      if (has_ampersand_ && !replace_references_where_they_lie(value)) return false;
    }
    return true;
  }

  // Whether the names match a list found unique before, the one matched last tried first.
  bool matches_recent(const char* const* names, size_t count, Tag_Run run) {
    if (recent_[last_matched_].matches(names, count, run)) return true;
    for (size_t i = 0; i < kRecentLists; ++i)
      if (i != last_matched_ && recent_[i].matches(names, count, run)) {
        last_matched_ = i;
        return true;
      }
    return false;
  }

  static constexpr size_t kRecentLists = 4;
  const bool has_ampersand_;
  Unique_Names recent_[kRecentLists];
  size_t next_recent_ = 0;           // the list a new one replaces
  size_t last_matched_ = 0;          // the list tried first
  std::vector<const char*> names_;   // the element's names in order (grown, never shrunk)
  std::vector<const char*> sorted_;  // the same, sorted to find one twice among many
};

// What the parser lets through of a document that is not well-formed: anything but one
// element (and comments, instructions, the declaration and blanks) at the top; an
// attribute twice, a "<" in an attribute value; a reference that is not defined. The
// references are replaced on the way (the parser left them as written); references is
// false when the document's bytes hold no "&" at all. Walks the tree without recursion, so
// any depth is fine.
bool well_formed(pugi::xml_document& doc, bool references) {
  int elements = 0;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) ++elements;
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return false;
  }
  if (elements != 1) return false;
  Start_Tag_Check tags(references);
  const pugi::xml_node root = doc.document_element();
  for (pugi::xml_node n = root;;) {
    const pugi::xml_node_type type = n.type();
    if (type == pugi::node_element && !tags.passes(n)) return false;
    if (type == pugi::node_pcdata && references && !replace_references_where_they_lie(n.value())) return false;
    pugi::xml_node next = n.first_child();
    while (!next) {
      if (n == root) return true;
      next = n.next_sibling();
      if (!next) n = n.parent();
    }
    n = next;
  }
}

}  // namespace

bool xml_check_parsed(pugi::xml_document& doc, bool has_ampersand) { return well_formed(doc, has_ampersand); }

namespace {

// Whether bytes of a document hold a "&" (in any of the encodings read, a "&" is a byte of
// that value among its bytes).
bool holds_ampersand(const void* bytes, size_t size) { return std::memchr(bytes, '&', size) != nullptr; }

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The bytes of a regular file in a buffer from pugixml's own allocator, so the document can
// parse it where it lies and keep it (one copy from the disk, none after), and a NUL after
// them: the parser sets the last byte of its buffer aside for its own end mark, which must
// not be a byte of the file (a character after the root would go unseen). nullptr when the
// file cannot be read; size receives the bytes read, without the NUL.
char* read_for_parser(const fs::path& host, size_t& size) {
  size = 0;
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const size_t want = static_cast<size_t>(st.st_size);
  char* buf = static_cast<char*>(pugi::get_memory_allocation_function()(want + 1));
  if (!buf) {
    ::close(fd);
    return nullptr;
  }
  while (size < want) {
    const ssize_t n = ::read(fd, buf + size, want - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  ::close(fd);
  buf[size] = '\0';
  return buf;
}

// ---- The XML declaration: version, then encoding and standalone when given ----

bool decl_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool version_ok(std::string_view v) {
  return v.size() > 2 && v.starts_with("1.") &&
         std::all_of(v.begin() + 2, v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool encoding_name_ok(std::string_view v) {
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (v.empty() || !alpha(v[0])) return false;
  return std::all_of(v.begin(), v.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'; });
}

bool standalone_ok(std::string_view v) { return v == "yes" || v == "no"; }

// The value of a declaration's pseudo-attribute of that name, read from the document's first
// bytes name by name ("" when the bytes begin with no declaration or it has no such
// pseudo-attribute, or its text breaks off before).
std::string declared_value(std::string_view bytes, std::string_view wanted) {
  if (!bytes.starts_with("<?xml") || bytes.size() < 6 || !decl_blank(bytes[5])) return {};
  const std::string_view decl = bytes.substr(0, bytes.find("?>"));
  for (size_t i = 5;;) {
    while (i < decl.size() && decl_blank(decl[i])) ++i;
    const size_t name_at = i;
    while (i < decl.size() && !decl_blank(decl[i]) && decl[i] != '=') ++i;
    const std::string_view name = decl.substr(name_at, i - name_at);
    if (name.empty()) return {};
    while (i < decl.size() && decl_blank(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != '=') return {};
    ++i;
    while (i < decl.size() && decl_blank(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
    const size_t end = decl.find(decl[i], i + 1);
    if (end == std::string_view::npos) return {};
    if (name == wanted) return std::string(decl.substr(i + 1, end - i - 1));
    i = end + 1;
  }
}

// The encoding a document's declaration names ("" when it names none). Only a document
// without a byte-order mark and in an 8-bit form is asked: UTF-16 and UTF-32 are known by
// their first bytes.
std::string declared_encoding(std::string_view bytes) {
  if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0')) return {};
  if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return {};
  return declared_value(bytes, "encoding");
}

// A declaration as XML has it: "xml", version 1.x first, then encoding and standalone when
// given, in that order, and nothing else.
bool declaration_node_sound(const pugi::xml_node& decl) {
  if (std::strcmp(decl.name(), "xml") != 0) return false;
  pugi::xml_attribute a = decl.first_attribute();
  if (!a || std::strcmp(a.name(), "version") != 0 || !version_ok(a.value())) return false;
  a = a.next_attribute();
  if (a && std::strcmp(a.name(), "encoding") == 0) {
    if (!encoding_name_ok(a.value())) return false;
    a = a.next_attribute();
  }
  if (a && std::strcmp(a.name(), "standalone") == 0) {
    if (!standalone_ok(a.value())) return false;
    a = a.next_attribute();
  }
  return !a;
}

// A parsed document's declaration: none, or one sound declaration as its first node (the
// parser takes one anywhere at the top).
bool declaration_sound(const pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_declaration && (n != doc.first_child() || !declaration_node_sound(n))) return false;
  return true;
}

bool is_utf8_name(std::string_view name) {
  return name.empty() || iequals(name, "UTF-8") || iequals(name, "UTF8") || iequals(name, "US-ASCII") ||
         iequals(name, "ASCII") || istarts_with(name, "UTF-16") || istarts_with(name, "UTF-32");
}

}  // namespace

bool XmlDoc::load(std::string_view win_path) {
  doc_.reset();
  size_t size = 0;
  char* buf = read_for_parser(host_path(win_path), size);
  if (!buf) {
    parse_error_ = true;
    return false;
  }
  // A file in another 8-bit encoding (euc-kr, windows-1252, ...) is read in the one its
  // declaration names; one that cannot be read so is a parse error.
  const std::string_view bytes(buf, size);
  const std::string encoding = declared_encoding(bytes);
  if (!is_utf8_name(encoding)) {
    auto text = charset_to_utf8(bytes, encoding);
    pugi::get_memory_deallocation_function()(buf);
    if (!text) {
      parse_error_ = true;
      return false;
    }
    return parse(*text, pugi::encoding_utf8);
  }
  // The document owns the buffer from here on, whether it parses or not.
  const bool references = holds_ampersand(buf, size);
  const auto r = doc_.load_buffer_inplace_own(buf, size + 1, kParseFlags, pugi::encoding_auto);
  parse_error_ = !r || !well_formed(doc_, references) || !declaration_sound(doc_);
  if (parse_error_) doc_.reset();
  return !parse_error_;
}

// Text handed over by the program is UTF-8 whatever its declaration says, as loadXML takes
// a string, not bytes.
bool XmlDoc::load_xml(std::string_view text) { return parse(text, pugi::encoding_utf8); }

bool XmlDoc::parse(std::string_view text, pugi::xml_encoding encoding) {
  doc_.reset();
  const auto r = doc_.load_buffer(text.data(), text.size(), kParseFlags, encoding);
  parse_error_ = !r || !well_formed(doc_, holds_ampersand(text.data(), text.size())) || !declaration_sound(doc_);
  if (parse_error_) doc_.reset();
  return !parse_error_;
}

// ---- The writer's rule: a text XML cannot hold is never written as it stands ----
//
// Every markup the library gives out (a saved file, a document's or a node's markup) reads
// back. Any character of a value that XML 1.0 does not allow (a C0 control but tab, LF and
// CR, a surrogate code point, U+FFFE, U+FFFF), any byte that does not begin a well-formed
// UTF-8 character, and in a name of an element, attribute or instruction also every
// character that a name cannot hold at its place (a blank, "<", "=", a quote, ...) is written
// as U+FFFD, the replacement character, one for each; an empty name is written as one
// U+FFFD. Two attributes of an element are never written under one name (attribute_names_apart
// says how they are kept apart). A CR in a text is written as a character reference, as the
// reader turns a CR it meets as it stands into a line feed. The declaration is written from its
// version, encoding and standalone, taken by name (declaration_markup). The document keeps
// what the program put in it.

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The UTF-8 character at s[i]: its length, and its code in c; 0 when the byte begins no
// well-formed character (a stray or missing continuation byte, an overlong form, a code
// beyond U+10FFFF).
size_t utf8_at(std::string_view s, size_t i, uint32_t& c) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  size_t n = 0;
  if (b < 0x80) {
    c = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  return c < kShortest[n] || c > 0x10FFFF ? 0 : n;
}

bool name_char(uint32_t c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':') return true;
  if (c >= 0xC0 && c <= 0xEFFFF && c != 0xD7 && c != 0xF7 && !(c >= 0x300 && c <= 0x36F) && c != 0x37E &&
      !(c >= 0x2000 && c <= 0x206F && c != 0x200C && c != 0x200D) && !(c >= 0x2190 && c <= 0x2BFF) &&
      !(c >= 0x2FF0 && c <= 0x3000) && !(c >= 0xD800 && c <= 0xF8FF) && !(c >= 0xFDD0 && c <= 0xFDEF) && c != 0xFFFE &&
      c != 0xFFFF)
    return true;
  if (first) return false;
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || c == 0x203F ||
         c == 0x2040;
}

// The length of the character at s[i] when it can be written as it stands (in a name at that
// place, or in a value); 0 when it cannot.
size_t holdable_length(std::string_view s, size_t i, bool name) {
  uint32_t c = 0;
  const size_t n = utf8_at(s, i, c);
  if (n == 0) return 0;
  if (name) return name_char(c, i == 0) ? n : 0;
  return xml_char(c) ? n : 0;
}

bool text_holdable(const char* text, bool name) {
  const std::string_view s(text);
  if (name && s.empty()) return false;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (!name && b >= 0x20 && b < 0x80) {
      ++i;
      continue;
    }
    const size_t n = holdable_length(s, i, name);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string text_held(std::string_view s, bool name) {
  if (name && s.empty()) return std::string(kReplacement);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = holdable_length(s, i, name);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

// Visits a node and every node below it (without recursion) until visit says stop.
template <typename Visit>
bool subtree_all(pugi::xml_node top, Visit visit) {
  for (pugi::xml_node n = top; n;) {
    if (!visit(n)) return false;
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != top && !n.next_sibling()) n = n.parent();
    if (n == top) break;
    n = n.next_sibling();
  }
  return true;
}

bool named(const pugi::xml_node& n) {
  return n.type() == pugi::node_element || n.type() == pugi::node_pi || n.type() == pugi::node_declaration;
}

// Whether every name and value of the node and its subtree can be written as it stands.
bool subtree_holdable(pugi::xml_node top) {
  return subtree_all(top, [](pugi::xml_node n) {
    if ((named(n) && !text_holdable(n.name(), true)) || !text_holdable(n.value(), false)) return false;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
      if (!text_holdable(a.name(), true) || !text_holdable(a.value(), false)) return false;
    return true;
  });
}

// Keeps the written names of an element's attributes apart. An attribute whose name can be
// written as it stands keeps it, unless an attribute before it has that name; every other
// attribute (its name has characters replaced, or an attribute before it has the name) is
// written under its name as held, followed by "-2", "-3", ... when that is taken: the lowest
// number that gives a name no other attribute of the element is written under. So the names
// depend only on the attributes and their order, and each is a name.
void attribute_names_apart(pugi::xml_node element) {
  std::vector<pugi::xml_attribute> renamed;
  std::unordered_set<std::string> taken;
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
    if (!text_holdable(a.name(), true) || !taken.emplace(a.name()).second) renamed.push_back(a);
  // The number to try next for each held name, so that many attributes held alike take
  // their numbers in one pass.
  std::unordered_map<std::string, uint64_t> next_number;
  for (pugi::xml_attribute a : renamed) {
    const std::string held = text_held(a.name(), true);
    std::string name = held;
    if (taken.count(name)) {
      uint64_t& n = next_number.try_emplace(held, 2).first->second;
      do name = held + "-" + std::to_string(n++);
      while (taken.count(name));
    }
    a.set_name(name.c_str());
    taken.insert(std::move(name));
  }
}

// Replaces what cannot be written as it stands in every name and value of the node and its
// subtree.
void subtree_hold(pugi::xml_node top) {
  const auto fix = [](auto item, const char* text, bool name) {
    if (text_holdable(text, name)) return;
    const std::string held = text_held(text, name);
    if (name)
      item.set_name(held.c_str());
    else
      item.set_value(held.c_str());
  };
  subtree_all(top, [&](pugi::xml_node n) {
    if (named(n)) fix(n, n.name(), true);
    if (n.type() != pugi::node_element && n.type() != pugi::node_document) fix(n, n.value(), false);
    bool names_held = true;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      names_held = names_held && text_holdable(a.name(), true);
      fix(a, a.value(), false);
    }
    if (!names_held) attribute_names_apart(n);
    return true;
  });
}

// A CR the writer gives out as it stands is read back as a line feed. In the markup of a
// node from `from` on, a CR in a text is written as "&#13;", and a CDATA section is cut
// around a CR to let the reference stand between its parts; in a comment or an instruction,
// where no reference can stand, a CR stays as it is. Attribute values hold none: the library
// writes a CR there as a reference itself.
void cr_references(std::string& out, size_t from) {
  constexpr std::string_view kCr = "&#13;";
  if (out.find('\r', from) == std::string::npos) return;
  std::string fixed;
  fixed.reserve(out.size() - from + 64);
  size_t i = from;
  // Copies up to and with the end mark (to the end when there is none).
  const auto copy_through = [&](std::string_view end_mark) {
    const size_t e = out.find(end_mark, i);
    const size_t stop = e == std::string::npos ? out.size() : e + end_mark.size();
    fixed.append(out, i, stop - i);
    i = stop;
  };
  while (i < out.size()) {
    if (out[i] != '<') {
      const size_t lt = std::min(out.find('<', i), out.size());
      for (; i < lt; ++i) {
        if (out[i] == '\r')
          fixed += kCr;
        else
          fixed += out[i];
      }
    } else if (out.compare(i, 4, "<!--") == 0) {
      copy_through("-->");
    } else if (out.compare(i, 9, "<![CDATA[") == 0) {
      const size_t e = std::min(out.find("]]>", i + 9), out.size());
      for (; i < e; ++i) {
        if (out[i] == '\r') {
          fixed += "]]>";
          fixed += kCr;
          fixed += "<![CDATA[";
        } else {
          fixed += out[i];
        }
      }
      copy_through("]]>");
    } else if (out.compare(i, 2, "<?") == 0) {
      copy_through("?>");
    } else {
      // A tag, to its ">" outside the quoted values.
      size_t k = i + 1;
      for (char quote = 0; k < out.size(); ++k) {
        if (quote) {
          if (out[k] == quote) quote = 0;
        } else if (out[k] == '"' || out[k] == '\'') {
          quote = out[k];
        } else if (out[k] == '>') {
          break;
        }
      }
      const size_t stop = std::min(k + 1, out.size());
      fixed.append(out, i, stop - i);
      i = stop;
    }
  }
  out.replace(from, std::string::npos, fixed);
}

// A node's markup (of a node the writer can write as it stands) at the end of w.
void print_node(const pugi::xml_node& node, StringWriter& w) {
  const size_t from = w.out.size();
  node.print(w, "\t", pugi::format_raw, pugi::encoding_utf8);
  cr_references(w.out, from);
}

// The declaration as the writer gives it out, from the document's declaration node (none:
// the one a saved file gets): its version when it is one (else 1.0), its encoding when it
// names one, and its standalone when it is yes or no, each taken by name, in that order.
// In a file the encoding says UTF-8 (the file is written so; the spelling of a UTF-8 name
// stays); in markup the encoding stays when it is a name.
std::string declaration_markup(const pugi::xml_node& decl, bool for_file) {
  const std::string_view version = decl.attribute("version").value();
  std::string out = "<?xml version=\"";
  out += version_ok(version) ? version : "1.0";
  out += '"';
  const pugi::xml_attribute encoding = decl.attribute("encoding");
  if (encoding || !decl) {
    const std::string_view name = encoding.value();
    const bool keep = for_file ? iequals(name, "UTF-8") : encoding_name_ok(name);
    out += " encoding=\"";
    out += keep ? name : "UTF-8";
    out += '"';
  }
  const std::string_view standalone = decl.attribute("standalone").value();
  if (standalone_ok(standalone)) {
    out += " standalone=\"";
    out += standalone;
    out += '"';
  }
  return out + "?>";
}

// A document's markup (of a document the writer can write as it stands): its declaration
// when its first node is one (a file always has one, on a line of its own), then every other
// node at the top. A declaration can stand only at the head: one elsewhere is not written.
std::string document_markup(const pugi::xml_node& doc, bool for_file) {
  StringWriter w;
  const pugi::xml_node first = doc.first_child();
  const bool declared = first.type() == pugi::node_declaration;
  if (declared || for_file) w.out = declaration_markup(declared ? first : pugi::xml_node(), for_file);
  if (for_file) w.out += "\r\n";
  for (pugi::xml_node n = first; n; n = n.next_sibling())
    if (n.type() != pugi::node_declaration) print_node(n, w);
  return std::move(w.out);
}

// Markup of a node the writer can write as it stands.
std::string markup_as_it_stands(const pugi::xml_node& node) {
  if (node.type() == pugi::node_document) return document_markup(node, false);
  if (node.type() == pugi::node_declaration) return declaration_markup(node, false);
  StringWriter w;
  print_node(node, w);
  return std::move(w.out);
}

// A node's markup as the writer gives it out.
std::string node_markup(const pugi::xml_node& node) {
  if (subtree_holdable(node)) return markup_as_it_stands(node);
  pugi::xml_document copy;
  if (node.type() == pugi::node_document) {
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) copy.append_copy(n);
    subtree_hold(copy);
    return document_markup(copy, false);
  }
  const pugi::xml_node held = copy.append_copy(node);
  subtree_hold(held);
  return markup_as_it_stands(held);
}

}  // namespace

// The text save() writes: the declaration on a line of its own, saying UTF-8.
std::string XmlDoc::saved_text() const {
  if (subtree_holdable(doc_)) return document_text(doc_);
  pugi::xml_document held;
  held.reset(doc_);
  subtree_hold(held);
  return document_text(held);
}

std::string XmlDoc::document_text(const pugi::xml_document& doc) { return document_markup(doc, true); }

bool XmlDoc::save(std::string_view win_path) const { return write_file(win_path, saved_text()); }

bool XmlDoc::save_appending(std::string_view win_path, const std::vector<pugi::xml_node>& more) {
  pugi::xml_node root = doc_.document_element();
  if (more.empty() || !root) return save(win_path);
  if (!subtree_holdable(doc_) || !std::all_of(more.begin(), more.end(), subtree_holdable)) {
    // The nodes copied in: the copy is written by the rule that holds for every save.
    pugi::xml_document whole;
    whole.reset(doc_);
    for (const pugi::xml_node& n : more) whole.document_element().append_copy(n);
    subtree_hold(whole);
    return write_file(win_path, document_text(whole));
  }
  // The nodes' markup takes the place of a stand-in last child of the root, found by where it
  // stands: before the root's end tag and whatever follows the root.
  const pugi::xml_node stand_in = root.append_child("x");
  StringWriter stand_in_markup, after;
  stand_in.print(stand_in_markup, "\t", pugi::format_raw, pugi::encoding_utf8);
  after.out = std::string("</") + root.name() + ">";
  for (pugi::xml_node n = root.next_sibling(); n; n = n.next_sibling())
    if (n.type() != pugi::node_declaration) print_node(n, after);
  std::string text = saved_text();
  root.remove_child(stand_in);
  const std::string& markup = stand_in_markup.out;
  if (text.size() < markup.size() + after.out.size()) return false;
  const size_t at = text.size() - after.out.size() - markup.size();
  if (text.compare(at, markup.size(), markup) != 0) return false;
  // The text before the stand-in, the nodes, and the text after it, written in one pass.
  StringWriter whole;
  whole.out.assign(text, 0, at);
  for (const pugi::xml_node& n : more) print_node(n, whole);
  whole.out.append(text, at + markup.size());
  return write_file(win_path, whole.out);
}

pugi::xml_node XmlDoc::select_single(std::string_view xpath) const { return xml_select_single(doc_, xpath); }

pugi::xpath_node_set XmlDoc::select_all(std::string_view xpath) const { return xml_select_all(doc_, xpath); }

std::string XmlDoc::xml() const {
  if (subtree_holdable(doc_)) return document_markup(doc_, false);
  pugi::xml_document held;
  held.reset(doc_);
  subtree_hold(held);
  return document_markup(held, false);
}

pugi::xml_node xml_select_single(const pugi::xml_node& from, std::string_view xpath) {
  try {
    pugi::xpath_query q(std::string(xpath).c_str());
    if (!q) return {};
    return q.evaluate_node(from).node();
  } catch (const pugi::xpath_exception&) {
    return {};
  }
}

pugi::xpath_node_set xml_select_all(const pugi::xml_node& from, std::string_view xpath) {
  try {
    pugi::xpath_query q(std::string(xpath).c_str());
    if (!q || q.return_type() != pugi::xpath_type_node_set) return {};
    return q.evaluate_node_set(from);
  } catch (const pugi::xpath_exception&) {
    return {};
  }
}

std::string xml_text(const pugi::xml_node& node) {
  if (!node) return {};
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return node.value();
  std::string out;
  for (auto n = node.first_child(); n;) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling() && n != node) n = n.parent();
    if (!n || n == node) break;
    n = n.next_sibling();
  }
  return out;
}

void xml_set_text(pugi::xml_node node, std::string_view text) {
  while (node.first_child()) node.remove_child(node.first_child());
  node.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

std::string xml_outer(const pugi::xml_node& node) { return node_markup(node); }

bool xml_name_ok(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size();) {
    const size_t n = holdable_length(name, i, true);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string xml_attr(const pugi::xml_node& node, std::string_view name) {
  return node.attribute(std::string(name).c_str()).value();
}

void xml_set_attr(pugi::xml_node node, std::string_view name, std::string_view value) {
  const std::string n(name);
  auto a = node.attribute(n.c_str());
  if (!a) a = node.append_attribute(n.c_str());
  a.set_value(std::string(value).c_str());
}

std::string xpath_literal(std::string_view text) {
  if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
  if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
  std::string out = "concat(";
  size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    const auto q = text.find('\'', start);
    const std::string_view piece = text.substr(start, q == std::string_view::npos ? std::string_view::npos : q - start);
    if (!piece.empty()) {
      out += (first ? "" : ",") + std::string("'") + std::string(piece) + "'";
      first = false;
    }
    if (q == std::string_view::npos) break;
    out += (first ? "" : ",") + std::string("\"'\"");
    first = false;
    start = q + 1;
  }
  return out + ")";
}

}  // namespace plat
