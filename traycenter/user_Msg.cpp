// Module user_Msg of the tray program: tray texts, window labels, catalogue titles and
// line highlighting.

#include "traycenter/user_Msg.h"

#include <iterator>

#include "common/user_Msg.h"
#include "engine/frmDownTmp.h"
#include "engine/update_data.h"
#include "install/Install_Steps.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

namespace {

using common::Lang_Msg_Get;

// An attribute of the catalogue entry of the id; "" when there is none.
std::string Entry_Attr(Tray_Program& p, std::string_view list_id, const char* name) {
  // The catalogue is read from disk on each call, so a caller that loops over ids loads it once
  // per id.
  plat::XmlDoc doc;
  if (!doc.load(engine::Data_File_Path(p.e, engine::kUpDownXml))) return {};
  return plat::xml_attr(engine::Update_Record_Find(doc.doc(), list_id), name);
}

void Show(std::initializer_list<forms::Label*> labels, bool on) {
  for (forms::Label* l : labels) l->Visible = on;
}

constexpr int kTitleIndent = 70;

// Characters of a UTF-8 text, as the rich text box counts its positions.
int Char_Count(std::string_view text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per character:
  // a Korean syllable followed by "A" is four bytes but counts as 2.
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

void Tray_Tip_Set(Tray_Program& p, std::string_view key, std::string_view value) {
  std::string tip = Lang_Msg_Get(key);
  // The key's text goes last here: with a value of "40%" the tip reads as the "downloading_msg2"
  // text, then 40%, then the text of key.
  if (!value.empty()) tip = Lang_Msg_Get("downloading_msg2") + " " + std::string(value) + " " + tip;
  Tray_Icon_Modify(p, tip);
}

void Tray_Icon_Modify(Tray_Program& p, std::string_view tip) {
  // A reference to the program's own icon record, not a copy, so the new tip stays in it for later
  // calls that pass the same record.
  forms::NOTIFYICONDATA& d = p.icon.Tray_Icon_Data;
  d.szTip = std::string(tip) + '\0';
  forms::Shell_NotifyIcon(forms::NIM_MODIFY, d);
}

void Tray_Menu_Text_Set(frmMain& f) {
  f.mnu_Pause.Caption = Lang_Msg_Get("downloading_pause_msg1");
  f.mnu_Tsl_Run.Caption = Lang_Msg_Get("menu_tessalyrun");
  f.mnu_Opt.Caption = Lang_Msg_Get("menu_opt");
  f.mnu_Exit.Caption = Lang_Msg_Get("menu_exit");
  f.mnu_Cancel.Caption = Lang_Msg_Get("downloading_cancel_msg1");
  f.mnu_Prg_Info.Caption = Lang_Msg_Get("info_msg1");
}

void Down_Label_Set(frmDown& f) { f.Label2.Caption = Lang_Msg_Get("down1_msg2"); }

void Start_Label_Set(frmUpdate_Start& f) {
  f.Label1.Caption = Lang_Msg_Get("update_start_msg1");
  f.Label2.Caption = Lang_Msg_Get("update_start_msg2");
  f.Label4.Caption = Lang_Msg_Get("update_start_msg4");
  f.Label5.Caption = Lang_Msg_Get("update_start_msg5");
}

void Detail_Label_Set(frmUpdate_Detail& f) { f.Label2.Caption = Lang_Msg_Get("update_detail_msg3"); }

void End_Label_Set(frmUpdate_End& f) { f.lbl_label_1.Caption = Lang_Msg_Get("update_end_msg2"); }

void DownTmp_Labels_Set(engine::frmDownTmp& f) {
  f.lbl_label.Caption = Lang_Msg_Get("web_down_ins_msg1");
  f.lbl_downPro.Caption = Lang_Msg_Get("web_down_ins_msg3");
  f.lbl_Remain.Caption = Lang_Msg_Get("new_down1");
  f.lbl_installPro.Caption = Lang_Msg_Get("web_down_ins_msg4");
  Show({&f.lbl_label, &f.lbl_Title, &f.lbl_downPro, &f.lbl_Remain, &f.lbl_installPro, &f.lbl_Downsize,
        &f.lbl_RemainTime},
       true);
}

void Pri_Install_Labels_Set(frmPri& f) {
  // The install layout has one progress caption, so lbl_downPro carries the text that the download
  // layout gives to lbl_installPro.
  f.lbl_downPro.Caption = Lang_Msg_Get("web_down_ins_msg4");
  f.lbl_Per.Caption = "0%";
  f.lbl_Remain.Caption = "";
  f.lbl_installPro.Caption = "";
  Show({&f.lbl_Title, &f.lbl_downPro}, true);
  // These four stay hidden until Pri_Down_Labels_Set shows them again, so that function must run
  // before the window goes back to reporting a download.
  Show({&f.lbl_Remain, &f.lbl_installPro, &f.lbl_Downsize, &f.lbl_RemainTime}, false);
}

void Pri_Down_Labels_Set(frmPri& f) {
  f.lbl_downPro.Caption = Lang_Msg_Get("web_down_ins_msg3");
  f.lbl_Remain.Caption = Lang_Msg_Get("new_down1");
  f.lbl_installPro.Caption = Lang_Msg_Get("web_down_ins_msg4");
  Show({&f.lbl_Title, &f.lbl_downPro, &f.lbl_Remain, &f.lbl_installPro, &f.lbl_Downsize, &f.lbl_RemainTime}, true);
}

// last_index is inclusive and is cut to the entries the list has. A negative one leaves the box
// empty but still visible.
void Title_List_Fill(Tray_Program& p, forms::RichTextBox& box, const forms::ListBox& ids, int last_index) {
  box.set_Text("");
  box.set_SelIndent(kTitleIndent);
  for (int i = 0; i <= last_index && i < ids.ListCount(); ++i) {
    // Writing SelText replaces the selection, so the caret moves to the end before each title to
    // append it.
    box.set_SelStart(box.length());
    box.set_SelColor(forms::RGB(0, 0, 0));
    // The line break comes before each title except the first, so the text gets no empty last
    // line. An id without a title still takes up a line, which keeps the later titles from moving
    // up.
    box.set_SelText((i > 0 ? "\r\n" : "") + Reason_Title_Get(p, ids.List(i)));
  }
  box.Visible = true;
}

std::string Reason_Title_Get(Tray_Program& p, std::string_view list_id) {
  return Entry_Attr(p, list_id, "up_reasontitle");
}

std::string Silent_Setup_Check(Tray_Program& p, std::string_view list_id) {
  return install::Silent_Setup_Check(p.e, list_id);
}

void Pri_Line_Mark(forms::RichTextBox& box, std::string_view text) {
  // Black and not bold are applied to whatever is selected now, which is the match the previous
  // call left selected. Code that moves the selection between two calls would leave the old
  // highlight standing.
  box.set_SelColor(forms::RGB(0, 0, 0));
  box.set_SelBold(false);
  const int at = box.Find(text, 0);
  // With no match the earlier highlight is already gone and nothing new is marked.
  if (at < 0) return;
  box.set_SelStart(at);
  // The length is in characters, not bytes; the byte count of a Korean title would carry the
  // highlight on into the text after it.
  box.set_SelLength(Char_Count(text));
  box.set_SelBold(true);
  box.set_SelColor(kMarkColor);
}

std::string Inet_State_Text(int state) {
  // The position in the table is the state number, so entries must keep their order and a new one
  // can go only at the end.
  static constexpr const char* kTexts[] = {
      "보고할 상태가 아닙니다.",
      "컨트롤이 지정된 호스트 컴퓨터의 IP 주소를 찾고 있습니다.",
      "컨트롤이 지정된 호스트 컴퓨터의 IP 주소를 찾았습니다.",
      "컨트롤이 호스트 컴퓨터로 연결되고 있습니다.",
      "컨트롤이 호스트 컴퓨터로 연결되었습니다.",
      "컨트롤이 호스트 컴퓨터로 요청을 보내고 있습니다.",
      "컨트롤이 성공적으로 요청을 보냈습니다.",
      "컨트롤이 호스트 컴퓨터에서 응답을 받고 있습니다.",
      "컨트롤이 호스트 컴퓨터에서 성공적으로 응답을 받았습니다.",
      "컨트롤이 호스트 컴퓨터와 연결을 해제하고 있습니다.",
      "컨트롤이 호스트 컴퓨터와 성공적으로 연결 해제되었습니다.",
      "호스트 컴퓨터와 통신하는데 오류가 발생하였습니다.",
      "요청이 완료되고 모든 데이터를 받았습니다.",
  };
  // Checked before indexing, because the state comes from the caller; the upper bound follows the
  // table's size.
  if (state < 0 || state >= static_cast<int>(std::size(kTexts))) return "";
  return kTexts[state];
}

}  // namespace traycenter
