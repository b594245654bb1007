// The download and install checklists: which items are rows and in which order, what a row
// shows, where rows and headers lie from a chosen top row, the prerequisite question while
// rows are ticked, select and unselect all, and the start button.

#include "common/killapp.h"
#include "platform/events.h"
#include "platform/process.h"
#include "tray_fixture.h"
#include "traycenter/check_list_window.h"
#include "traycenter/user_Msg.h"
#include "traycenter/user_Scroll.h"

namespace {

using common::Lang_Msg_Get;
using traycenter::Check_List_Window;

// One item of the list with its catalogue entry.
struct Row {
  // Tests fill a Row positionally, so the order of these fields is a contract. {"Y_S_6", "1", "1",
  // "1"} sets priority, download and setup. A field inserted in the middle would silently shift
  // the values of the cases below.
  std::string id;
  std::string priority = "1";
  // With these defaults a row is offered in both lists. A download of "0" keeps it in the download
  // list but out of the install list. A download of "2", a setup of "1" or a priority of "0" keeps
  // it out of both.
  std::string download = "1";
  std::string setup = "0";
  std::string filesrc = "NETWORK";
  std::string fileupchk = "0";
  std::string desc = "Desc";
  std::string desc_up = "";
  std::string condition = "";
  std::string patch = "0";
};

struct Checklist : traytest::Tray {
  void SetUp() override {
    Tray::SetUp();
    // A skip raised in the base SetUp returns from that function alone, so it has to be asked for
    // here before p is used.
    if (IsSkipped()) return;
    // The same folder is where write_rows puts its two files, so the windows read the rows of the
    // running case.
    p->e.Inst_Path = traytest::kInst;
    common::Center_Ini_Write("userinfo", "opt", "5");
  }

  static std::string title_of(const std::string& id) { return "Title " + id; }

  // Writes the same rows twice, as the item list and as the catalogue, tied together by id. Call
  // it before a window is opened, because the rows are built while it opens.
  void write_rows(const std::vector<Row>& rows) {
    std::string list = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>";
    std::vector<engine::Update_Values> recs;
    for (const Row& r : rows) {
      // The values go in unescaped, so an id or flag must not hold quotes, ampersands or angle
      // brackets. downselect and setupselect start as "0", so a "1" read back later was put there
      // by the window under test. The patch value here is the same for all rows. The patch wording
      // a test expects follows up_patch in the catalogue instead.
      list += "<item id=\"" + r.id +
              "\" detect=\"x\" webselect=\"0\" downselect=\"0\" curselect=\"1\" setupselect=\"0\"" + " download=\"" +
              r.download + "\" runsetup=\"0\" setup=\"" + r.setup +
              "\" setupsrc=\"\" srvdate=\"\" patch=\"2\" fileupchk=\"" + r.fileupchk + "\" filesrc=\"" + r.filesrc +
              "\"/>";
      // Several tests lean on these constants: 2.5 is the version in the row text, 2048 gives the
      // size line, and files plus the id and .exe make the path the download test serves and
      // counts.
      recs.push_back(enginetest::Record({{"up_listid", r.id},
                                         {"up_priority", r.priority},
                                         {"up_reasontitle", title_of(r.id)},
                                         {"up_reasondesc", r.desc},
                                         {"up_reasondesc_up", r.desc_up},
                                         {"up_condition", r.condition},
                                         {"up_patch", r.patch},
                                         {"up_typever", "2.5"},
                                         {"up_filepath", "files"},
                                         {"up_filename", r.id + ".exe"},
                                         {"up_filesize", "2048"}}));
    }
    machine.write(std::string(traytest::kInst) + "up_list_1.xml", list + "</root>");
    machine.write(std::string(traytest::kInst) + "up_down.xml", enginetest::Catalogue_Xml(recs));
  }

  // Loads the window and lets its timer build and show it.
  void open(forms::Form& f) {
    Act([&] { f.Load(); });
    Run(150);
  }

  // The position in List1 is also the index of the row's check box, title and line, which is what
  // lets tests look up an id here and then use Check1(n).
  std::vector<std::string> ids(Check_List_Window& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.List1.ListCount(); ++i) out.push_back(f.List1.List(i));
    return out;
  }

  // Rows and headers that show, top to bottom: "H<g>@<bar top>" and "R<n>@<check top>".
  static std::string shown_rows(Check_List_Window& f, const traycenter::Check_List_State& s) {
    // Headers and rows are gathered separately with their tops and merged by sorting, so the
    // string shows the order on screen and not the order of the control arrays.
    std::vector<std::pair<int, std::string>> at;
    for (int g = 0; g < static_cast<int>(s.Group_First_Row.size()); ++g)
      if (f.img_Dot(g).Visible)
        at.push_back({f.img_Dot(g).Top, "H" + std::to_string(g) + "@" + std::to_string(f.img_Dot(g).Top)});
    // List_Max is the index of the last row, not a count, hence the <=. An index alone can't
    // express an empty list, so List_Filled has to be asked first.
    for (int n = 0; s.List_Filled && n <= s.List_Max; ++n)
      if (f.Check1(n).Visible)
        at.push_back({f.Check1(n).Top, "R" + std::to_string(n) + "@" + std::to_string(f.Check1(n).Top)});
    // Only the tops are compared. The sort is stable and headers were added first, so a header
    // with the same top as a row would be listed before it.
    std::stable_sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [y, t] : at) out += (out.empty() ? "" : " ") + t;
    return out;
  }

  std::string flag(const std::string& id, const char* name) { return Items()[id][name]; }
};

// Headless text: 180 twips a line. A download row from the network shows three lines (size,
// version, description): check box 375 + 45 + 540 + 240 to its line = 1200; a header adds
// 600 + 120 above its first check box; 240 lie between a line and what follows.
TEST_F(Checklist, RowsAndHeadersLieWhereTheTopRowPutsThem) {
  // A three-line row takes 1200 + 240 = 1440 from its check box to the next one. As built: R0 at
  // 720, R1 at 720 + 1440 = 2160, H1 at 3600, R2 at 3600 + 720 = 4320. With row 1 on top there is
  // no header above it, so R1 lies at 120 and H1 at 120 + 1440 = 1560. Two @@@ marks add two
  // lines, 360, which moves R1 from 2160 to 2520.
  struct Case {
    const char* what;
    std::vector<Row> rows;
    int top;  // -1: as built
    const char* shown;
  } cases[] = {
      {"one S group", {{"A_S_1"}, {"B_S_2"}}, -1, "H0@0 R0@720 R1@2160"},
      {"three groups as built",
       {{"B_W_1"}, {"A_S_2"}, {"C_D_3"}, {"A_D_4"}},
       -1,
       "H0@0 R0@720 R1@2160 H1@3600 R2@4320 H2@5760 R3@6480"},
      {"the W header on top after a scroll", {{"B_W_1"}, {"A_S_2"}, {"C_D_3"}, {"A_D_4"}}, 3, "H2@0 R3@720"},
      {"a row that starts no group",
       {{"B_W_1"}, {"A_S_2"}, {"C_D_3"}, {"A_D_4"}},
       1,
       "R1@120 H1@1560 R2@2280 H2@3720 R3@4440"},
      {"@@@ grows the row",
       {{"A_S_1", "1", "1", "0", "NETWORK", "0", "one@@@two@@@three"}, {"B_S_2"}},
       -1,
       "H0@0 R0@720 R1@2520"},
      {"a fourth type letter gets its own header",
       {{"A_D_1"}, {"A_S_2"}, {"A_W_3"}, {"A_X_4"}, {"B_X_5"}},
       3,
       "H3@0 R3@720 R4@2160"},
  };
  // The cases share one window object, so each pass has to close it. The check after the exit
  // click makes sure that the next open builds the list anew from the new files.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_rows(c.rows);
    traycenter::frmDown& f = p->Down;
    open(f);
    ASSERT_TRUE(f.Visible);
    // The scroll value is the index of the row to put on top, not a distance. Setting it is enough
    // to lay the rows out again.
    if (c.top >= 0) f.VScroll1.Value = c.top;
    EXPECT_EQ(shown_rows(f, p->lists), c.shown);
    f.Img_Exit.click();
    EXPECT_FALSE(f.Loaded());
  }
}

TEST_F(Checklist, RowsAreOfferedItemsInTypeAndIdOrderWithHeadersPerType) {
  // The file order is mixed on purpose. The rows must come out as D, S, W and then the unknown
  // type, and by id within a type, so A_D_4 precedes C_D_3 although its number is higher.
  write_rows({{"B_W_1"},
              {"A_S_2"},
              {"C_D_3"},
              {"A_D_4"},
              {"Z_S_5", "0"},            // not offered
              {"Y_S_6", "1", "1", "1"},  // installed
              {"X_S_7", "1", "0"},       // not downloaded
              {"W_S_8", "1", "2"},       // neither state
              {"A_X_9"}});               // a type the catalogue does not know
  traycenter::frmDown& down = p->Down;
  open(down);
  EXPECT_EQ(ids(down), (std::vector<std::string>{"A_D_4", "C_D_3", "A_S_2", "X_S_7", "B_W_1", "A_X_9"}));
  const traycenter::Check_List_State& s = p->lists;
  // Six rows and four groups give 5 and 3, since both fields hold the last index.
  EXPECT_EQ(s.List_Max, 5);
  EXPECT_EQ(s.List_Filled, 1);
  EXPECT_EQ(s.Group_Max, 3);
  // Rows 0 and 1 are D, 2 and 3 are S, 4 is W and 5 is the unknown type, so the groups start at 0,
  // 2, 4 and 5.
  EXPECT_EQ(s.Group_First_Row, (std::vector<int>{0, 2, 4, 5}));
  EXPECT_EQ(down.Shape_T(0).Caption.get(), Lang_Msg_Get("shape_msg_d"));
  EXPECT_EQ(down.Shape_T(1).Caption.get(), Lang_Msg_Get("shape_msg_s"));
  EXPECT_EQ(down.Shape_T(2).Caption.get(), Lang_Msg_Get("shape_msg_w"));
  // A type without a text of its own still gets a header, with an empty caption.
  EXPECT_EQ(down.Shape_T(3).Caption.get(), "");
  for (const auto& id : ids(down)) EXPECT_EQ(flag(id, "downselect"), "1") << id;
  EXPECT_EQ(flag("Y_S_6", "downselect"), "0") << "an installed item is no row of the download list";
  down.Img_Exit.click();

  // Both windows describe their rows in p->lists, so the download list is closed before the
  // install list opens. From here on p->lists speaks of the install list.
  traycenter::frmUpdate_Detail& detail = p->Update_Detail;
  open(detail);
  EXPECT_EQ(ids(detail), (std::vector<std::string>{"A_D_4", "C_D_3", "A_S_2", "B_W_1", "A_X_9"}));
  for (const auto& id : ids(detail)) EXPECT_EQ(flag(id, "setupselect"), "1") << id;
  // X_S_7 is not downloaded yet, so it is no row here and keeps the "0" that write_rows gave it.
  EXPECT_EQ(flag("X_S_7", "setupselect"), "0");
}

TEST_F(Checklist, ARowShowsItsTitleAndLinesByPrioritySourceAndList) {
  const std::string crlf = "\r\n";
  const std::string ver = " 2.5";
  // The size line belongs to download rows that come from the network. CD, disk and install rows
  // start with the version line. The source is matched without regard to case or trailing blanks,
  // as the "network " case shows.
  const std::string size = Lang_Msg_Get("web_setup_msg8") + " " + engine::Size_Text_Make(2048) + crlf;
  struct Case {
    // Priority decides the title: 4 gives a prefix and red, 2 gives a prefix in grey, 1 and 3 give
    // the bare title. The upgrade text replaces the description only when fileupchk is "1" and the
    // text is not empty. Otherwise the description stays.
    const char* what;
    Row row;
    bool download_list;
    std::string title;
    forms::Color colour;
    std::string text;
  } cases[] = {
      {"urgent",
       {"A_S_1", "4"},
       true,
       Lang_Msg_Get("captitle_msg4") + " " + title_of("A_S_1"),
       forms::RGB(255, 0, 0),
       size + Lang_Msg_Get("web_setup_msg11") + ver + crlf + "Desc"},
      {"recommended, a patch",
       {"A_S_1", "2", "1", "0", "NETWORK", "0", "Desc", "", "", "1"},
       true,
       Lang_Msg_Get("captitle_msg2") + " " + title_of("A_S_1"),
       forms::RGB(77, 77, 77),
       size + Lang_Msg_Get("web_setup_msg16") + ver + crlf + "Desc"},
      {"plain, lines from @@@",
       {"A_S_1", "3", "1", "0", "NETWORK", "0", "a@@@b"},
       true,
       title_of("A_S_1"),
       forms::RGB(77, 77, 77),
       size + Lang_Msg_Get("web_setup_msg11") + ver + crlf + "a" + crlf + "b"},
      {"from the CD",
       {"A_S_1", "1", "1", "0", "CD"},
       true,
       title_of("A_S_1"),
       forms::RGB(77, 77, 77),
       Lang_Msg_Get("info_msg2") + " :" + ver + crlf + "Desc"},
      {"from the disk",
       {"A_S_1", "1", "1", "0", "HDD"},
       true,
       title_of("A_S_1"),
       forms::RGB(77, 77, 77),
       Lang_Msg_Get("info_msg2") + " :" + ver + crlf + "Desc"},
      {"upgrade without its own text",
       {"A_S_1", "1", "1", "0", "network ", "1", "Desc", ""},
       true,
       title_of("A_S_1"),
       forms::RGB(77, 77, 77),
       size + Lang_Msg_Get("web_setup_msg11") + ver + crlf + "Desc"},
      {"upgrade with its own text",
       {"A_S_1", "1", "1", "0", "NETWORK", "1", "Desc", "Up@@@grade"},
       true,
       title_of("A_S_1"),
       forms::RGB(77, 77, 77),
       size + Lang_Msg_Get("web_setup_msg11") + ver + crlf + "Up" + crlf + "grade"},
      {"install list",
       {"A_S_1"},
       false,
       title_of("A_S_1"),
       forms::RGB(77, 77, 77),
       Lang_Msg_Get("web_setup_msg12") + ver + crlf + "Desc"},
      {"install list, a patch",
       {"A_S_1", "1", "1", "0", "NETWORK", "0", "Desc", "", "", "3"},
       false,
       title_of("A_S_1"),
       forms::RGB(77, 77, 77),
       Lang_Msg_Get("web_setup_msg17") + ver + crlf + "Desc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An urgent row first: the rows after it stay grey.
    write_rows({c.row, {"B_S_2"}});
    // The two windows are different types, so one branch is cast to the shared base to give the
    // conditional a common type.
    Check_List_Window& f = c.download_list ? static_cast<Check_List_Window&>(p->Down) : p->Update_Detail;
    open(f);
    // Row 0 is the row of the case because A_S_1 sorts before B_S_2. The checks below would read
    // the wrong row if a case used a later id.
    ASSERT_EQ(f.List1.List(0), "A_S_1");
    EXPECT_EQ(f.Check1(0).Caption, c.title);
    EXPECT_EQ(f.Check1(0).ForeColor, c.colour);
    EXPECT_EQ(f.lbl_label(0).Caption.get(), c.text);
    EXPECT_EQ(f.Check1(1).ForeColor, forms::RGB(77, 77, 77));
    EXPECT_EQ(f.Check1(1).Value.get(), 1);
    f.Img_Exit.click();
  }
}

TEST_F(Checklist, TheScrollBarShowsOnlyWhenTheListDoesNotFit) {
  // Two rows end at 3360, three at 4800, below the box's 4335.
  for (int rows : {2, 3}) {
    SCOPED_TRACE(rows);
    std::vector<Row> list;
    // All ids are of type S, so there is a single header and the height depends on the number of
    // rows alone.
    for (int i = 0; i < rows; ++i) list.push_back({"A_S_" + std::to_string(i)});
    write_rows(list);
    traycenter::frmDown& f = p->Down;
    open(f);
    // The expected answer is worked out from the laid-out line itself: 3360 + 15 = 3375 fits into
    // 4335, while 4800 + 15 = 4815 does not. The next check ties it to the row count, so a changed
    // layout can't make both sides agree by accident.
    const bool fits = f.Line1(rows - 1).Y1 + 15 <= f.Picture1.Height;
    EXPECT_EQ(fits, rows == 2);
    EXPECT_EQ(f.VScroll1.Visible.get(), !fits);
    EXPECT_EQ(f.VScroll1.Enabled.get(), !fits);
    // The range ends at the last row's index, so that the last row can be scrolled to the top. It
    // is set even when the bar is hidden.
    EXPECT_EQ(f.VScroll1.Max, rows - 1);
    EXPECT_EQ(f.VScroll1.LargeChange, 2);
    EXPECT_TRUE(f.Picture1.Visible);
    f.Img_Exit.click();
  }
}

// Ticking and unticking through the user's clicks, the question answered by the script.
TEST_F(Checklist, ThePrerequisiteWalkAsksOncePerLevel) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<std::string> untick_first;    // rows the user unticks before (questions answered no)
    std::string click;                        // the row the user then clicks
    std::vector<int> answers;                 // 1 yes, 0 no, for the questions in turn
    std::vector<std::string> questions;       // the titles each question listed
    std::map<std::string, std::string> want;  // downselect afterwards
  };
  // Builds a row from an id and its prerequisites, so the cases needn't spell out the seven fields
  // that lie between them.
  const auto r = [](std::string id, std::string cond) {
    Row x{std::move(id)};
    x.condition = std::move(cond);
    return x;
  };
  // A needs B and C, and B needs D. Ticking A from an empty list asks for B and C in one question.
  // After yes, the newly ticked B asks for D, while C needs nothing. Unticking D walks the other
  // way: B needs D, then A needs B, and C stays ticked because it depends on neither.
  const std::vector<Row> chain = {r("A_S_1", "B_S_2, C_S_3"), r("B_S_2", "D_S_4"), r("C_S_3", ""), r("D_S_4", "")};
  // In the circular pair, ticking A asks for B, and B finds A already ticked, so the walk stops
  // after one question. In the last case AB_D_1 is part of the text XAB_D_12, yet C_S_3 must not
  // count as needing it: ids are compared whole.
  const Case cases[] = {
      {"yes ticks the prerequisites, which ask for their own",
       chain,
       {"*"},
       "A_S_1",
       {1, 1},
       {title_of("B_S_2") + "\r\n" + title_of("C_S_3"), title_of("D_S_4")},
       {{"A_S_1", "1"}, {"B_S_2", "1"}, {"C_S_3", "1"}, {"D_S_4", "1"}}},
      {"no keeps the row's own tick",
       chain,
       {"*"},
       "A_S_1",
       {0},
       {title_of("B_S_2") + "\r\n" + title_of("C_S_3")},
       {{"A_S_1", "1"}, {"B_S_2", "0"}, {"C_S_3", "0"}, {"D_S_4", "0"}}},
      {"ticked prerequisites ask nothing", chain, {"A_S_1"}, "A_S_1", {}, {}, {{"A_S_1", "1"}, {"B_S_2", "1"}}},
      {"a circular pair ends",
       {r("A_S_1", "B_S_2"), r("B_S_2", "A_S_1")},
       {"*"},
       "A_S_1",
       {1},
       {title_of("B_S_2")},
       {{"A_S_1", "1"}, {"B_S_2", "1"}}},
      {"unticking offers the rows that need it",
       chain,
       {},
       "D_S_4",
       {1, 1},
       {title_of("B_S_2"), title_of("A_S_1")},
       {{"A_S_1", "0"}, {"B_S_2", "0"}, {"C_S_3", "1"}, {"D_S_4", "0"}}},
      {"a longer id that contains it is no dependent",
       {r("AB_D_1", ""), r("XAB_D_12", ""), r("C_S_3", "XAB_D_12")},
       {},
       "AB_D_1",
       {},
       {},
       {{"AB_D_1", "0"}, {"XAB_D_12", "1"}, {"C_S_3", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_rows(c.rows);
    traycenter::frmDown& f = p->Down;
    open(f);
    const auto row_of = [&](const std::string& id) {
      for (int i = 0; i < f.List1.ListCount(); ++i)
        if (f.List1.List(i) == id) return i;
      return -1;
    };
    for (const auto& id : c.untick_first) {
      // The star unticks everything through the button, which starts the case from an empty
      // selection without going through the rows one by one.
      if (id == "*") {
        f.cmdAllCancel.click();
      } else {
        // Unticking a row that others need would raise the question, and the answer no leaves
        // those other rows ticked. The handler is set before the click because the question comes
        // up during it.
        forms::dialogs().on_modal = [&](forms::Form& d) { static_cast<traycenter::frmMsgConShow&>(d).img_No.click(); };
        f.Check1(row_of(id)).toggle();
      }
    }
    std::vector<std::string> asked;
    size_t next = 0;
    // The titles are read before the click that answers the question. Once the given answers run
    // out the reply is no, so an unexpected question can't read past the vector. It shows up as an
    // extra entry in asked.
    forms::dialogs().on_modal = [&](forms::Form& d) {
      auto& q = static_cast<traycenter::frmMsgConShow&>(d);
      asked.push_back(q.Title_List.Text());
      const bool yes = next < c.answers.size() && c.answers[next++] == 1;
      (yes ? q.img_Yes : q.img_No).click();
    };
    // row_of gives -1 for an id that is no row, which must not reach Check1.
    ASSERT_GE(row_of(c.click), 0);
    // Act returns true while the program goes on and false once it has ended, so this also checks
    // that the click did not end it.
    ASSERT_TRUE(Act([&] { f.Check1(row_of(c.click)).toggle(); }));
    // The handler holds references to asked and next, which are gone after this pass, so it is
    // removed before a later window could call it.
    forms::dialogs().on_modal = nullptr;
    EXPECT_EQ(asked, c.questions);
    for (const auto& [id, v] : c.want) {
      EXPECT_EQ(flag(id, "downselect"), v) << id;
      // The stored flag and the visible check box are separate states, and the walk has to keep
      // them equal for rows it changes itself as well as for the clicked one.
      EXPECT_EQ(f.Check1(row_of(id)).Value.get(), v == "1" ? 1 : 0) << id;
    }
    f.Img_Exit.click();
  }
}

TEST_F(Checklist, TheUnselectQuestionHasItsOwnTexts) {
  write_rows({{"A_S_1", "1", "1", "0", "NETWORK", "0", "Desc", "", "B_S_2"}, {"B_S_2"}});
  traycenter::frmUpdate_Detail& f = p->Update_Detail;
  open(f);
  traycenter::frmMsgConShow& q = p->MsgConShow;
  std::string label1, label2, label3;
  // The labels are copied while the question is up, because the same window object serves both
  // questions and the second one overwrites the texts of the first.
  forms::dialogs().on_modal = [&](forms::Form&) {
    label1 = q.Label1.Caption;
    label2 = q.Label2.Caption;
    label3 = q.Label3.Caption;
    q.img_Yes.click();
  };
  // Row 1 is B_S_2, which A_S_1 needs, so unticking it offers to untick A_S_1 too. Label2 names
  // the clicked row, not the dependents.
  f.Check1(1).toggle();
  EXPECT_EQ(label1, Lang_Msg_Get("con_msg5"));
  EXPECT_EQ(label2, Lang_Msg_Get("con_msg6") + title_of("B_S_2") + Lang_Msg_Get("con_msg61"));
  EXPECT_EQ(label3, Lang_Msg_Get("con_msg7"));
  EXPECT_EQ(flag("A_S_1", "setupselect"), "0");
  EXPECT_EQ(flag("B_S_2", "setupselect"), "0");
  // Both rows are unticked by now, so ticking A_S_1 finds its prerequisite missing and asks with
  // the other set of texts. Yes brings B_S_2 back.
  f.Check1(0).toggle();
  EXPECT_EQ(label1, Lang_Msg_Get("con_msg0"));
  EXPECT_EQ(label2, Lang_Msg_Get("con_msg1") + title_of("A_S_1") + Lang_Msg_Get("con_msg11"));
  EXPECT_EQ(flag("B_S_2", "setupselect"), "1");
}

TEST_F(Checklist, SelectAllUnselectAllAndTheNothingTickedMessage) {
  // A_S_1 needs B_S_2 so that a question would be due if the two buttons treated the rows like
  // single clicks.
  write_rows({{"A_S_1", "1", "1", "0", "NETWORK", "0", "Desc", "", "B_S_2"}, {"B_S_2"}});
  for (bool download : {true, false}) {
    SCOPED_TRACE(download);
    Check_List_Window& f = download ? static_cast<Check_List_Window&>(p->Down) : p->Update_Detail;
    const char* flag_name = download ? "downselect" : "setupselect";
    open(f);
    f.cmdAllCancel.click();
    for (const char* id : {"A_S_1", "B_S_2"}) EXPECT_EQ(flag(id, flag_name), "0");
    for (int n : {0, 1}) EXPECT_EQ(f.Check1(n).Value.get(), 0);
    f.cmdStart.click();
    ASSERT_FALSE(forms::dialogs().shown().empty());
    // The list of shown boxes grows over both passes, so the newest one is taken. The count of two
    // at the end is one message for each window.
    const auto& box = forms::dialogs().shown().back().request;
    const char* keys[2] = {download ? "check_all3" : "check_all5", download ? "check_all4" : "check_all6"};
    EXPECT_EQ(box.prompt, Lang_Msg_Get(keys[0]) + "\r\n\r\n" + Lang_Msg_Get(keys[1]));
    EXPECT_EQ(box.icon(), forms::vbInformation);
    EXPECT_EQ(box.title, f.Caption.get());
    EXPECT_TRUE(f.Visible) << "the window stays open";
    f.cmdAllSelect.click();
    for (const char* id : {"A_S_1", "B_S_2"}) EXPECT_EQ(flag(id, flag_name), "1");
    for (int n : {0, 1}) EXPECT_EQ(f.Check1(n).Value.get(), 1);
    f.Img_Exit.click();
  }
  EXPECT_EQ(forms::dialogs().shown().size(), 2u) << "no prerequisite question on select all";
}

// An empty download list never shows: the download run starts at once and, with nothing
// selected, ends as downloaded. An empty install list shows and its start button starts
// nothing.
TEST_F(Checklist, AnEmptyDownloadListStartsTheDownloadAtOnce) {
  // An earlier opening, scrolled, leaves nothing behind.
  write_rows({{"A_S_1"}, {"B_S_2"}});
  open(p->Update_Detail);
  p->Update_Detail.VScroll1.Value = 1;
  p->Update_Detail.Img_Exit.click();

  // The item counts as installed, so neither list has a row for it.
  write_rows({{"A_S_1", "1", "1", "1"}});
  // A known other value is stored first, so that "downloaded" at the end must come from the run.
  common::Center_Ini_Write("userinfo", "current", "start");
  bool shown = false;
  Act([&] { p->Down.Load(); });
  // The condition keeps a sighting once made and stops the wait at once. A window that appeared
  // briefly and closed again would therefore still be noticed, which a single look at the end
  // would miss.
  forms::run_until([&] { return shown = shown || p->Down.Visible; }, 150);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(p->Down.Loaded());
  EXPECT_EQ(p->lists.List_Filled, 0);
  EXPECT_EQ(Ini("current"), "downloaded");

  open(p->Update_Detail);
  EXPECT_TRUE(p->Update_Detail.Visible);
  // The first element of each control array still exists in an empty list and has to be hidden. A
  // second check box would be left over from the two-row opening above.
  EXPECT_FALSE(p->Update_Detail.Check1(0).Visible);
  EXPECT_FALSE(p->Update_Detail.Line1(0).Visible);
  EXPECT_FALSE(p->Update_Detail.img_Dot(0).Visible);
  EXPECT_FALSE(p->Update_Detail.Check1.Exists(1));
  p->Update_Detail.cmdStart.click();
  EXPECT_TRUE(p->Update_Detail.Visible);
  EXPECT_TRUE(ncutest::events_of("window_load").empty());
}

TEST_F(Checklist, TheDownloadStartFetchesTheTickedRows) {
  // Both rows have download "0", so the "1" found on A_S_1 afterwards is the result of the fetch.
  write_rows({{"A_S_1", "1", "0"}, {"B_S_2", "1", "0"}});
  server.put("/drvdata/files/A_S_1.exe", traytest::Bytes(2048, 3));
  // The unticked file is on the server as well, so a count of zero means that it was never
  // requested, not that it could not be found.
  server.put("/drvdata/files/B_S_2.exe", traytest::Bytes(2048, 4));
  common::Server_Names_Load(p->server);
  p->st.Dbl_Click_Target = "down";
  traycenter::frmDown& f = p->Down;
  open(f);
  ASSERT_TRUE(p->Trans.Visible);
  // Rows start ticked, so this click unticks B_S_2. Neither row has a condition, so no question
  // interrupts the start.
  f.Check1(1).toggle();
  Act([&] { f.cmdStart.click(); });
  EXPECT_FALSE(f.Loaded());
  EXPECT_FALSE(p->Trans.Loaded());
  EXPECT_EQ(p->st.Dbl_Click_Target, "");
  // At least one request is asked for, because a fetch may take more than one. For the unticked
  // file the count has to be exactly zero.
  EXPECT_GE(Count("/drvdata/files/A_S_1.exe"), 1u);
  EXPECT_EQ(Count("/drvdata/files/B_S_2.exe"), 0u);
  EXPECT_EQ(flag("A_S_1", "download"), "1");
  EXPECT_EQ(flag("B_S_2", "downselect"), "0");
  EXPECT_EQ(Ini("current"), "downloaded");
}

// The index in the event log of the first event of a kind (and field value); -1 when none.
int event_at(std::string_view kind, std::string_view field = "", std::string_view value = "") {
  // The first match wins, so a later event of the same kind stays hidden behind an earlier one.
  // That suits the first install below, but the second has to search for the last match instead.
  const auto all = plat::read_events();
  for (size_t i = 0; i < all.size(); ++i)
    if (plat::event_field(all[i], "kind") == kind && (field.empty() || plat::event_field(all[i], field) == value))
      return static_cast<int>(i);
  return -1;
}

TEST_F(Checklist, TheStartWindowLeadsToTheChecklistOrToTheInstall) {
  write_rows({{"A_S_1"}, {"B_S_2"}});
  traycenter::frmUpdate_Start& f = p->Update_Start;
  p->st.Dbl_Click_Target = "inst";
  traycenter::Start_Label_Set(f);
  open(f);
  ASSERT_TRUE(f.Visible);
  EXPECT_EQ(f.Caption.get(), Lang_Msg_Get("title_msg1"));
  EXPECT_EQ(f.Label1.Caption.get(), Lang_Msg_Get("update_start_msg1"));
  EXPECT_TRUE(p->Trans.Visible);
  EXPECT_EQ(p->Trans.Left, f.Left - 90);
  EXPECT_EQ(p->Trans.Top, f.Top - 120);

  // The close spot leaves the offer to the icon's double click.
  f.Img_Exit.click();
  EXPECT_FALSE(f.Loaded());
  EXPECT_FALSE(p->Trans.Loaded());
  EXPECT_EQ(p->st.Dbl_Click_Target, "inst");

  // Details: the install checklist with its explanation.
  open(f);
  f.cmd_detail.click();
  EXPECT_FALSE(f.Loaded());
  traycenter::frmUpdate_Detail& detail = p->Update_Detail;
  EXPECT_TRUE(detail.Loaded());
  // The explanation is there as soon as the click returns, while the rows need the window's timer,
  // which is why the list is looked at only after the run.
  EXPECT_EQ(detail.Label2.Caption.get(), Lang_Msg_Get("update_detail_msg3"));
  Run(150);
  EXPECT_TRUE(detail.Visible);
  EXPECT_EQ(ids(detail), (std::vector<std::string>{"A_S_1", "B_S_2"}));
  EXPECT_EQ(p->Trans.Top, detail.Top - 105);

  // The install checklist's start ends the main program, then opens the install window.
  const std::string tessaly = std::string(traytest::kProg) + "\\Tessaly.exe";
  ncutest::install_program(machine, "traywatch", tessaly);
  // An ASSERT inside a lambda leaves the lambda only, so a failed start is reported but the test
  // goes on. Seeing the process run here gives meaning to the later checks that it is gone.
  const auto start_tessaly = [&] {
    plat::Process main_program = plat::start_process("\"" + tessaly + "\"", plat::kShowHide);
    ASSERT_TRUE(main_program.valid());
    ASSERT_TRUE(common::Process_Run_Check("Tessaly.exe"));
  };
  start_tessaly();
  detail.cmdStart.click();
  EXPECT_FALSE(detail.Loaded());
  EXPECT_FALSE(common::Process_Run_Check("Tessaly.exe"));
  EXPECT_EQ(p->st.Dbl_Click_Target, "");
  // Both are positions in one event log, so comparing them proves the order. The missing-event
  // value -1 is ruled out for the kill first, and the install has to lie above it.
  const int killed = event_at("process_terminate");
  const int install = event_at("window_load", "form", "frmUpdating");
  ASSERT_GE(killed, 0);
  EXPECT_GT(install, killed);
  EXPECT_TRUE(p->Updating.Loaded());
  EXPECT_EQ(p->Updating.lbl_label.Caption.get(), Lang_Msg_Get("web_down_ins_msg2"));
  p->Updating.Unload();  // its run is the install window's own
  // The program serves one install run and ends after it; the next one is another start's.
  p->st.Install_Run_Claimed = false;

  // Install on the start window: the same, without the checklist.
  start_tessaly();
  // The first install cleared the target, so it is set again to show that this path clears it too.
  p->st.Dbl_Click_Target = "inst";
  open(f);
  // The log still holds the events of the first install, so this part counts from here: one more
  // kill and one more window load.
  const size_t loads = ncutest::events_of("window_load").size();
  const size_t kills = ncutest::events_of("process_terminate").size();
  f.cmdinstall.click();
  EXPECT_FALSE(f.Loaded());
  EXPECT_FALSE(p->Trans.Loaded());
  EXPECT_EQ(p->st.Dbl_Click_Target, "");
  EXPECT_FALSE(common::Process_Run_Check("Tessaly.exe"));
  EXPECT_EQ(ncutest::events_of("process_terminate").size(), kills + 1);
  EXPECT_EQ(ncutest::events_of("window_load").size(), loads + 1);
  EXPECT_TRUE(p->Updating.Loaded());
  const auto all = plat::read_events();
  // Scanning to the end leaves the last index of each kind, which belongs to this second install.
  int last_kill = -1, last_load = -1;
  for (size_t i = 0; i < all.size(); ++i) {
    if (plat::event_field(all[i], "kind") == "process_terminate") last_kill = static_cast<int>(i);
    if (plat::event_field(all[i], "kind") == "window_load") last_load = static_cast<int>(i);
  }
  EXPECT_GT(last_load, last_kill);
}

TEST_F(Checklist, TheEndNoticesLoadedDirectly) {
  // frmUpdate_End: shown on its backdrop; OK ends the program with a fresh cycle.
  traycenter::frmUpdate_End& end = p->Update_End;
  open(end);
  ASSERT_TRUE(end.Visible);
  EXPECT_TRUE(end.lbl_label_1.Visible);
  EXPECT_EQ(end.Caption.get(), Lang_Msg_Get("title_msg1"));
  EXPECT_TRUE(p->Trans.Visible);
  EXPECT_EQ(p->Trans.Top, end.Top - 105);
  p->Main_Form.Load();
  // The start timer is stopped so that it can't act on the settings or the icon while the test
  // runs.
  p->Main_Form.Timer_FStart.Enabled = false;
  p->Icon_Add();
  // Both settings and the icon are put in place first, so that finding them gone shows that OK
  // removed them.
  common::Center_Ini_Write("userinfo", "current", "installed");
  common::Center_Ini_Write("userinfo", "batchsetup", "7");
  // False from Act means that the program ended during the click.
  EXPECT_FALSE(Act([&] { end.img_OK.click(); }));
  EXPECT_EQ(Ini("current"), "");
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_FALSE(p->icon.Tray_Icon_Shown);
}

TEST_F(Checklist, TheEndNoticeWithoutBackdropLetsTheCycleGoOn) {
  struct Case {
    bool urgent_done;
    const char* later;
    bool icon_after;
    bool timer1, timer_later;
  } cases[] = {
      {true, "", true, true, false},
      {false, "", false, true, false},
      {false, "1,26/12/17 08:00", false, false, true},
  };
  // OK restarts a timer of the main window, so that window has to be loaded. Its start timer is
  // kept out of the way.
  p->Main_Form.Load();
  p->Main_Form.Timer_FStart.Enabled = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.later);
    // Two of the cases take the icon away, so it is added anew for each. Both timers are switched
    // off for the same reason: the one found running afterwards was started by OK.
    p->Icon_Add();
    p->Main_Form.Timer1.Enabled = false;
    p->Main_Form.Timer_Later.Enabled = false;
    // With the urgent run done the icon stays, otherwise it goes. A stored later entry starts
    // Timer_Later, and an empty one starts Timer1.
    p->st.Urgent_Run_Done = c.urgent_done;
    p->st.Urgent_Run_Active = true;
    common::Center_Ini_Write("userinfo", "pri", "1");
    common::Center_Ini_Write("userinfo", "batchsetup", "7");
    common::Center_Ini_Write("userinfo", "later", c.later);
    traycenter::frm_End& f = p->End_Form;
    Act([&] { f.Show(); });
    EXPECT_FALSE(f.lbl_label_1.Visible);
    // Showing the window does not yet show its text. That takes the window's own timer, which this
    // step lets run.
    forms::advance(100);
    EXPECT_TRUE(f.lbl_label_1.Visible);
    EXPECT_FALSE(p->Trans.Visible) << "no backdrop";
    ASSERT_TRUE(Act([&] { f.img_OK.click(); }));
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(Ini("pri"), "");
    EXPECT_EQ(Ini("batchsetup"), "");
    EXPECT_FALSE(p->st.Urgent_Run_Active);
    EXPECT_EQ(p->icon.Tray_Icon_Shown, c.icon_after);
    EXPECT_EQ(p->Main_Form.Timer1.Enabled.get(), c.timer1);
    EXPECT_EQ(p->Main_Form.Timer_Later.Enabled.get(), c.timer_later);
    // Only the start of the tip is compared, since more text may follow the title. The tip stays
    // readable even in the cases where the icon is gone.
    EXPECT_EQ(p->icon.Tray_Icon_Data.szTip.substr(0, Lang_Msg_Get("title_msg1").size()), Lang_Msg_Get("title_msg1"));
  }
}

}  // namespace

namespace {

// Alt+F4 in each of the windows asks; No leaves everything, Yes ends the program with a
// fresh cycle for the next start.
TEST_F(Checklist, AltF4InTheListStartAndEndWindowsAsksBeforeItEnds) {
  // One row is needed because an empty download list would start its download at once instead of
  // showing a window to press the keys in.
  write_rows({{"A_S_1"}});
  const std::vector<std::pair<const char*, forms::Form*>> windows = {{"frmDown", &p->Down},
                                                                     {"frmUpdate_Detail", &p->Update_Detail},
                                                                     {"frmUpdate_Start", &p->Update_Start},
                                                                     {"frmUpdate_End", &p->Update_End},
                                                                     {"frm_End", &p->End_Form}};
  for (const auto& [name, f] : windows) {
    SCOPED_TRACE(name);
    // Yes clears these settings and ends the program, so each window starts with them and the
    // ended mark set afresh.
    common::Center_Ini_Write("userinfo", "current", "downloaded");
    common::Center_Ini_Write("userinfo", "batchsetup", "7");
    ended = false;
    Act([&] { f->Show(); });
    Run(150);
    forms::dialogs().answer(forms::vbNo);
    // No comes first because Yes ends the program. The same keys are then pressed again on the
    // window that is still loaded.
    ASSERT_TRUE(Act([&] { f->key_up(forms::vbKeyF4, forms::vbAltMask); }));
    EXPECT_TRUE(f->Loaded());
    EXPECT_EQ(Ini("current"), "downloaded");
    const auto& box = forms::dialogs().shown().back().request;
    EXPECT_EQ(box.prompt, Lang_Msg_Get("title_msg1") + " " + Lang_Msg_Get("altmsg3"));
    forms::dialogs().answer(forms::vbYes);
    EXPECT_FALSE(Act([&] { f->key_up(forms::vbKeyF4, forms::vbAltMask); }));
    EXPECT_EQ(Ini("current"), "");
    EXPECT_EQ(Ini("batchsetup"), "");
    // The window and the backdrop are unloaded by hand, so that the next window does not open on
    // top of what this one left.
    f->Unload();
    p->Trans.Unload();
  }
}

}  // namespace
