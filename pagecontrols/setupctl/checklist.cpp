// The checklist: the listable items of up_list.xml in display order, one row each, grouped
// by update type (drivers, software, Windows updates), with a title, a detail line, the
// file-source icon and tooltips.

#include "common/get_userinfo.h"
#include "common/user_Msg.h"
#include "engine/detect_lists.h"
#include "engine/item_ids.h"
#include "engine/update_data.h"
#include "pagecontrols/setupctl/mod_Helpers.h"
#include "pagecontrols/setupctl/tessalyausetup.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace pagecontrols {

namespace {

constexpr int kHeaderHeight = 420;
// The distance from the bottom of one group's frame to the top of the next.
constexpr int kGroupGap = 360;
// The room left on the canvas below the last frame.
constexpr int kCanvasMargin = 175;
// Slept once for each row, so a list of 20 rows takes at least 200 ms to build.
constexpr int kRowPauseMs = 10;
constexpr int kShowPauseMs = 100;
constexpr int kTipWidth = 400;
// The row, header and frame code indexes its per-group controls from 0 to 2, so Group_Open refuses
// a higher index.
constexpr int kMaxGroups = 3;

std::string Msg(std::string_view key) { return common::Lang_Msg_Get(key); }

// The attribute of a listed item; a missing one ends the list build.
std::string Needed_Attr(const pugi::xml_node& item, const char* name) {
  // Only a missing attribute throws; one that is present but empty is returned as an empty string.
  const auto a = item.attribute(name);
  if (!a) throw List_Build_Failed(std::string("item without ") + name);
  return a.value();
}

// The sort key of an id: its first two parts swapped; the fourth part only when the id has
// exactly four.
std::string Sort_Key(std::string_view id) {
  // Part 1 of an id is the update type, so moving it to the front makes ids of one type neighbours
  // when the keys are ordered as text: "CD_D_lan" becomes "D_CD_lan". List_Load_Detail relies on
  // that, because it opens a group at each change of type.
  const auto parts = plat::split(id, '_');
  if (parts.size() < 3) throw List_Build_Failed("list id of fewer than three parts");
  std::string key = parts[1] + "_" + parts[0] + "_" + parts[2];
  if (parts.size() == 4) key += "_" + parts[3];
  return key;
}

// Swaps the first two parts back, "D_CD_lan" to "CD_D_lan", and keeps the rest in order. It
// indexes two parts without a test, which holds because Sort_Key throws for an id of fewer than
// three.
std::string Key_To_Id(std::string_view key) {
  const auto parts = plat::split(key, '_');
  std::string id = parts[1] + "_" + parts[0];
  for (size_t i = 2; i < parts.size(); ++i) id += "_" + parts[i];
  return id;
}

}  // namespace

// Gives the index of the last row, not the number of rows: three listed items give 2. An empty
// list and a file that does not load both give -1, and User_Starting then shows the empty view.
int16_t tessalyausetup::Get_ListCount() {
  plat::XmlDoc list;
  const bool loaded = list.load(m_.Data_File(engine::kUpListXml));
  // Both lists are emptied before the load result is looked at, so a failed load leaves no rows of
  // an earlier list behind.
  List1.Clear();
  List2.Clear();
  if (!loaded) return -1;
  for (const auto& x : list.select_all("//item")) {
    const auto item = x.node();
    // Here and for "webselect" the value is dropped; the call is made for its throw when the
    // attribute is missing.
    Needed_Attr(item, "download");
    const std::string setup = Needed_Attr(item, "setup");
    Needed_Attr(item, "webselect");
    const std::string runsetup = Needed_Attr(item, "runsetup");
    // Only an item with "0" in both attributes is listed.
    if (runsetup != "0" || setup != "0") continue;
    List2.AddItem(Sort_Key(Needed_Attr(item, "id")));
  }
  // List2 holds the sort keys and List1 the ids in the same order, so a row's index is also its
  // index in List1.
  for (int i = 0; i < List2.ListCount(); ++i) List1.AddItem(Key_To_Id(List2.List(i)));
  return static_cast<int16_t>(List1.ListCount() - 1);
}

// Builds the whole view while the canvas is hidden and shows it at the end. Reading the list sets
// Last_Row, which decides between the rows and the empty view; rows are then created, filled and
// placed, and the canvas and the form take their heights from the last frame. A failed page check
// returns early, with the canvas still hidden and "tessaly_job" not written.
void tessalyausetup::User_Starting() {
  Picture1.Visible = false;
  // The tips are looked up by row position, so both collections must start empty: an entry left
  // from an earlier build would shift every row's tip.
  title_tips_ = cTTips();
  icon_tips_ = cTTips();
  if (!Page_Check(m_)) return;
  m_.Last_Row = Get_ListCount();
  if (m_.Last_Row >= 0) {
    Shape_TBack(0).FillColor = kTitleBack;
    lbl_NOTitle.Visible = false;
    for (int k = 0; k < kMaxGroups; ++k) img_Dot(k).Visible = Shape_T(k).Visible = false;
    if (!Page_Check(m_)) return;
    Get_Update_ListLoad();
    Size_Caption_Set();
    common::Center_Ini_Write("userinfo", "tessaly_job", "1");
    forms::Do_Events();
    // Group_Open leaves the index of the last group it opened here, and that group's frame is the
    // lowest one.
    const int last = group_index_;
    Picture1.Height = Shape(last).Top + Shape(last).Height + kCanvasMargin;
    Picture1.Visible = true;
    forms::Do_Events();
    forms::Sleep(kShowPauseMs);
    // The form follows the canvas, so the canvas height has to be final by now.
    form().Height = Picture1.Top + Picture1.Height;
  } else {
    Empty_View();
    common::Center_Ini_Write("userinfo", "tessaly_job", "1");
    forms::Do_Events();
  }
}

void tessalyausetup::Get_Update_ListLoad() { Get_Update_List(); }

void tessalyausetup::Get_Update_List() {
  if (m_.Last_Row < 0) {
    m_.Last_Row = 0;
    return;
  }
  // Starts at 1 because the controls with index 0 exist without being loaded; a list of one row
  // loads nothing here.
  for (int i = 1; i <= m_.Last_Row; ++i) {
    // The backgrounds first: a new element is drawn above those made before it, and the
    // row's texts must lie on its backgrounds.
    Shape_CBack.Load(i);
    Shape_IBack.Load(i);
    Shape_TBack.Load(i);
    Check1.Load(i);
    lbl_Title.Load(i);
    lbl_label.Load(i);
    cmd_Setup.Load(i);
    cmd_Cancel.Load(i);
    Line1.Load(i);
    img_File.Load(i);
  }
  if (!Page_Check(m_)) return;
  // The text is only passed along; Get_Check_Label_Caption takes it as an unnamed parameter and
  // does not use it.
  List_Load_Detail("yo");
}

// Places the header of group k above its first row, working downwards: caption, dot, column heads,
// then the row's background. It measures from the frame of group k - 1 and the line of the row
// before, so groups must be opened in order and the earlier rows must be in place.
void tessalyausetup::Group_Open(int k, int row, const std::string& type) {
  // Thrown before any control is touched, so group_index_ still names the last valid group.
  if (k >= kMaxGroups) throw List_Build_Failed("a fourth update type");
  group_index_ = static_cast<int16_t>(k);
  const std::string lower = plat::ascii_lower(type);
  forms::Label& caption = Shape_T(k);
  caption.Caption = " " + Msg("shape_msgweb_" + lower) + " ";
  caption.fit();
  // With the line of the last row of group 0 at 2000, that frame has top 60 and height 1955 and
  // ends at 2015. The next frame then starts at 2375 and its caption at 2300.
  Shape(k).Top = k == 0 ? 60 : Shape(k - 1).Top + Shape(k - 1).Height + kGroupGap;
  caption.Top = k == 0 ? 90 : Line1(row - 1).Y1 + 300;
  img_Dot(k).Top = caption.Top + 30;
  img_Dot(k).Visible = true;
  img_Dot(k).ZOrder(1);
  const int header = caption.Top + caption.Height + 210;
  tit_Img_Left(k).Top = tit_Img_Mid(k).Top = tit_Img_Right(k).Top = header;
  lbl_Img_Left(k).Top = lbl_Img_Mid(k).Top = lbl_Img_Right(k).Top = header + 120;
  lbl_Img_Left(k).Caption = Msg("weblist1");
  lbl_Img_Mid(k).Caption = Msg("weblist_" + lower);
  lbl_Img_Right(k).Caption = Msg("weblist3");
  // The first row of the group starts right below the column heads; List_Load_Detail reads this
  // Top back to place the rest of the row.
  Shape_CBack(row).Top = Shape_TBack(row).Top = header + tit_Img_Left(k).Height;
  Line2(k).Y1 = Line2(k).Y2 = Shape_CBack(row).Top - 15;
  Line2(k).Visible = true;
}

// Goes through the rows from top to bottom, filling each one and placing it from the row above.
// The frame of the current group grows with every row, so it is correct whenever the loop moves on
// to the next group.
void tessalyausetup::List_Load_Detail(std::string_view parStr) {
  int k = -1;
  std::string group_type;
  for (int i = 0; i <= m_.Last_Row; ++i) {
    const std::string id = List1.List(i);
    Get_Check_Label_Caption(id, static_cast<int16_t>(i), parStr);
    const std::string type = plat::ascii_upper(engine::Id_Part(id, 1));
    // Row 0 is tested on its own because an empty type would equal the initial group_type and
    // leave k at -1. The type is in upper case on both sides, so "d" and "D" share a group.
    if (i == 0 || type != group_type) {
      Group_Open(++k, i, type);
      group_type = type;
    } else {
      // Within a group a row starts 15 below the line that closes the row before it.
      Shape_CBack(i).Top = Shape_TBack(i).Top = Line1(i - 1).Y1 + 15;
    }
    const int T = Shape_CBack(i).Top;
    Check1(i).Top = T + 240;
    lbl_Title(i).Top = T + 120;
    lbl_label(i).Top = lbl_Title(i).Top + 330;
    Shape_IBack(i).Top = T;
    img_File(i).Top = T + 120;
    img_File(i).ZOrder(0);
    cmd_Setup(i).Top = cmd_Cancel(i).Top = lbl_Title(i).Top;
    // This line is the reference for what lies below: the frame height, the next row and the
    // caption of the next group are all computed from its Y1.
    Line1(i).Y1 = Line1(i).Y2 = T + kRowHeight;
    for (forms::Control* c :
         std::initializer_list<forms::Control*>{&Check1(i), &lbl_Title(i), &lbl_label(i), &Shape_CBack(i),
                                                &Shape_TBack(i), &Shape_IBack(i), &img_File(i), &Line1(i)})
      c->Visible = true;
    // The titles open no context menu: the toolkit's text boxes have none to open.
    Shape(k).Height = k == 0 ? Line1(i).Y1 - 45 : Line1(i).Y1 - Shape(k).Top;
    for (forms::Control* c :
         std::initializer_list<forms::Control*>{&Shape_T(k), &tit_Img_Left(k), &tit_Img_Mid(k), &tit_Img_Right(k),
                                                &lbl_Img_Left(k), &lbl_Img_Mid(k), &lbl_Img_Right(k)})
      c->Visible = true;
    forms::Do_Events();
    forms::Sleep(kRowPauseMs);
  }
}

// Fills one row from one of two sources: an id that starts with "CD" in any case comes from the
// local detection lists, any other from the downloaded catalogue. Selection state and colour are
// applied afterwards.
void tessalyausetup::Get_Check_Label_Caption(std::string_view parId, int16_t Index, std::string_view) {
  // Set before either fill, since both cut their title to this limit.
  title_byte_limit_ = kTitleByteLimit;
  if (plat::istarts_with(parId, "CD"))
    Fill_From_Local_List(parId, Index);
  else
    Fill_From_Catalogue(parId, Index);
  // The selection state, also when no record was found.
  const bool selected = Get_CurSelect_Case(parId);
  Row_Show_Selected(Index, selected);
  Row_Colour(Index, parId, selected, true);
}

// Finds the record whose list id equals the row's, without regard to case, and takes title, detail
// line, icon and tip from it. When the catalogue does not load or has no such record, it returns
// with the row's texts unchanged.
void tessalyausetup::Fill_From_Catalogue(std::string_view id, int Index) {
  plat::XmlDoc down;
  if (!down.load(m_.Data_File(engine::kUpDownXml))) return;
  pugi::xml_node rec;
  const std::string wanted = plat::ascii_upper(id);
  for (const auto& x : down.select_all("//user_update")) {
    if (plat::ascii_upper(engine::up_value(x.node(), engine::up_listid)) == wanted) {
      rec = x.node();
      break;
    }
  }
  if (!rec) return;
  const std::string priority = plat::trim(engine::up_value(rec, engine::up_priority));
  // Priorities 2 and 4 put a message in front of the title, for example captitle_msg4 for "4". It
  // is cut together with the title, so it uses up part of the byte limit.
  const std::string prefix = priority == "2" || priority == "4" ? Msg("captitle_msg" + priority) + " " : "";
  lbl_Title(Index).Text = Title_Cut(prefix + engine::Update_Title(rec), title_byte_limit_);
  Check1(Index).Caption = "+";

  const auto size = plat::parse_int(plat::trim(engine::up_value(rec, engine::up_filesize)));
  const std::string size_part = size ? Msg("web_setup_msg8") + " " + Size_Text(*size) : std::string();
  const std::string version_part = Msg("info_msg2") + " : " + engine::up_value(rec, engine::up_typever);
  // The size is shown only for a file that comes from the network; for other sources the detail
  // line is the version alone.
  const bool network = plat::ascii_upper(plat::trim(Get_File_PathFind(id))) == "NETWORK";
  lbl_label(Index).Caption = network ? size_part + ", " + version_part : version_part;
  lbl_label(Index).fit();

  Source_Icon_Set(id, Index);
  std::string tip = engine::up_value(rec, engine::up_reasondesc);
  // The second description replaces the first only when the check gives something other than "0"
  // and the record has such a text; otherwise the first one stays.
  if (Web_FileUp_Check(id) != "0") {
    const std::string up = engine::up_value(rec, engine::up_reasondesc_up);
    if (!up.empty()) tip = up;
  }
  Set_User_ToolTip(static_cast<int16_t>(Index), tip, "1");
}

// Reads type and name from the id itself: "CD_D_lan" gives type "D", so job 1, and the name "lan".
// The job selects the detection list file and its root element. A type other than D, S or W leaves
// the row's texts unchanged.
void tessalyausetup::Fill_From_Local_List(std::string_view id, int Index) {
  const std::string type = engine::Id_Part(id, 1);
  const std::string name = engine::Id_Part(id, 2);
  const int job = type == "D" ? 1 : type == "S" ? 2 : type == "W" ? 3 : 0;
  // A node is only a handle into its document, so doc is declared out here too and lives as long
  // as entry is read.
  pugi::xml_node entry;
  plat::XmlDoc doc;
  if (job != 0 && doc.load(m_.Data_File(engine::Detect_List_File(job)))) {
    for (const auto& list : doc.select_all("//" + std::string(engine::Detect_List_Root(job)))) {
      for (const auto& setup : plat::xml_select_all(list.node(), ".//SETUP_SW")) {
        // The match is made on the element that holds SETUP_SW: its NAME must equal the name from
        // the id, and the first such element wins.
        const auto parent = setup.node().parent();
        if (plat::iequals(plat::xml_text(plat::xml_select_single(parent, ".//NAME")), name)) {
          entry = parent;
          break;
        }
      }
      if (entry) break;
    }
  }
  if (job == 0) return;
  lbl_Title(Index).Text = Title_Cut(name, title_byte_limit_);
  Check1(Index).Caption = "+";
  // A known type without a list entry still shows the name from its id, but gets no version, icon
  // or tip here.
  if (!entry) return;
  const std::string version = plat::xml_text(plat::xml_select_single(entry, ".//OS/VER"));
  lbl_label(Index).Caption = version.empty() ? std::string() : Msg("info_msg2") + " : " + version;
  lbl_label(Index).fit();
  Source_Icon_Set(id, Index);
  Set_User_ToolTip(static_cast<int16_t>(Index), plat::xml_text(plat::xml_select_single(entry, ".//DESC")), "1");
}

void tessalyausetup::Source_Icon_Set(std::string_view id, int Index) {
  const std::string source = plat::ascii_upper(plat::trim(Get_File_PathFind(id)));
  const char* picture = nullptr;
  const char* key = nullptr;
  if (source == "HDD") {
    picture = "i_hdd35.bmp";
    key = "usenet6";
  } else if (source == "CD") {
    picture = "i_cd35.bmp";
    key = "usenet7";
  } else if (source == "NETWORK") {
    picture = "i_internet35.bmp";
    key = "usenet8";
  }
  // For a source other than these three, the row keeps its picture and no icon tip is added.
  if (!picture) return;
  img_File(Index).Picture = forms::LoadPicture(m_.Picture_Folder() + picture);
  Set_User_ToolTip(static_cast<int16_t>(Index), Msg(key), "2");
}

void tessalyausetup::Set_User_ToolTip(int16_t Index, std::string_view strDesc, std::string_view BiGo) {
  // "@@@" (any case: it has no letters) marks a line break.
  std::string text;
  for (size_t i = 0; i < strDesc.size();) {
    // Near the end substr gives fewer than three characters, so one or two trailing "@" are copied
    // as they are. "a@@@@b" becomes "a", a line break and "@b".
    if (strDesc.substr(i, 3) == "@@@") {
      text += "\r\n";
      i += 3;
    } else {
      text += strDesc[i++];
    }
  }
  // "1" puts the tip on the title; any other value puts it on the file icon. Each kind has its own
  // collection, so a row can have one of both.
  const bool title = BiGo == "1";
  cTTips& tips = title ? title_tips_ : icon_tips_;
  forms::Control& owner = title ? static_cast<forms::Control&>(lbl_Title(Index)) : img_File(Index);
  tips.Add(text, owner.hWnd(), 0);
  // The tip of this row is entry Index + 1 when every row before it added one.
  if (auto tip = tips.Item(Index + 1)) tip->set_MaxTipWidth(kTipWidth);
  if (title)
    lbl_Title(Index).BorderStyle = 0;
  else
    img_File(Index).BorderStyle = 0;
  forms::Do_Events();
}

// Shows one message where the rows would be. It uses the controls of group 0 with the same
// distances as Group_Open, and hides row 0 and the other groups, whose controls exist even without
// a list.
void tessalyausetup::Empty_View() {
  cmd_Setup_Total.Picture = cmd_Setup_Total_disable.Picture;
  cmd_Setup_Total.Enabled = false;
  cmd_Setup_Total.Visible = false;
  for (forms::Control* c :
       std::initializer_list<forms::Control*>{&img_TotSelect,    &img_TotUNSelect,  &img_Detail,      &lbl_Size,
                                              &Check1(0),        &lbl_Title(0),     &lbl_label(0),    &img_File(0),
                                              &Line1(0),         &cmd_Setup(0),     &cmd_Cancel(0),   &tit_Img_Left(1),
                                              &tit_Img_Mid(1),   &tit_Img_Right(1), &tit_Img_Left(2), &tit_Img_Mid(2),
                                              &tit_Img_Right(2), &lbl_Img_Left(1),  &lbl_Img_Mid(1),  &lbl_Img_Right(1),
                                              &Shape_CBack(0),   &Shape_TBack(0),   &Shape_IBack(0)})
    c->Visible = false;
  for (int k = 0; k < kMaxGroups; ++k)
    img_Dot(k).Visible = Line2(k).Visible = Shape_T(k).Visible = Shape(k).Visible = false;

  forms::Label& caption = Shape_T(0);
  caption.Caption = " " + Msg("weblist_t") + " ";
  caption.fit();
  Shape(0).Top = 60;
  caption.Top = 90;
  img_Dot(0).Top = caption.Top + 30;
  img_Dot(0).Visible = true;
  img_Dot(0).ZOrder(1);
  const int header = caption.Top + caption.Height + 210;
  tit_Img_Left(0).Top = tit_Img_Mid(0).Top = tit_Img_Right(0).Top = header;
  lbl_Img_Left(0).Top = lbl_Img_Mid(0).Top = lbl_Img_Right(0).Top = header + 120;
  lbl_Img_Left(0).Caption = Msg("weblist1");
  lbl_Img_Mid(0).Caption = Msg("weblist_n");
  lbl_Img_Right(0).Caption = Msg("weblist3");

  lbl_NOTitle.ForeColor = kText;
  lbl_NOTitle.BackStyle = 0;
  lbl_NOTitle.Caption = "        " + Msg("web_setup_msg9");
  lbl_NOTitle.fit();
  lbl_NOTitle.Top = header + tit_Img_Left(0).Height + 120;
  lbl_NOTitle.Visible = true;
  // The line goes below the message and takes the part of the last row's line. With it at 1000,
  // the frame is 955 high and ends at 1015, which makes the canvas 1190 high.
  Line1(0).Y1 = Line1(0).Y2 = lbl_NOTitle.Top + lbl_NOTitle.Height;
  Line1(0).Visible = true;
  Shape(0).Height = Line1(0).Y1 - 45;
  group_index_ = 0;
  for (forms::Control* c :
       std::initializer_list<forms::Control*>{&caption, &tit_Img_Left(0), &tit_Img_Mid(0), &tit_Img_Right(0),
                                              &lbl_Img_Left(0), &lbl_Img_Mid(0), &lbl_Img_Right(0)})
    c->Visible = true;
  Picture1.Height = Shape(0).Top + Shape(0).Height + kCanvasMargin;
  form().Height = Picture1.Top + Picture1.Height;
  Picture1.Visible = true;
}

// Removes the rows from 1 up to Last_Row and keeps row 0. Last_Row must still describe the list on
// show, so this has to run before Get_ListCount's result replaces it. The check boxes go only when
// the argument is "1".
void tessalyausetup::Unload_Update_List(std::string_view Strstr) {
  for (int i = 1; i <= m_.Last_Row; ++i) {
    if (lbl_Title.Exists(i)) lbl_Title(i).Visible = false;
    lbl_Title.Unload(i);
    lbl_label.Unload(i);
    cmd_Setup.Unload(i);
    cmd_Cancel.Unload(i);
    Line1.Unload(i);
    Shape_CBack.Unload(i);
    Shape_TBack.Unload(i);
    Shape_IBack.Unload(i);
    if (img_File.Exists(i)) img_File(i).Picture = forms::Picture();
    img_File.Unload(i);
    if (Strstr == "1") Check1.Unload(i);
  }
}

void tessalyausetup::Row_Show_Selected(int Index, bool selected) {
  Check1(Index).Value.set_raw(selected ? 1 : 0);
  // The two buttons are opposites: a selected row offers only cancel, an unselected one only
  // setup, and each picture follows its button's state.
  cmd_Setup(Index).Enabled = !selected;
  cmd_Setup(Index).Picture = selected ? cmd_Setup_disable.Picture : cmd_Setup_enable.Picture;
  cmd_Cancel(Index).Enabled = selected;
  cmd_Cancel(Index).Picture = selected ? cmd_Cancel_enable.Picture : cmd_Cancel_disable.Picture;
}

void tessalyausetup::Row_Colour(int Index, std::string_view id, bool selected, bool urgent_red) {
  // An unselected row is grey whatever its priority, so the priority is looked up only for
  // selected rows.
  if (!selected) {
    lbl_Title(Index).ForeColor = lbl_label(Index).ForeColor = kGrey;
    return;
  }
  // Without urgent_red the lookup is skipped. Red marks the title alone; the detail line keeps the
  // normal text colour.
  const bool red = urgent_red && engine::Item_Priority_Read(m_.Engine, id) == "4";
  lbl_Title(Index).ForeColor = red ? kRed : kText;
  lbl_label(Index).ForeColor = kText;
}

void tessalyausetup::Size_Caption_Set() {
  lbl_Size.Caption = Msg("web_setup_msg15") + " " + std::to_string(Get_File_Count());
}

}  // namespace pagecontrols
