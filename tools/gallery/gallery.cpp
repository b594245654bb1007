/*
 * Prepares a machine for the sample forms and shows each one filled with fixed example data. The
 * Samples constructor sets the language, program folder, text tables and skins, and leaves a
 * reason in error_ when a checked step fails, so callers test ready() before showing anything.
 * Each form then lives in a unique_ptr member: the returned reference is good until the same
 * method runs again or Samples is destroyed. The progress window should be shown before the
 * backdrop, because show_backdrop shows it again with the backdrop as its owner.
 */
#include "tools/gallery/gallery.h"

#include <QString>
#include <fstream>

#include "common/App_Path.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "tools/skins/skins.h"

namespace gallery {

namespace {

constexpr int kKoreanLcid = 1042;

// The driver dialog's text table, for the sample only.
constexpr const char* kBrowKorean =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root><MSG NO=\"9\">드라이버를 설치하고 있습니다. "
    "잠시 기다려 주십시오.</MSG><MSG NO=\"8\">지금 다시 시작하시겠습니까?</MSG><MSG NO=\"0\">드라이버를 "
    "설치하지 못했습니다.</MSG><MSGTITLE NO=\"0\">다시 시작</MSGTITLE><TITLE>Norvik Corvane Update</TITLE></root>";
constexpr const char* kBrowEnglish =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root><MSG NO=\"9\">Installing the driver. Please "
    "wait.</MSG><MSG NO=\"8\">Restart now?</MSG><MSG NO=\"0\">The driver could not be installed.</MSG>"
    "<MSGTITLE NO=\"0\">Restart</MSGTITLE><TITLE>Norvik Corvane Update</TITLE></root>";

// Copies a file of the source tree into the machine when it is not there yet.
bool provide(const std::string& win, const std::string& source) {
  // An existing file wins even when its content differs from the source tree, so a changed source
  // file reaches the machine only after the old copy is deleted.
  if (plat::file_exists(win)) return true;
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return plat::write_file(win, bytes);
}

constexpr forms::Color kTitleBlue = forms::RGB(0, 5, 112);
constexpr forms::Color kTextGrey = forms::RGB(77, 77, 77);

}  // namespace

// ---- the question ----

frmQuestion::frmQuestion(const std::string& skin_folder) : Form("frmQuestion"), skin_(skin_folder) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = true;
  Width = kWidth;
  Height = kHeight;
  Label1.Move(210, 840, 4425, 300);
  Label1.Font.Bold = true;
  Label1.ForeColor = kTitleBlue;
  Label2.Move(210, 1320, 4425, 800);
  Label2.ForeColor = kTextGrey;
  for (forms::Label* l : {&Label1, &Label2}) {
    l->BackStyle = 0;
    l->WordWrap = true;
  }
  img_Yes.Move(1215, 2280, 1155, 420);
  img_No.Move(2550, 2280, 1155, 420);
  Img_Exit.Move(4410, 150, 255, 225);
  // The two arrays are hidden picture stores: index 0 holds the normal look and index 1 the hover
  // look. The handlers copy from them into the visible images.
  for (int i : {0, 1}) {
    img_Yes_o(i).Visible = false;
    img_No_o(i).Visible = false;
  }
  img_Yes.Click = [this] { Close_With(1); };
  img_No.Click = [this] { Close_With(0); };
  Img_Exit.Click = [this] { Close_With(0); };
  // Each button also resets the other, because the pointer can jump from one to the other without
  // a move over the form body, where Form_MouseMove would reset both.
  img_Yes.MouseMove = [this](int, int, float, float) {
    img_Yes.Picture = img_Yes_o(1).Picture;
    img_No.Picture = img_No_o(0).Picture;
  };
  img_No.MouseMove = [this](int, int, float, float) {
    img_No.Picture = img_No_o(1).Picture;
    img_Yes.Picture = img_Yes_o(0).Picture;
  };
}

void frmQuestion::Form_Load() {
  // The skin folder must end in a backslash, since file names are appended directly.
  Picture = forms::LoadPicture(skin_ + "ps_msg.bmp");
  img_Yes_o(0).Picture = forms::LoadPicture(skin_ + "ps_b_ok.jpg");
  img_Yes_o(1).Picture = forms::LoadPicture(skin_ + "ps_b_ok_o.jpg");
  img_No_o(0).Picture = forms::LoadPicture(skin_ + "pd_b_cancel.jpg");
  img_No_o(1).Picture = forms::LoadPicture(skin_ + "pd_b_cancel_o.jpg");
  // The visible buttons copy from the stores, so the stores have to be loaded first.
  img_Yes.Picture = img_Yes_o(0).Picture;
  img_No.Picture = img_No_o(0).Picture;
  Caption = common::Lang_Msg_Get("title_msg1");
  Label1.Caption = common::Lang_Msg_Get("user_cd_msg1");
  Label2.Caption = common::Lang_Msg_Get("user_cd_msg2");
  // The region is given in pixels: at 15 twips per pixel, 4845 by 2850 twips become 323 by 190.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kWidth / forms::TwipsPerPixel,
                            kHeight / forms::TwipsPerPixel);
}

// The form has no border and so no title bar; a left press on its body drags it instead.
void frmQuestion::Form_MouseDown(int Button, int, float, float) {
  if (Button == forms::vbLeftButton) Caption_Drag();
}

void frmQuestion::Form_MouseMove(int, int, float, float) {
  img_Yes.Picture = img_Yes_o(0).Picture;
  img_No.Picture = img_No_o(0).Picture;
}

// Answer is set before Unload, because unloading ends the modal Show in ask_question, which then
// reads it. Closing the form in another way leaves the initial 0, the same as No.
void frmQuestion::Close_With(int answer) {
  Answer = answer;
  Unload();
}

// ---- every control ----

frmControls::frmControls() : Form("frmControls") {
  BorderStyle = forms::vbFixedDialog;
  Caption = "Controls";
  Width = 7200;
  Height = 5400;
  Frame1.Move(120, 120, 3300, 1800);
  Frame1.Caption = "Frame1";
  // Positions of the controls inside Frame1 count from the frame's corner, not the form's: this
  // label at 150, 300 lies at about 270, 420 on the form.
  Label1.Move(150, 300, 3000, 255);
  Label1.Caption = "Label: 안녕하세요 (bold, blue)";
  Label1.Font.Bold = true;
  Label1.ForeColor = forms::RGB(0, 5, 112);
  Check1.Move(150, 660, 3000, 300);
  Check1.Caption = "Check box";
  Check1.Value.set_raw(1);
  Option1(0).Move(150, 1020, 3000, 300);
  Option1(0).Caption = "Option 1";
  Option1(0).Value.set_raw(true);
  Option1(1).Move(150, 1380, 3000, 300);
  Option1(1).Caption = "Option 2";
  Text1.Move(3600, 180, 3300, 330);
  Text1.Text.set_raw("Text box");
  Combo1.Move(3600, 660, 3300, 330);
  for (const char* s : {"Combo one", "Combo two"}) Combo1.AddItem(s);
  Combo1.ListIndex.set_raw(0);
  Combo1.Text.set_raw("Combo one");
  List1.Move(3600, 1140, 3000, 1200);
  for (const char* s : {"List item 1", "List item 2", "List item 3", "목록 항목 4"}) List1.AddItem(s);
  List1.ListIndex = 1;
  VScroll1.Move(6600, 1140, 255, 1200);
  VScroll1.Max = 10;
  VScroll1.Value = 3;
  Rich1.Move(120, 2100, 3300, 1200);
  Rich1.set_Text("Rich text: plain\r\nbold and blue\r\nlarger");
  // Formatting applies to the current selection, so start and length are set before each change.
  // The 13 is the length of "bold and blue" and the 6 below that of "larger"; both must follow the
  // text above.
  Rich1.set_SelStart(Rich1.Find("bold"));
  Rich1.set_SelLength(13);
  Rich1.set_SelBold(true);
  Rich1.set_SelColor(forms::RGB(0, 5, 112));
  Rich1.set_SelStart(Rich1.Find("larger"));
  Rich1.set_SelLength(6);
  Rich1.set_SelFontSize(12);
  Picture1.Move(3600, 2520, 1500, 780);
  Picture1.BackColor = forms::RGB(200, 220, 255);
  Shape1.Move(5250, 2520, 1650, 780);
  Shape1.Shape_ = 4;
  Shape1.FillStyle = 0;
  Shape1.FillColor = forms::RGB(255, 200, 120);
  Line1.X1 = 120;
  Line1.Y1 = 3480;
  Line1.X2 = 6900;
  Line1.Y2 = 3480;
  Line1.BorderColor = forms::RGB(128, 128, 128);
  Command1.Move(3600, 3720, 1500, 420);
  Command1.Caption = "OK";
  Command1.Default = true;
  Command2.Move(5250, 3720, 1500, 420);
  Command2.Caption = "취소";
  Command2.Cancel = true;
  Command2.Click = [this] { Unload(); };
}

// ---- the samples ----

Samples::Samples() {
  korean_ = plat::user_default_lcid() == kKoreanLcid;
  Lang_Name_ = korean_ ? "Korean" : "English";
  e.Inst_Path = kInst;
  // The codes are Windows primary language ids in hexadecimal: 0012 is the low part of Korean's
  // 0x0412 (1042), and 0009 is English.
  e.Lang_Code = korean_ ? "0012" : "0009";
  e.Ui_Lang = e.Lang_Code;
  plat::make_dirs(kInst);
  // kInst ends in a backslash and the program path is kept without one, so the last character is
  // dropped. The setting outlives this object unless the destructor clears it.
  common::App_Path_Set(std::string(kInst).substr(0, std::string(kInst).size() - 1));
  if (!provide(std::string(kInst) + "msg_lang.xml", std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml")) {
    error_ = "cannot put msg_lang.xml into the install folder";
    return;
  }
  // An existing table is kept whatever its language, so switching the machine from Korean to
  // English does not replace it.
  if (!plat::file_exists(std::string(kInst) + "brow_string.xml")) {
    plat::write_file(std::string(kInst) + "brow_string.xml", korean_ ? kBrowKorean : kBrowEnglish);
  }
  const std::string img = plat::host_path(std::string(kInst) + "html\\img").string();
  // One file of the current language's folder stands for the whole set: if pd_main.bmp exists,
  // nothing is written, even when other skins are absent.
  if (!plat::file_exists(skin_folder() + "pd_main.bmp")) {
    std::string why;
    if (!skins::write_skins(img, why)) error_ = "skins: " + why;
  }
}

// The forms are released here by hand because main_form and the strings handed to the backdrop are
// declared after them, and members are destroyed in reverse order; otherwise those would go first.
Samples::~Samples() {
  controls.reset();
  question.reset();
  driver.reset();
  backdrop.reset();
  progress.reset();
  common::App_Path_Set("");
}

std::string Samples::skin_folder() const {
  return std::string(kInst) + "html\\img\\" + (korean_ ? "kor" : "eng") + "\\";
}

engine::frmDownTmp& Samples::show_progress(int left, int top) {
  progress = std::make_unique<engine::frmDownTmp>(e, s);
  engine::frmDownTmp& f = *progress;
  // Loading comes first, so that whatever the form sets while loading is done before the sample
  // values go in.
  f.Load();
  f.lbl_label.Caption = common::Lang_Msg_Get("web_down_ins_msg1");
  f.lbl_downPro.Caption = common::Lang_Msg_Get("web_down_ins_msg3") + " (2/3)";
  f.lbl_Remain.Caption = common::Lang_Msg_Get("new_down1");
  f.lbl_Per.Caption = "42%";
  f.lbl_Downsize.Caption = "4,301 KB / 10,240 KB";
  f.lbl_RemainTime.Caption = korean_ ? "1분 12초 " + f.lbl_Remain.Caption.get()
                                     : "1 Minutes 12 Seconds " + f.lbl_Remain.Caption.get();
  const std::string current = korean_ ? "오디오 드라이버 5.10.1" : "Audio driver 5.10.1";
  f.Title_List.set_Text(korean_ ? "무선 랜 드라이버 1.2.0\r\n" + current + "\r\nBIOS 업데이트 03LV"
                                : "Wireless LAN driver 1.2.0\r\n" + current + "\r\nBIOS update 03LV");
  f.Title_List.set_SelLength(f.Title_List.length());
  f.Title_List.set_SelIndent(70);
  // The second title is the current one: bold, dark blue.
  f.Title_List.set_SelStart(f.Title_List.Find(current));
  // The length counts UTF-16 units, not UTF-8 bytes: the Korean title has 15 characters but takes
  // 29 bytes, so current.size() would select too much.
  f.Title_List.set_SelLength(static_cast<int>(QString::fromStdString(current).size()));
  f.Title_List.set_SelBold(true);
  f.Title_List.set_SelColor(kTitleBlue);
  f.Title_List.BackColor = forms::RGB(250, 250, 250);
  f.Pic_PicPrg.Visible = true;
  // Multiplying before dividing matters in integer arithmetic, as 42 / 100 alone is 0. A bar of
  // 300 pixels would give 126. The 42 must agree with the caption of lbl_Per.
  f.Pic_PicPrg.Width = 42 * engine::frmDownTmp::kBarPixels / 100 * forms::TwipsPerPixel;
  for (forms::Label* l : {&f.lbl_label, &f.lbl_Title, &f.lbl_downPro, &f.lbl_Downsize, &f.lbl_Per, &f.lbl_RemainTime}) {
    l->Visible = true;
  }
  f.Left = left * forms::TwipsPerPixel;
  f.Top = top * forms::TwipsPerPixel;
  f.Show();
  return f;
}

common::frmTrans& Samples::show_backdrop() {
  Trans_Owner_Name_ = "frmdowntmp";
  backdrop = std::make_unique<common::frmTrans>(
      common::Trans_Env{Trans_Owner_Name_, Dialog_Drag_Flag_, Lang_Name_, Inst_Path_, common::Tray_Trans_Looks(),
                        common::Trans_Quit_Env{Pri_Phase_, Tray_Icon_, main_form}});
  common::frmTrans& b = *backdrop;
  b.Load();
  b.Backdrop_Place();
  b.Show();
  // Showing it again with the backdrop as owner keeps the progress window in front. This is
  // skipped if it was never created or is already unloaded.
  if (progress && progress->Loaded()) progress->Show(forms::vbModeless, &b);
  return b;
}

common::frmwait& Samples::show_driver(int left, int top) {
  driver = std::make_unique<common::frmwait>();
  common::frmwait& d = *driver;
  d.Left = left * forms::TwipsPerPixel;
  d.Top = top * forms::TwipsPerPixel;
  d.Show();
  // The dialog stays under its label: the sample installs nothing.
  d.Timer2.Enabled = false;
  return d;
}

frmControls& Samples::show_controls(int left, int top) {
  controls = std::make_unique<frmControls>();
  controls->Left = left * forms::TwipsPerPixel;
  controls->Top = top * forms::TwipsPerPixel;
  controls->Show();
  return *controls;
}

int Samples::ask_question(int left, int top) {
  // The form is a member rather than a local so that a caller's callback can reach it through
  // question while the modal Show below is still waiting.
  question = std::make_unique<frmQuestion>(skin_folder());
  question->Left = left * forms::TwipsPerPixel;
  question->Top = top * forms::TwipsPerPixel;
  question->Show(forms::vbModal);
  return question->Answer;
}

int Samples::ask_message_box() {
  const std::string title = common::Lang_Msg_Get("title_msg1");
  const std::string text = title + " " + common::Lang_Msg_Get("altmsg1") + "\r\n\r\n" + common::Lang_Msg_Get("altmsg2");
  // This returns the message box's own button code, not the 1 or 0 of ask_question.
  return forms::MsgBox(text, forms::vbYesNo + forms::vbQuestion, title);
}

}  // namespace gallery
