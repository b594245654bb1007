#include "webagent/list_files.h"

#include <sys/stat.h>
#include <time.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/detect_lists.h"
#include "platform/file.h"
#include "platform/path.h"
#include "webagent/agent_env.h"

namespace webagent {

namespace {

// What one stat tells of a file's content: another inode (a file saved by a rename over
// it), another size or another time of change is another content.
//
// The times of files are kept in steps of the kernel's clock tick, so a file written in
// place twice within one tick may keep its marks. A file changed shortly before it was
// read is therefore not kept: it is read again the next time, until its last change lies
// further back than any tick.
constexpr long long kSettledNs = 100'000'000;

struct Marks {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtime_ns = 0, ctime_ns = 0;
  bool operator==(const Marks&) const = default;
};

long long now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool marks_of(const std::string& host, Marks& m) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  m.dev = st.st_dev;
  m.ino = st.st_ino;
  m.size = st.st_size;
  m.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  m.ctime_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return true;
}

struct Held_File {
  std::string host;     // where the Windows path led when the file was last found
  bool marked = false;  // the file was found, with these marks
  Marks marks;
  Held_Xml xml;
};

// The elements found below the nodes of one document, by node and name.
struct Doc_Index {
  std::weak_ptr<const plat::XmlDoc> doc;
  std::map<const void*, std::map<std::string, std::vector<pugi::xml_node>, std::less<>>> below;
};

struct Holds {
  int depth = 0;
  std::map<std::pair<std::string, Xml_Read>, Held_File> files;
  std::map<const plat::XmlDoc*, Doc_Index> indexes;
};

// The program's holds (one thread runs the agent's members). Not thread-local: webagent.dll
// is loaded at run time, and a loaded library keeps no thread-local storage.
Holds g_holds;

std::shared_ptr<const plat::XmlDoc> parse(std::string_view win, Xml_Read how) {
  auto doc = std::make_shared<plat::XmlDoc>();
  if (how == Xml_Read::File)
    doc->load(win);
  else
    doc->load_xml(engine::Xml_File_Text(win));
  return doc;
}

}  // namespace

List_Files_Hold::List_Files_Hold() { ++g_holds.depth; }

List_Files_Hold::~List_Files_Hold() {
  if (--g_holds.depth == 0) {
    g_holds.indexes.clear();
    g_holds.files.clear();
  }
}

Held_Xml Xml_Held(std::string_view win_path, Xml_Read how) {
  if (g_holds.depth == 0) {
    Held_Xml fresh;
    fresh.exists = plat::file_exists(win_path);
    fresh.doc = parse(win_path, how);
    return fresh;
  }
  Held_File& f = g_holds.files[{std::string(win_path), how}];
  Marks now;
  // The file where it was found last, unchanged: the document read then.
  if (f.marked && marks_of(f.host, now) && now == f.marks) return f.xml;
  f.xml.exists = plat::file_exists(win_path);
  f.host = plat::host_path(plat::win_full_path(win_path)).string();
  // The marks are taken before the read: a change after them shows at the next read.
  f.marked = f.xml.exists && marks_of(f.host, f.marks) && now_ns() - f.marks.mtime_ns >= kSettledNs;
  if (f.xml.doc) g_holds.indexes.erase(f.xml.doc.get());
  f.xml.doc = parse(win_path, how);
  return f.xml;
}

std::vector<pugi::xml_node> Held_Elements(const std::shared_ptr<const plat::XmlDoc>& doc, const pugi::xml_node& from,
                                          std::string_view name) {
  if (g_holds.depth == 0 || !doc) return Elements_Named(from, name);
  Doc_Index& index = g_holds.indexes[doc.get()];
  // Another document at the address of one that is gone: start afresh.
  if (index.doc.lock() != doc) {
    index.below.clear();
    index.doc = doc;
  }
  auto& by_name = index.below[from.internal_object()];
  auto it = by_name.find(name);
  if (it == by_name.end()) it = by_name.emplace(std::string(name), Elements_Named(from, name)).first;
  return it->second;
}

}  // namespace webagent
