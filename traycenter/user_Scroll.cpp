// Module user_Scroll: the rows of the list windows, their order, texts and layout.

#include "traycenter/user_Scroll.h"

#include "common/user_Msg.h"
#include "engine/filedown.h"
#include "engine/fileDownloading.h"
#include "engine/item_list.h"
#include "engine/update_data.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/check_list_window.h"

namespace traycenter {

namespace {

using common::Lang_Msg_Get;
using W = Check_List_Window;

constexpr forms::Color kUrgentRed = forms::RGB(255, 0, 0);
constexpr forms::Color kRowGrey = forms::RGB(77, 77, 77);
constexpr std::string_view kUrgentPriority = "4";
constexpr std::string_view kMarker = "@@@";
constexpr const char* kCrLf = "\r\n";

// The update type letter of an id: its second "_" part, upper-cased ("" when it has none).
std::string group_letter(std::string_view id) {
  // An id such as "12_s_7" gives "S"; an id with no "_" has one part and gives "".
  const auto parts = plat::split(id, '_');
  std::string letter = parts.size() > 1 ? parts[1] : std::string();
  for (char& c : letter) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return letter;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string item_attr_get(Tray_Program& p, std::string_view listid, const char* name, const char* missing) {
  plat::XmlDoc doc;
  // The same fallback serves an unreadable list, an unknown id and an absent attribute. An
  // attribute that is present but empty comes back as "", so callers that need a value must test
  // for that.
  if (!doc.load(engine::Data_File_Path(p.e, engine::kUpList1Xml))) return missing;
  const auto item = engine::Item_Record_Find(doc.doc(), listid);
  if (!item || !item.attribute(name)) return missing;
  return plat::xml_attr(item, name);
}

std::string replace_all(std::string text, std::string_view what, std::string_view with) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // expanded again. The pattern must not be empty: it would match at every position and the loop
  // would not end.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// Places header g with its bar's top at y; the y of its group's first check box.
int header_place(W& f, int g, int y) {
  f.img_Dot(g).Top = y;
  f.Shape_T(g).Top = y + kCaptionGap;
  f.img_Dot(g).Visible = true;
  f.Shape_T(g).Visible = true;
  return y + f.img_Dot(g).Height + kHeaderGap;
}

// Places row n with its check box at y; the y of its separator line.
int row_place(W& f, int n, int y) {
  forms::Label& desc = f.lbl_label(n);
  forms::Line& line = f.Line1(n);
  f.Check1(n).Top = y;
  // Each position follows from the one above, so anything that changes the label's height, such as
  // its caption, must be done before the row is placed.
  desc.Top = y + f.Check1(n).Height + kDescGap;
  line.Y1 = line.Y2 = desc.Top + desc.Height + kLineGap;
  f.Check1(n).Visible = true;
  desc.Visible = true;
  line.Visible = true;
  return line.Y1;
}

// The group whose first row is n; -1 when n starts none.
int group_starting_at(const Check_List_State& s, int n) {
  for (size_t g = 0; g < s.Group_First_Row.size(); ++g)
    if (s.Group_First_Row[g] == n) return static_cast<int>(g);
  return -1;
}

}  // namespace

// Returns the index of the last row, or -1 when the list cannot be read or offers nothing. It also
// changes the item list: each row it offers is saved as selected, so building a window drops an
// earlier deselection of those items.
int Check_Items_Collect(Tray_Program& p, Check_List_Window& f) {
  plat::XmlDoc doc;
  f.List1.Clear();
  f.List2.Clear();
  if (!doc.load(engine::Data_File_Path(p.e, engine::kUpList1Xml))) return -1;
  const bool download = f.download_list();
  for (const auto& x : doc.select_all("//item")) {
    pugi::xml_node item = x.node();
    const std::string id = plat::xml_attr(item, "id");
    if (engine::Item_Priority_Read(p.e, id) == "0") continue;
    const std::string got = plat::xml_attr(item, "download");
    const std::string setup = plat::xml_attr(item, "setup");
    // An installed item is never fetched again, so the download list does not offer it.
    const bool row = download ? (got == "0" || got == "1") && setup == "0" : got == "1" && setup == "0";
    if (!row) continue;
    plat::xml_set_attr(item, download ? "downselect" : "setupselect", "1");
    f.List2.AddItem(engine::Run_Key(id));
  }
  // List1 takes the entries in the order List2 holds them, through Run_Key once more;
  // Check_List_Build reads them from List1 as the ids of its rows.
  for (int i = 0; i < f.List2.ListCount(); ++i) f.List1.AddItem(engine::Run_Key(f.List2.List(i)));
  doc.save(engine::Data_File_Path(p.e, engine::kUpList1Xml));
  return f.List1.ListCount() - 1;
}

void Check_List_Build(Tray_Program& p, Check_List_Window& f) {
  Check_List_State& s = p.lists;
  s.Group_First_Row.clear();
  s.Group_Max = 0;
  s.List_Filled = 0;
  s.List_Max = Check_Items_Collect(p, f);
  if (s.List_Max < 0) {
    // List_Max is 0 both here and for a list of one row, so List_Filled is what tells an empty
    // list from a filled one.
    s.List_Max = 0;
    return;
  }
  s.List_Filled = 1;
  std::string letter;
  int y = 0;
  for (int n = 0; n <= s.List_Max; ++n) {
    const std::string id = f.List1.List(n);
    const std::string this_letter = group_letter(id);
    // A group starts wherever the letter changes, so rows of one type must stand together or they
    // get a second header. The test for row 0 is needed because letter starts as "", which an id
    // without a type letter would match.
    const bool new_group = n == 0 || this_letter != letter;
    letter = this_letter;
    // Row 0 uses element 0 of these arrays without loading it, so the window must already have it.
    if (n > 0) {
      f.Check1.Load(n);
      f.lbl_label.Load(n);
      f.Line1.Load(n);
    }
    if (new_group) {
      const int g = static_cast<int>(s.Group_First_Row.size());
      s.Group_Max = g;
      // The index in this list is the header's number and the value its first row: letters S, S, W
      // give 0 and 2. Check_List_Scroll finds the headers again through it.
      s.Group_First_Row.push_back(n);
      f.img_Dot.Load(g);
      f.Shape_T.Load(g);
      f.Shape_T(g).Caption = Lang_Msg_Get("shape_msg_" + lower(letter));
    }
    // Fills the texts before row_place reads the label's height.
    Check_Item_Add(p, id, n, f);
    // y is the separator line of the row before. A header, if one is due, takes this place and
    // pushes the check box down.
    int top = n == 0 ? 0 : y + kRowGap;
    if (new_group) top = header_place(f, s.Group_Max, top);
    y = row_place(f, n, top);
  }
}

void Check_Item_Add(Tray_Program& p, std::string_view listid, int n, Check_List_Window& f) {
  plat::XmlDoc doc;
  pugi::xml_node rec;
  if (doc.load(engine::Data_File_Path(p.e, engine::kUpDownXml))) {
    for (const auto& x : doc.select_all("//user_update")) {
      if (plat::iequals(engine::up_value(x.node(), engine::up_listid), listid)) {
        rec = x.node();
        break;
      }
    }
  }
  const auto v = [&](engine::Up_Attr a) { return engine::up_value(rec, a); };
  const std::string priority = plat::trim(v(engine::up_priority));
  std::string title = v(engine::up_reasontitle);
  // Priorities "2" and "4" put their own text before the title, from "captitle_msg2" or
  // "captitle_msg4"; only "4" also turns the row red.
  if (priority == "2" || priority == kUrgentPriority) title = Lang_Msg_Get("captitle_msg" + priority) + " " + title;
  forms::CheckBox& box = f.Check1(n);
  box.Caption = title;
  box.ForeColor = priority == kUrgentPriority ? kUrgentRed : kRowGrey;

  // Anything but "0" counts as a patch, an empty value included.
  const bool patch = v(engine::up_patch) != "0";
  const std::string version = v(engine::up_typever);
  std::string text;
  if (f.download_list()) {
    if (plat::iequals(plat::trim(Item_Source_Get(p, listid)), "NETWORK")) {
      // A size that does not parse counts as 0, so the row still gets its text.
      const double size = static_cast<double>(plat::parse_int(plat::trim(v(engine::up_filesize))).value_or(0));
      text = Lang_Msg_Get("web_setup_msg8") + " " + engine::Size_Text_Make(size) + kCrLf;
      text += Lang_Msg_Get(patch ? "web_setup_msg16" : "web_setup_msg11") + " " + version;
    } else {
      text = Lang_Msg_Get("info_msg2") + " : " + version;
    }
  } else {
    text = Lang_Msg_Get(patch ? "web_setup_msg17" : "web_setup_msg12") + " " + version;
  }
  std::string desc = v(engine::up_reasondesc);
  const std::string desc_up = v(engine::up_reasondesc_up);
  // The upgrade description needs both the item's flag and a text of its own; otherwise the normal
  // description stays.
  if (Item_Upgrade_Get(p, listid) != "0" && !desc_up.empty()) desc = desc_up;
  f.lbl_label(n).Caption = text + kCrLf + replace_all(desc, kMarker, kCrLf);
}

// v is the row to show at the top, not a distance. Everything is first hidden and moved away, then
// the rows from v to the end are laid out afresh, with no stop at the window's lower edge.
void Check_List_Scroll(Tray_Program& p, Check_List_Window& f, int v) {
  const Check_List_State& s = p.lists;
  for (int n = 0; n <= s.List_Max; ++n) {
    if (!f.Check1.Exists(n) || !f.lbl_label.Exists(n) || !f.Line1.Exists(n)) continue;
    f.Check1(n).Visible = false;
    f.lbl_label(n).Visible = false;
    f.Line1(n).Visible = false;
    f.Check1(n).Top = kHiddenTop;
    f.lbl_label(n).Top = kHiddenTop;
    f.Line1(n).Y1 = f.Line1(n).Y2 = kHiddenTop;
  }
  for (size_t g = 0; g < s.Group_First_Row.size(); ++g) {
    const int gi = static_cast<int>(g);
    if (!f.img_Dot.Exists(gi) || !f.Shape_T.Exists(gi)) continue;
    f.img_Dot(gi).Visible = false;
    f.Shape_T(gi).Visible = false;
    f.img_Dot(gi).Top = kHiddenTop;
    f.Shape_T(gi).Top = kHiddenTop;
  }
  // By now everything is hidden, so an unfilled list or a row outside 0 to List_Max leaves the
  // window without rows.
  if (!s.List_Filled || v < 0 || v > s.List_Max) return;
  int y = 0;
  for (int n = v; n <= s.List_Max; ++n) {
    if (!f.Check1.Exists(n) || !f.lbl_label.Exists(n) || !f.Line1.Exists(n)) continue;
    const int g = group_starting_at(s, n);
    // A header appears only with its group's first row. With groups starting at rows 0 and 3 and v
    // = 2, row 2 stands at kTopRowGap without a header and row 3 comes under the header of group
    // 1.
    int top = n == v ? kTopRowGap : y + kRowGap;
    if (g >= 0 && f.img_Dot.Exists(g) && f.Shape_T.Exists(g)) top = header_place(f, g, n == v ? 0 : y + kRowGap);
    y = row_place(f, n, top);
  }
}

std::string Item_Source_Get(Tray_Program& p, std::string_view listid) {
  return item_attr_get(p, listid, "filesrc", "");
}

std::string Item_Upgrade_Get(Tray_Program& p, std::string_view listid) {
  const std::string v = item_attr_get(p, listid, "fileupchk", "0");
  // An empty attribute is treated like an absent one, so Check_Item_Add can compare with "0"
  // alone.
  return v.empty() ? "0" : v;
}

}  // namespace traycenter
