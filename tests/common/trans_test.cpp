// Skinned windows: the corner region as a function of the pixels, the layered attributes,
// and the backdrop form's look, placement, drag and Alt+F4 rules.

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/App_Path.h"
#include "common/frmTrans.h"
#include "common/get_userinfo.h"
#include "common/trans.h"
#include "forms/forms.h"
#include "forms/testing.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using common::corner_pixels_cut;
using common::Trans_Key_Color;
using forms::Color;
using forms::RGB;

// K is the colour that gets cut and W stands for ordinary picture content. They must differ, or
// the checks for pixels that stay could not hold.
constexpr Color K = Trans_Key_Color;
constexpr Color W = RGB(255, 255, 255);

// A picture of w x h pixels of colour W with key-colour pixels at the given places.
std::vector<Color> pixels_with(int w, int h, const std::vector<std::pair<int, int>>& keys) {
  // Pixels are stored row by row, so (x, y) is element y * w + x: in a 20 x 16 picture (19, 15) is
  // element 319, the last. The places must lie inside the picture because the index is not
  // checked. The cast comes first so that the product is computed in size_t and not in int.
  std::vector<Color> px(static_cast<size_t>(w) * h, W);
  for (auto [x, y] : keys) px[static_cast<size_t>(y) * w + x] = K;
  return px;
}

TEST(CornerRegion, CutsOnlyKeyPixelsOfTheFourCornerSquares) {
  const int w = 20, h = 16;
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> keys;
    std::vector<std::pair<int, int>> removed;
  };
  // With w = 20 and h = 16 the squares cover x 0-6 and 14-19, and y 0-6 and 10-15. So (6, 6) and
  // (14, 10) are the innermost pixels still cut, while (7, 0), (13, 0), (0, 7) and (19, 9) miss by
  // one. The expected order is left before right and, within a side, top before bottom, whatever
  // order the key pixels are given in.
  const std::vector<Case> cases = {
      {"no key pixels: the full rectangle", {}, {}},
      {"each corner's outermost pixel, in corner order",
       {{19, 15}, {0, 0}, {19, 0}, {0, 15}},
       {{0, 0}, {0, 15}, {19, 0}, {19, 15}}},
      {"the squares reach 6 in and width-6 / height-6",
       {{6, 6}, {14, 10}, {6, 10}, {14, 6}},
       {{6, 6}, {6, 10}, {14, 6}, {14, 10}}},
      {"just outside the squares stays", {{7, 0}, {0, 7}, {13, 0}, {19, 9}, {10, 8}}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Color> px = pixels_with(w, h, c.keys);
    // Answers like GDI's GetPixel: a place outside the picture gives CLR_INVALID, which is not the
    // key colour, so it cannot end up in the cut list.
    auto pixel = [&](int x, int y) -> Color {
      if (x < 0 || y < 0 || x >= w || y >= h) return forms::CLR_INVALID;
      return px[static_cast<size_t>(y) * w + x];
    };
    // The lists are compared as vectors, so a changed scan order or a pixel reported twice fails
    // here just as a wrong pixel does.
    EXPECT_EQ(corner_pixels_cut(pixel, K, w, h), c.removed) << c.what;
  }
}

TEST(CornerRegion, PositionsOnTheFarEdgeAreNeverTested) {
  std::vector<std::pair<int, int>> asked;
  // Returning the key colour everywhere makes every place asked about a candidate for cutting, and
  // the log shows which places were asked for.
  auto pixel = [&](int x, int y) {
    asked.emplace_back(x, y);
    return K;
  };
  // At 10 x 8 the squares overlap: the left ones cover x 0-6 and the right ones start at 10 - 6 =
  // 4, the top ones cover y 0-6 and the bottom ones start at 8 - 6 = 2.
  const auto removed = corner_pixels_cut(pixel, K, 10, 8);
  for (auto [x, y] : asked) {
    EXPECT_LT(x, 10);
    EXPECT_LT(y, 8);
  }
  // Every pixel of a 10 x 8 window lies in some square, some in several.
  std::set<std::pair<int, int>> unique(removed.begin(), removed.end());
  // The set folds repeats from the overlaps, so this counts distinct pixels: 10 * 8 = 80.
  EXPECT_EQ(unique.size(), 80u);
}

TEST(CornerRegion, SetsTheFormRegionFromItsDrawingSurface) {
  forms::VirtualSession s;
  forms::Form f("msgShow");
  f.BorderStyle = forms::vbBSNone;
  // Form sizes are in twips while the region and the picture are in pixels, hence the factor. The
  // window is 30 pixels wide but the picture only 25, which leaves columns 25-29 to the back
  // colour.
  f.Width = 30 * forms::TwipsPerPixel;
  f.Height = 20 * forms::TwipsPerPixel;
  f.BackColor = K;  // beyond the 25 x 20 picture the back colour shows
  f.Picture = forms::Picture::from_pixels(25, 20, pixels_with(25, 20, {{0, 0}, {1, 0}, {0, 19}, {12, 12}}));
  common::Corner_Region_Set(f, K, 30, 20);
  // Stops the test if no region was set, since the next line dereferences it.
  ASSERT_TRUE(f.WindowRegion);
  const forms::Region& r = *f.WindowRegion;
  EXPECT_EQ(r.width, 30);
  EXPECT_EQ(r.height, 20);
  EXPECT_FALSE(r.contains(0, 0));
  EXPECT_FALSE(r.contains(1, 0));
  EXPECT_FALSE(r.contains(0, 19));
  EXPECT_TRUE(r.contains(12, 12)) << "not in a corner";
  EXPECT_FALSE(r.contains(29, 0)) << "the back colour counts too";
  // Column 24 is the last one of the picture and is white. It is also the first column of the
  // right squares (30 - 6), so the cut there begins one column later.
  EXPECT_TRUE(r.contains(24, 7));
  // Three picture pixels, and columns 25-29 of the right squares: rows 0-6 and 14-19.
  EXPECT_EQ(r.removed.size(), 3u + 5 * 7 + 5 * 6);
}

TEST(Layered, AlphaNeedsTheLayeredStyle) {
  ncutest::TempMachine m;
  forms::VirtualSession s;
  forms::Form f("frmDown");
  f.Load();
  // Without the layered style the call has no effect and the form stays opaque at 255. The style
  // has to be set first, and the alpha set again after it.
  common::Layered_Alpha_Set(f.hWnd(), 180);
  EXPECT_EQ(f.Alpha, 255);
  common::Layered_Style_Set(f.hWnd());
  common::Layered_Alpha_Set(f.hWnd(), 180);
  EXPECT_TRUE(f.Layered);
  EXPECT_EQ(f.Alpha, 180);
  common::Layered_Style_Set(12345);  // no such window: nothing happens
}

constexpr const char* kProg = "C:\\Program Files\\Norvik\\update";
// Ends with a backslash, unlike kProg: paths are built by plain joining, so a name goes straight
// after kInst but needs its own backslash after kProg.
constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\inst\\";

// The quit prompts are put together from these texts. The long one is title, blank, altmsg1, an
// empty line, altmsg2; the short one is title, blank, altmsg3. Changing a text here means changing
// the prompts expected in the Alt+F4 test.
constexpr const char* kMsgLang = R"(<?xml version="1.0" encoding="utf-8"?>
<root><english><title_msg1>Update Center</title_msg1><altmsg1>stops the download.</altmsg1>
<altmsg2>Quit now?</altmsg2><altmsg3>Quit the update?</altmsg3></english>
<korean><title_msg1>업데이트 센터</title_msg1><altmsg3>종료할까요?</altmsg3></korean></root>)";

// A tray program in miniature: the state the backdrop shares, the main form and dialogs.
struct TrayProgram {
  // Tests change these members after the backdrop has been built and it acts on the new values, so
  // they must live as long as it does. Declaring backdrop last gives that: it is constructed after
  // everything it is handed and destroyed before it. For the same reason frmMain stands before
  // picTemp, which takes its address.
  std::string Trans_Owner_Name;
  bool Dialog_Drag_Flag = false;
  std::string Pri_Phase;
  std::string Lang_Name = "English";
  std::string Inst_Path = kInst;
  common::Tray_Icon_State tray;
  forms::Form frmMain{"frmMain"};
  forms::PictureBox picTemp{&frmMain, "picTemp"};
  common::frmTrans backdrop{common::Trans_Env{Trans_Owner_Name, Dialog_Drag_Flag, Lang_Name, Inst_Path,
                                              common::Tray_Trans_Looks(),
                                              common::Trans_Quit_Env{Pri_Phase, tray, frmMain}}};
};

// Installs the message table and the ten backdrop pictures, five for each language, on the
// temporary machine and points the program folder at them. The folder setting outlives the object
// unless it is reset, so the destructor does that to keep one test from leaking into the next.
struct Skins {
  explicit Skins(const ncutest::TempMachine& m) {
    m.write(std::string(kProg) + "\\msg_lang.xml", kMsgLang);
    common::App_Path_Set(kProg);
    // Key-colour corners on every backdrop picture.
    for (const char* lang : {"eng", "kor"}) {
      for (const char* name : {"tp_back_1.bmp", "tp_DONE_back.bmp", "tp1_back.bmp", "tp2_back.bmp", "pd_back.bmp"}) {
        // An 8 x 8 picture with one key pixel at the top left is enough: the look test expects (0,
        // 0) to be cut and (1, 1) to stay.
        m.write(std::string(kInst) + "html\\img\\" + lang + "\\" + name,
                forms::encode_bmp(8, 8, pixels_with(8, 8, {{0, 0}})));
      }
    }
  }
  ~Skins() { common::App_Path_Set(""); }
};

TEST(Backdrop, TakesItsLookFromTheOwnerName) {
  struct Case {
    const char* owner;
    const char* lang;
    int alpha;
    const char* picture;
    int width, height, region_w, region_h;
    bool topmost;
  };
  // Owner names match without regard to case, as FRMDOWN and FrmUpdateEnd show. Form sizes are
  // twips and region sizes pixels at 15 twips each: 5025 / 15 = 335 and 2190 / 15 = 146. A new
  // size has to be changed in both pairs of columns. The language picks the picture folder, eng or
  // kor.
  const std::vector<Case> cases = {
      {"fmmsgshow", "English", 70, "eng\\tp_back_1.bmp", 5025, 2190, 335, 146, true},
      {"FrmUpdateEnd", "Korean", 180, "kor\\tp_DONE_back.bmp", 5745, 3210, 383, 214, false},
      {"frmend", "English", 180, "eng\\tp_DONE_back.bmp", 5745, 3210, 383, 214, false},
      {"frmupdatestart", "English", 180, "eng\\tp1_back.bmp", 5775, 3210, 385, 214, false},
      {"FRMDOWN", "English", 180, "eng\\tp2_back.bmp", 7260, 7245, 484, 483, false},
      {"frmupdate_detail", "English", 180, "eng\\tp2_back.bmp", 7260, 7245, 484, 483, false},
      {"frmpri", "English", 180, "eng\\tp2_back.bmp", 7260, 7245, 484, 483, false},
      {"frmdowntmp", "Korean", 180, "kor\\pd_back.bmp", 7260, 5025, 484, 335, false},
      {"frmupdating", "English", 180, "eng\\pd_back.bmp", 7260, 5025, 484, 335, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    // Everything is rebuilt for each owner, so a look set for one case cannot satisfy the checks
    // of the next. The owner name and language must be set before Load, which reads them.
    ncutest::TempMachine m;
    Skins skins(m);
    forms::VirtualSession s;
    TrayProgram p;
    p.Trans_Owner_Name = c.owner;
    p.Lang_Name = c.lang;
    p.backdrop.Load();
    EXPECT_TRUE(p.backdrop.Layered);
    EXPECT_EQ(p.backdrop.Alpha, c.alpha);
    EXPECT_EQ(p.backdrop.Picture.Path(), std::string(kInst) + "html\\img\\" + c.picture);
    EXPECT_EQ(p.backdrop.Width, c.width);
    EXPECT_EQ(p.backdrop.Height, c.height);
    EXPECT_EQ(p.backdrop.TopMost, c.topmost);
    ASSERT_TRUE(p.backdrop.WindowRegion);
    EXPECT_EQ(p.backdrop.WindowRegion->width, c.region_w);
    EXPECT_EQ(p.backdrop.WindowRegion->height, c.region_h);
    EXPECT_FALSE(p.backdrop.WindowRegion->contains(0, 0)) << "the picture's key-colour corner is cut";
    EXPECT_TRUE(p.backdrop.WindowRegion->contains(1, 1));
    EXPECT_FALSE(p.backdrop.Visible) << "hidden until its dialog shows it";
    EXPECT_FALSE(p.backdrop.ShowInTaskbar);
    EXPECT_TRUE(p.backdrop.KeyPreview);
    // Timer1 runs once.
    EXPECT_TRUE(p.backdrop.Timer1.Enabled);
    forms::advance(10);
    EXPECT_FALSE(p.backdrop.Timer1.Enabled);
  }
}

TEST(Backdrop, AnOwnerNotInTheTableKeepsTheDesign) {
  ncutest::TempMachine m;
  Skins skins(m);
  forms::VirtualSession s;
  TrayProgram p;
  p.Trans_Owner_Name = "frmOption";
  // The design size is taken before Load so that the checks below can tell that Load left it
  // alone.
  const int w = p.backdrop.Width, h = p.backdrop.Height;
  p.backdrop.Left = 111;
  p.backdrop.Top = 222;
  p.backdrop.Load();
  EXPECT_FALSE(p.backdrop.Layered);
  EXPECT_FALSE(p.backdrop.Picture.valid());
  EXPECT_EQ(p.backdrop.Width, w);
  EXPECT_EQ(p.backdrop.Height, h);
  EXPECT_FALSE(p.backdrop.WindowRegion);
  // Timer2 is what brings a hidden backdrop back. For an owner outside the table its tick still
  // shows the form but skips the placement, so 111 and 222 survive.
  p.backdrop.Timer2.Enabled = true;
  forms::advance(10);
  EXPECT_TRUE(p.backdrop.Visible);
  EXPECT_EQ(p.backdrop.Left, 111) << "not moved";
  EXPECT_EQ(p.backdrop.Top, 222);
}

TEST(Backdrop, SitsNinetyLeftAndAHundredAndFiveAboveItsDialog) {
  ncutest::TempMachine m;
  Skins skins(m);
  forms::VirtualSession s;
  TrayProgram p;
  forms::Form msgShow("msgShow");
  // The backdrop's margins are even: 4845 + 2 * 90 = 5025 wide and 1980 + 2 * 105 = 2190 high, so
  // the dialog sits in the middle of it.
  msgShow.Width = 4845;
  msgShow.Height = 1980;
  msgShow.Left = 10000;
  msgShow.Top = 9000;
  p.Trans_Owner_Name = "fmmsgshow";
  p.backdrop.Load();
  msgShow.Show(forms::vbModeless, &p.backdrop);
  p.backdrop.Backdrop_Place();
  p.backdrop.Show();
  EXPECT_EQ(p.backdrop.Width, 5025);
  EXPECT_EQ(p.backdrop.Height, 2190);
  EXPECT_EQ(p.backdrop.Left, 10000 - 90);
  EXPECT_EQ(p.backdrop.Top, 9000 - 105);

  // The start window sits 120 below the backdrop's top.
  forms::Form start("frmUpdate_Start");
  start.Move(3000, 4000, 5595, 3000);
  // Loading is enough for the placement to find the dialog; it need not be shown. The owner name
  // frmupdatestart stands for the form frmUpdate_Start, so the two are not simply the same word in
  // another case.
  start.Load();
  p.Trans_Owner_Name = "frmupdatestart";
  // The owner name is read again at this call, without a new Load: 3000 - 90 = 2910 and 4000 - 120
  // = 3880.
  p.backdrop.Backdrop_Place();
  EXPECT_EQ(p.backdrop.Left, 2910);
  EXPECT_EQ(p.backdrop.Top, 3880);
}

// A skinned dialog that drags itself by its caption, as the tray program's dialogs do.
struct DraggedDialog : forms::Form {
  // Keeps a reference, so the TrayProgram must outlive the dialog; the test declares it first.
  DraggedDialog(TrayProgram& p) : Form("frmDown"), prog(p) {}
  TrayProgram& prog;

 protected:
  // The order matters. The flag is raised before Timer2 starts, so ticks during the drag find it
  // set and leave the backdrop hidden. Caption_Drag returns when the drag is over, and only then
  // is the flag cleared, so the next tick can place and show the backdrop. A flag left set would
  // keep it hidden.
  void Form_MouseDown(int, int, float, float) override {
    prog.backdrop.Hide();
    prog.Dialog_Drag_Flag = true;
    prog.backdrop.Timer2.Enabled = true;
    Caption_Drag();
    prog.Dialog_Drag_Flag = false;
  }
};

TEST(Backdrop, StaysHiddenWhileTheDialogIsDraggedAndFollowsItAfter) {
  ncutest::TempMachine m;
  Skins skins(m);
  forms::VirtualSession s;
  TrayProgram p;
  DraggedDialog dlg(p);
  dlg.Move(2000, 2000, 7080, 7020);
  p.Trans_Owner_Name = "frmdown";
  p.backdrop.Load();
  dlg.Show(forms::vbModeless, &p.backdrop);
  p.backdrop.Backdrop_Place();
  p.backdrop.Show();
  int hidden_steps = 0;
  // Plays the drag as 30 steps of 10 ms, enough for Timer2 to fall due at each step. The last step
  // leaves the dialog at 2000 + 3000 = 5000 and 2000 + 1500 = 3500, which the placement checks
  // below start from.
  forms::dialogs().on_drag = [&](forms::Form& f) {
    for (int i = 1; i <= 30; ++i) {
      f.Move(2000 + 100 * i, 2000 + 50 * i);
      forms::advance(10);
      hidden_steps += p.backdrop.Visible ? 0 : 1;
    }
  };
  dlg.mouse_down();
  EXPECT_EQ(hidden_steps, 30) << "hidden during the whole drag";
  EXPECT_FALSE(p.backdrop.Visible);
  // The drag ended: 10 ms later the backdrop is back, at the new place.
  const int64_t released = s.now();
  // No virtual time passes between the release and this wait, so the difference measured next is
  // exactly the one timer tick. That tick also switches Timer2 off.
  ASSERT_TRUE(forms::run_until([&] { return p.backdrop.Visible.get(); }, 1000));
  EXPECT_EQ(s.now() - released, 10);
  EXPECT_EQ(p.backdrop.Left, 5000 - 90);
  EXPECT_EQ(p.backdrop.Top, 3500 - 105);
  EXPECT_FALSE(p.backdrop.Timer2.Enabled);
}

TEST(Backdrop, AltF4AsksByOwnerAndOnYesEndsTheProgram) {
  struct Case {
    const char* owner;
    const char* phase;
    const char* prompt;  // "" when no box comes
    bool unloads_dialog;
  };
  const std::string title = "Update Center";
  // For frmpri the phase decides: while downloading it asks the long question, during setup Alt+F4
  // is ignored. The last two owners end the program without unloading their own dialog, which the
  // final check tells apart.
  const std::vector<Case> cases = {
      {"frmdowntmp", "", "Update Center stops the download.\r\n\r\nQuit now?", true},
      {"frmpri", "down", "Update Center stops the download.\r\n\r\nQuit now?", true},
      {"frmpri", "setup", "", false},
      {"frmDown", "", "Update Center Quit the update?", true},
      {"fmmsgshow", "", "Update Center Quit the update?", false},
      {"frmupdating", "", "Update Center Quit the update?", false},
  };
  // Maps the owner name to the name of the form it stands for. A case added above needs an entry
  // here, or at() throws.
  const std::map<std::string, std::string> dialog_of = {{"frmdowntmp", "frmDownTmp"},
                                                        {"frmpri", "frmPri"},
                                                        {"frmDown", "frmDown"},
                                                        {"fmmsgshow", "msgShow"},
                                                        {"frmupdating", "frmUpdating"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.owner) + " " + c.phase);
    ncutest::TempMachine m;
    Skins skins(m);
    ncutest::ProcessReaper reaper;
    forms::VirtualSession s;
    TrayProgram p;
    forms::Form dlg(dialog_of.at(c.owner));
    p.Trans_Owner_Name = c.owner;
    p.Pri_Phase = c.phase;
    // Both values are filled in beforehand so that their being empty after a Yes shows that
    // quitting cleared them.
    common::Center_Ini_Write("userinfo", "current", "downloading");
    common::Center_Ini_Write("userinfo", "batchsetup", "7");
    p.frmMain.Load();
    common::Tray_Icon_Add(p.tray, p.frmMain);
    p.backdrop.Load();
    dlg.Show();
    p.backdrop.Show();

    // Other keys do nothing.
    p.backdrop.key_up(forms::vbKeyF4, 0);
    p.backdrop.key_up(115 + 1, forms::vbAltMask);
    EXPECT_TRUE(forms::dialogs().shown().empty());

    // No: nothing changes.
    if (*c.prompt) forms::dialogs().answer(forms::vbNo);
    p.backdrop.key_up(forms::vbKeyF4, forms::vbAltMask);
    EXPECT_TRUE(p.backdrop.Visible);
    // With no question there is also no way to end: a second Alt+F4 must not raise ProgramEnd
    // either, and the rest of the checks do not apply.
    if (!*c.prompt) {
      EXPECT_TRUE(forms::dialogs().shown().empty());
      EXPECT_NO_THROW(p.backdrop.key_up(forms::vbKeyF4, forms::vbAltMask));
      continue;
    }
    ASSERT_EQ(forms::dialogs().shown().size(), 1u);
    const auto& box = forms::dialogs().shown()[0].request;
    EXPECT_EQ(box.prompt, c.prompt);
    EXPECT_EQ(box.title, title);
    EXPECT_EQ(box.buttons, forms::vbYesNo + forms::vbQuestion);

    forms::dialogs().answer(forms::vbYes);
    // The end of the program arrives as an exception, so the test lives on and can inspect what
    // was done before it: the backdrop unloaded, the two ini values cleared and the tray icon
    // removed.
    EXPECT_THROW(p.backdrop.key_up(forms::vbKeyF4, forms::vbAltMask), forms::ProgramEnd);
    EXPECT_FALSE(p.backdrop.Loaded());
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "current"), "");
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "batchsetup"), "");
    EXPECT_FALSE(p.tray.Tray_Icon_Shown);
    EXPECT_TRUE(forms::tray().icons().empty());
    EXPECT_EQ(dlg.Loaded(), !c.unloads_dialog) << "only the listed dialogs are unloaded with it";
  }
}

}  // namespace
