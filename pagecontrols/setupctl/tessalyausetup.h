#pragma once
// The list-and-setup control: a page control that shows the updates the item list up_list.xml
// offers as a checklist grouped into drivers, software and Windows updates, lets the user
// select them (with their prerequisites), and starts a download-and-install run of the
// selection. It raises no events: the page drives it through its members, which also stand
// for the control's own buttons (they lie outside its visible width).

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "forms/UserControl.h"
#include "forms/forms.h"
#include "pagecontrols/setupctl/cTTip.h"
#include "pagecontrols/setupctl/setup_module.h"

namespace pagecontrols {

// The class identifier of the control (the pages name it in their <object>).
inline constexpr const char* kSetupCtlClsid = "{8D2B6C40-3F71-4E5A-9C1D-5A7E00000001}";

// A step of the list build that cannot go on (a missing attribute, an id of too few parts,
// a fourth group): the build ends there.
struct List_Build_Failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class tessalyausetup : public forms::UserControl {
 public:
  tessalyausetup();
  explicit tessalyausetup(Setup_Module& m);
  ~tessalyausetup() override;

  // The control's visible width, in twips.
  static constexpr int kWidth = 6510;
  // Row geometry.
  static constexpr int kRowHeight = 720;
  static constexpr int kTitleByteLimit = 40;
  // Colours.
  static constexpr forms::Color kBack = forms::RGB(247, 247, 247);
  static constexpr forms::Color kText = forms::RGB(77, 77, 77);
  static constexpr forms::Color kRed = forms::RGB(255, 0, 0);
  static constexpr forms::Color kGrey = forms::RGB(192, 192, 192);
  static constexpr forms::Color kTitleBack = forms::RGB(251, 251, 251);

  // ---- the list canvas and its rows (element 0 of each array is the design's) ----
  forms::PictureBox Picture1{&form(), "Picture1"};
  forms::ControlArray<forms::Shape> Shape_CBack{&form(), "Shape_CBack", {0}, &Picture1};
  forms::ControlArray<forms::Shape> Shape_TBack{&form(), "Shape_TBack", {0}, &Picture1};
  forms::ControlArray<forms::Shape> Shape_IBack{&form(), "Shape_IBack", {0}, &Picture1};
  forms::ControlArray<forms::CheckBox> Check1{&form(), "Check1", {0}, &Picture1};
  forms::ControlArray<forms::TextBox> lbl_Title{&form(), "lbl_Title", {0}, &Picture1};
  forms::ControlArray<forms::Label> lbl_label{&form(), "lbl_label", {0}, &Picture1};
  forms::ControlArray<forms::PictureBox> img_File{&form(), "img_File", {0}, &Picture1};
  forms::ControlArray<forms::Image> cmd_Setup{&form(), "cmd_Setup", {0}, &Picture1};
  forms::ControlArray<forms::Image> cmd_Cancel{&form(), "cmd_Cancel", {0}, &Picture1};
  forms::ControlArray<forms::Line> Line1{&form(), "Line1", {0}, &Picture1};
  // Group elements, one per group 0 to 2.
  forms::ControlArray<forms::Shape> Shape{&form(), "Shape", {0, 1, 2}, &Picture1};
  forms::ControlArray<forms::Label> Shape_T{&form(), "Shape_T", {0, 1, 2}, &Picture1};
  forms::ControlArray<forms::Image> img_Dot{&form(), "img_Dot", {0, 1, 2}, &Picture1};
  forms::ControlArray<forms::Image> tit_Img_Left{&form(), "tit_Img_Left", {0, 1, 2}, &Picture1};
  forms::ControlArray<forms::Image> tit_Img_Mid{&form(), "tit_Img_Mid", {0, 1, 2}, &Picture1};
  forms::ControlArray<forms::Image> tit_Img_Right{&form(), "tit_Img_Right", {0, 1, 2}, &Picture1};
  forms::ControlArray<forms::Label> lbl_Img_Left{&form(), "lbl_Img_Left", {0, 1, 2}, &Picture1};
  forms::ControlArray<forms::Label> lbl_Img_Mid{&form(), "lbl_Img_Mid", {0, 1, 2}, &Picture1};
  forms::ControlArray<forms::Label> lbl_Img_Right{&form(), "lbl_Img_Right", {0, 1, 2}, &Picture1};
  forms::ControlArray<forms::Line> Line2{&form(), "Line2", {0, 1, 2}, &Picture1};
  forms::Label lbl_NOTitle{&form(), "lbl_NOTitle", &Picture1};
  // Hidden helpers.
  forms::ListBox List1{&form(), "List1"};
  forms::ListBox List2{&form(), "List2"};
  forms::TextBox Txt_Tmp{&form(), "Txt_Tmp"};
  forms::TextBox Text1{&form(), "Text1"};
  forms::Image Imgcur{&form(), "Imgcur"};
  forms::Image cmd_Setup_enable{&form(), "cmd_Setup_enable"};
  forms::Image cmd_Setup_disable{&form(), "cmd_Setup_disable"};
  forms::Image cmd_Setup_back{&form(), "cmd_Setup_back"};
  forms::Image cmd_Cancel_enable{&form(), "cmd_Cancel_enable"};
  forms::Image cmd_Cancel_disable{&form(), "cmd_Cancel_disable"};
  forms::Image cmd_Cancel_back{&form(), "cmd_Cancel_back"};
  // The control's own buttons, outside its visible width.
  forms::Image cmd_Setup_Total{&form(), "cmd_Setup_Total"};
  forms::Image cmd_Setup_Total_disable{&form(), "cmd_Setup_Total_disable"};
  forms::Image cmd_Setup_Total_back{&form(), "cmd_Setup_Total_back"};
  forms::Image img_TotSelect{&form(), "img_TotSelect"};
  forms::Image img_TotUNSelect{&form(), "img_TotUNSelect"};
  forms::Image img_Detail{&form(), "img_Detail"};
  forms::Image img_TotSelect_Enable{&form(), "img_TotSelect_Enable"};
  forms::Image img_TotUNSelect_Enable{&form(), "img_TotUNSelect_Enable"};
  forms::Image img_Detail_Enable{&form(), "img_Detail_Enable"};
  forms::Label lbl_Size{&form(), "lbl_Size"};

  // ---- members of the automation interface ----
  void Get_Update_ListLoad();
  void Unload_Update_List(std::string_view Strstr);
  int32_t Get_File_Size();
  int32_t Get_Curfile_Size(std::string_view parId);
  void Get_Update_List();
  void Get_Check_Label_Caption(std::string_view parId, int16_t Index, std::string_view parStr);
  int16_t Get_ListCount();
  void User_Starting();
  void User_SelectItem_Msg();
  void Updating_Labels_Set();
  void Restart_UserControl();
  void cmd_Setup_Total_Click_Check();
  bool Total_Install_Silent_Disable_Check();
  void User_Mouse_Reset();
  bool Get_CurSelect_Case(std::string_view parId);
  int32_t Get_File_Count();
  void List_Load_Detail(std::string_view parStr);
  void img_TotSelect_Click();
  void img_TotUNSelect_Click();
  // Every row selected or unselected, one after another as a person sees it, into up_list.xml.
  void all_rows_select(bool on);
  void cmd_Setup_Total_Click();
  void User_Pic_Starting();
  void User_Condition_Value_Check(std::string_view parStr, std::string_view parSelGet, std::string_view parSelSet,
                                  std::string_view parId);
  std::string Get_File_PathFind(std::string_view parId);
  void Set_User_ToolTip(int16_t Index, std::string_view strDesc, std::string_view BiGo);
  std::string Web_FileUp_Check(std::string_view parId);

  // Row operations: the Click handlers of the row's hidden select and unselect images.
  void cmd_Setup_Click(int Index);
  void cmd_Cancel_Click(int Index);
  // Whether the row is selected in the view (its select image is disabled).
  bool Row_Selected(int Index);

  // IObjectSafety.
  objhost::HRESULT GetInterfaceSafetyOptions(std::string_view iid, uint32_t& supported, uint32_t& enabled) override;
  objhost::HRESULT SetInterfaceSafetyOptions(std::string_view iid, uint32_t mask, uint32_t enabled) override;

  Setup_Module& module() { return m_; }
  const cTTips& Title_Tips() const { return title_tips_; }
  const cTTips& Icon_Tips() const { return icon_tips_; }
  bool Safe_For_Scripting() const { return safe_for_scripting_; }

 protected:
  void UserControl_ReadProperties(const objhost::PropertyBag& bag) override;
  void UserControl_Show() override;
  void UserControl_Hide() override;
  void UserControl_Terminate() override;

 private:
  void Members_Define();
  void Design_Set();
  void Show_Sequence();
  void Empty_View();
  void Group_Open(int k, int row, const std::string& type);
  void Row_Show_Selected(int Index, bool selected);
  void Row_Colour(int Index, std::string_view id, bool selected, bool urgent_red);
  void Size_Caption_Set();
  void Fill_From_Catalogue(std::string_view id, int Index);
  void Fill_From_Local_List(std::string_view id, int Index);
  void Source_Icon_Set(std::string_view id, int Index);
  int Row_Of(std::string_view id) const;
  void Sample_Box(std::string_view text);
  // The run hand-off (shows the download window over the overlay, waits, sends the page on).
  void Run_Hand_Off();

  Setup_Module& m_;
  std::string UpSetup_;
  std::string User_Ocx_Set_Size_;
  bool safe_for_scripting_ = false;
  bool Safe_ = false;
  int16_t hovered_row_ = 0;
  cTTips title_tips_;
  cTTips icon_tips_;
  int16_t group_index_ = 0;
  int saved_row_ = 0;
  size_t title_byte_limit_ = kTitleByteLimit;
};

}  // namespace pagecontrols
