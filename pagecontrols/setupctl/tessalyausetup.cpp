// The control's surface: its members in slot order, the object-safety answers and the
// lifecycle (ReadProperties, Show, Hide, Terminate) with the show sequence.

#include "pagecontrols/setupctl/tessalyausetup.h"

#include "common/get_userinfo.h"
#include "common/modLcidCp.h"
#include "common/modOS_Info.h"
#include "engine/update_data.h"
#include "pagecontrols/setupctl/control_windows.h"
#include "pagecontrols/setupctl/mod_Helpers.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace pagecontrols {

using objhost::Args;
using objhost::HRESULT;
using objhost::Param;
using objhost::Value;
using objhost::VarType;

namespace {

// Dispatch ids: the interface's slots in order from this base.
constexpr int32_t kDispBase = 0x60030000;
constexpr unsigned kText = Param::kByRef;  // text arguments are passed by reference
constexpr int kPauseMs = 100;

// Runs a member's work; a failing step ends it quietly, as the members never fail towards
// the page.
template <class F>
void Quietly(F&& work) {
  // A result is assigned only after its work has returned, so when the work throws, the member
  // still answers S_OK and its result keeps the value it came in with. Exceptions not derived from
  // std::exception are not caught here.
  try {
    work();
  } catch (const std::exception&) {
  }
}

}  // namespace

// Controls made through the class table all share the state of Module(), so folders, the last row
// and the run state are common to them.
tessalyausetup::tessalyausetup() : tessalyausetup(Module()) {}

// m_ refers to the caller's module and does not copy it, so that module must outlive the control.
tessalyausetup::tessalyausetup(Setup_Module& m) : UserControl("tessalyausetup"), m_(m) {
  Design_Set();
  Members_Define();
}

tessalyausetup::~tessalyausetup() = default;

// Places element 0 of the row arrays, the three sets of heading elements and the control's own
// buttons, then connects the mouse and click handlers. Colours that belong to a started list are
// left to Show_Sequence.
void tessalyausetup::Design_Set() {
  forms::Form& f = form();
  f.Width = kWidth;
  Picture1.Move(0, 150, kWidth);
  Picture1.BorderStyle = 0;
  Picture1.Visible = false;
  // The three backgrounds overlap slightly so that no gap shows between the columns: the check
  // column runs from 0 to 570, the title column from 555 to 5625 and the icon column from 5610 to
  // 6510.
  Shape_CBack(0).Move(0, 0, 570, kRowHeight);
  Shape_TBack(0).Move(555, 0, 5070, kRowHeight);
  Shape_IBack(0).Move(5610, 0, 900, kRowHeight);
  for (auto* s : {&Shape_CBack(0), &Shape_TBack(0), &Shape_IBack(0)}) {
    s->FillStyle = 0;
    s->BorderStyle = 0;
  }
  Check1(0).Move(180, 0, 200, 195);
  // 645 plus 4965 is 5610, so the title ends exactly where the icon column begins.
  lbl_Title(0).Move(645, 0, 4965, 180);
  lbl_Title(0).Locked = true;
  lbl_Title(0).Font.Name = "Gulim";
  lbl_Title(0).Font.Bold = true;
  lbl_Title(0).Font.Charset = 129;
  lbl_label(0).Move(645, 0, 4965);
  lbl_label(0).AutoSize = true;
  lbl_label(0).BackStyle = 0;
  img_File(0).Move(5790, 0, 525, 480);
  img_File(0).BorderStyle = 0;
  img_File(0).AutoSize = true;
  img_File(0).BackColor = forms::RGB(245, 245, 245);  // the icon column's colour around a missing icon
  cmd_Setup(0).Move(6120, 0, 960, 375);
  cmd_Cancel(0).Move(7150, 0, 960, 375);
  // Hidden here, yet the buttons still matter: Row_Selected reads a row's selection from the
  // Enabled state of its cmd_Setup.
  cmd_Setup(0).Visible = cmd_Cancel(0).Visible = false;
  Line1(0).X1 = 0;
  Line1(0).X2 = 18000;
  Line1(0).BorderColor = forms::RGB(160, 160, 160);  // the colour of button shadows
  for (int k = 0; k < 3; ++k) {
    Shape(k).Visible = false;
    Shape_T(k).Left = 570;
    Shape_T(k).AutoSize = true;
    Shape_T(k).Font.Name = "Gulim";
    Shape_T(k).Font.Bold = true;
    Shape_T(k).Font.Charset = 129;
    img_Dot(k).Move(0, 0, kWidth, 90);
    // The heading pictures meet edge to edge at 570 and 5610 and end at 6510, in line with the
    // columns of the rows. A change to one set of widths has to be made in the other as well.
    tit_Img_Left(k).Move(0, 0, 570, 420);
    tit_Img_Mid(k).Move(570, 0, 5040, 420);
    tit_Img_Right(k).Move(5610, 0, 900, 420);
    lbl_Img_Left(k).Move(0, 0, 570, 180);
    lbl_Img_Mid(k).Move(585, 0, 5025, 180);
    lbl_Img_Right(k).Move(5640, 0, 870, 180);
    for (auto* l : {&lbl_Img_Left(k), &lbl_Img_Mid(k), &lbl_Img_Right(k)}) {
      l->Alignment = 2;
      l->BackStyle = 0;
    }
    Line2(k).X1 = 0;
    Line2(k).X2 = kWidth;
    Line2(k).BorderColor = forms::RGB(160, 160, 160);
  }
  lbl_NOTitle.Font.Bold = true;
  lbl_NOTitle.AutoSize = true;
  lbl_NOTitle.Left = 570;
  lbl_NOTitle.Visible = false;
  List1.Visible = List2.Visible = false;
  // List1 must not be sorted likewise: its index is the row number, on which Row_Of, the click
  // handlers and the loops up to Last_Row rely.
  List2.Sorted = true;
  // Placed outside the visible area and not hidden, because the title handlers give it the focus
  // and a hidden box cannot take it.
  Txt_Tmp.Move(-2000, 0, 100, 100);
  Text1.Visible = false;
  // None of these is shown itself; the handlers copy the Picture of several of them into the
  // visible buttons to change how those look.
  for (forms::Control* c :
       std::initializer_list<forms::Control*>{&Imgcur, &cmd_Setup_enable, &cmd_Setup_disable, &cmd_Setup_back,
                                              &cmd_Cancel_enable, &cmd_Cancel_disable, &cmd_Cancel_back,
                                              &cmd_Setup_Total_disable, &cmd_Setup_Total_back, &img_TotSelect_Enable,
                                              &img_TotUNSelect_Enable, &img_Detail_Enable})
    c->Visible = false;
  // The control's own buttons lie right of its visible width.
  cmd_Setup_Total.Move(7200, 150, 1350, 420);
  img_TotSelect.Move(7200, 700, 1350, 360);
  img_TotUNSelect.Move(7200, 1150, 1350, 360);
  img_Detail.Move(7200, 1600, 1350, 360);
  lbl_Size.Move(7200, 2050, 1500, 240);
  lbl_Size.Font.Name = "Gulim";
  lbl_Size.Font.Bold = true;
  lbl_Size.Font.Size = 9.75;
  lbl_Size.ForeColor = forms::RGB(0, 128, 128);
  lbl_Size.BackColor = forms::RGB(255, 255, 255);

  // What a user does on a row.
  // The box's new state decides, once the user's click has changed it (the display delivers
  // the button's release before the change, so the change itself is the event here).
  Check1.Click = [this](int i) {
    if (Check1(i).Value == 1)
      cmd_Setup_Click(i);
    else
      cmd_Cancel_Click(i);
  };
  // A click on the title does not change the box, so its value is still the old state and the
  // action is the opposite one: 1 unselects and 0 selects. In the Check1 handler the same value
  // means the reverse.
  lbl_Title.Click = [this](int i) {
    Txt_Tmp.SetFocus();
    if (Check1(i).Value == 1)
      cmd_Cancel_Click(i);
    else
      cmd_Setup_Click(i);
  };
  // Titles take no input: the focus goes elsewhere.
  lbl_Title.MouseDown = [this](int, int, int, float, float) { Txt_Tmp.SetFocus(); };
  // Remembers the row along with the highlight, since User_Mouse_Reset restores only the row noted
  // here. The cancel button's handler below shares the same field, so the last button moved over
  // wins.
  cmd_Setup.MouseMove = [this](int i, int, int, float, float) {
    cmd_Setup(i).Picture = cmd_Setup_back.Picture;
    hovered_row_ = static_cast<int16_t>(i);
  };
  cmd_Cancel.MouseMove = [this](int i, int, int, float, float) {
    cmd_Cancel(i).Picture = cmd_Cancel_back.Picture;
    hovered_row_ = static_cast<int16_t>(i);
  };
  cmd_Setup.Click = [this](int i) { cmd_Setup_Click(i); };
  cmd_Cancel.Click = [this](int i) { cmd_Cancel_Click(i); };
  // Reaching this button also takes the highlight off the other three, where they are enabled.
  cmd_Setup_Total.MouseMove = [this](int, int, float, float) {
    cmd_Setup_Total.Picture = cmd_Setup_Total_back.Picture;
    if (img_TotSelect.Enabled) img_TotSelect.Picture = img_TotSelect_Enable.Picture;
    if (img_TotUNSelect.Enabled) img_TotUNSelect.Picture = img_TotUNSelect_Enable.Picture;
    if (img_Detail.Enabled) img_Detail.Picture = img_Detail_Enable.Picture;
  };
}

void tessalyausetup::Sample_Box(std::string_view text) { forms::MsgBox(text, forms::vbOKOnly); }

// Registers every member that the page can call, each with a dispatch id, its parameter types and
// a lambda that forwards to the method. Most are wrapped in Quietly, so a page sees a failure as a
// missing result and not as an error.
void tessalyausetup::Members_Define() {
  int32_t slot = 0;
  // Ids follow the order of the calls: the four samples take 0x60030000 to 0x60030003, UpSetup
  // takes 0x60030004 and Get_Update_ListLoad 0x60030005. Inserting, removing or moving a member
  // shifts every id after it, and a caller that has bound to the old ids then reaches the wrong
  // member.
  auto next = [&slot] { return kDispBase + slot++; };
  // For members that accept the call and do nothing. They still have to be registered, because
  // each takes up its slot.
  auto none = [](Args&, Value&) { return objhost::S_OK; };
  auto text_of = [](const Args& a, size_t i) { return a[i].as_text(); };

  // The object-safety samples.
  {
    // Declared one after another so that the calls of next() run from left to right; as separate
    // arguments of one function call their order would not be fixed.
    const int32_t safe = next(), unsafe = next(), safe_call = next(), unsafe_call = next();
    sample_members({safe, unsafe, safe_call, unsafe_call}, &Safe_, &safe_for_scripting_, Param::kByRef,
                   [this](std::string_view text) { Sample_Box(text); });
  }
  // Taken once and used for both the getter and the putter, as the two halves of a property share
  // one dispatch id.
  int32_t id = next();
  // The getter reads the hidden box Text1, which nothing writes.
  property_get("UpSetup", id, VarType::Bstr, [this](Args&, Value& r) {
    r = Value::bstr(Text1.Text.get());
    return objhost::S_OK;
  });
  property_put("UpSetup", id, VarType::Bstr, [this](Args& a, Value&) {
    // Show_Sequence is what acts on this value, so a put made after the control has been shown
    // starts nothing until the next Show.
    UpSetup_ = a[0].as_text();
    return objhost::S_OK;
  });
  method("Get_Update_ListLoad", next(), {}, VarType::Empty, [this](Args&, Value&) {
    Quietly([&] { Get_Update_ListLoad(); });
    return objhost::S_OK;
  });
  method("Unload_Update_List", next(), {{"Strstr", VarType::Bstr, kText}}, VarType::Empty,
         [this, text_of](Args& a, Value&) {
           Quietly([&] { Unload_Update_List(text_of(a, 0)); });
           return objhost::S_OK;
         });
  method("Get_File_Size", next(), {}, VarType::I4, [this](Args&, Value& r) {
    Quietly([&] { r = Value::i4(Get_File_Size()); });
    return objhost::S_OK;
  });
  method("Get_Curfile_Size", next(), {{"parId", VarType::Bstr, kText}}, VarType::I4,
         [this, text_of](Args& a, Value& r) {
           Quietly([&] { r = Value::i4(Get_Curfile_Size(text_of(a, 0))); });
           return objhost::S_OK;
         });
  method("Get_Update_List", next(), {}, VarType::Empty, [this](Args&, Value&) {
    Quietly([&] { Get_Update_List(); });
    return objhost::S_OK;
  });
  method("Get_Check_Label_Caption", next(),
         {{"parId", VarType::Bstr, kText}, {"Index", VarType::I2, Param::kByRef}, {"parStr", VarType::Bstr, kText}},
         VarType::Empty, [this, text_of](Args& a, Value&) {
           Quietly([&] { Get_Check_Label_Caption(text_of(a, 0), static_cast<int16_t>(a[1].as_int()), text_of(a, 2)); });
           return objhost::S_OK;
         });
  method("Get_ListCount", next(), {}, VarType::I2, [this](Args&, Value& r) {
    Quietly([&] { r = Value::i2(Get_ListCount()); });
    return objhost::S_OK;
  });
  method("Get_Update_Scroll", next(), {{"par", VarType::I2, Param::kByRef}}, VarType::Empty, none);
  method("User_Starting", next(), {}, VarType::Empty, [this](Args&, Value&) {
    Quietly([&] { User_Starting(); });
    return objhost::S_OK;
  });
  method("User_SelectItem_Msg", next(), {}, VarType::Empty, [this](Args&, Value&) {
    Quietly([&] { User_SelectItem_Msg(); });
    return objhost::S_OK;
  });
  method("Restart_UserControl", next(), {}, VarType::Empty, [this](Args&, Value&) {
    Quietly([&] { Restart_UserControl(); });
    return objhost::S_OK;
  });
  method("cmd_Setup_Total_Click_Check", next(), {}, VarType::Empty, [this](Args&, Value&) {
    cmd_Setup_Total_Click_Check();
    return objhost::S_OK;
  });
  method("Total_Install_Silent_Disable_Check", next(), {}, VarType::Bool, [this](Args&, Value& r) {
    Quietly([&] { r = Value::boolean(Total_Install_Silent_Disable_Check()); });
    return objhost::S_OK;
  });
  method("User_Mouse_Reset", next(), {}, VarType::Empty, [this](Args&, Value&) {
    Quietly([&] { User_Mouse_Reset(); });
    return objhost::S_OK;
  });
  method("Get_CurSelect_Case", next(), {{"parId", VarType::Bstr, kText}}, VarType::Bool,
         [this, text_of](Args& a, Value& r) {
           Quietly([&] { r = Value::boolean(Get_CurSelect_Case(text_of(a, 0))); });
           return objhost::S_OK;
         });
  method("Get_File_Count", next(), {}, VarType::I4, [this](Args&, Value& r) {
    Quietly([&] { r = Value::i4(Get_File_Count()); });
    return objhost::S_OK;
  });
  method("List_Load_Detail", next(), {{"parStr", VarType::Bstr, kText}}, VarType::Empty,
         [this, text_of](Args& a, Value&) {
           Quietly([&] { List_Load_Detail(text_of(a, 0)); });
           return objhost::S_OK;
         });
  method("img_Detail_Click", next(), {}, VarType::Empty, none);
  method("img_TotSelect_Click", next(), {}, VarType::Empty, [this](Args&, Value&) {
    Quietly([&] { img_TotSelect_Click(); });
    return objhost::S_OK;
  });
  method("img_TotUNSelect_Click", next(), {}, VarType::Empty, [this](Args&, Value&) {
    Quietly([&] { img_TotUNSelect_Click(); });
    return objhost::S_OK;
  });
  // The install start's failures reach the page as an error of the call.
  method("cmd_Setup_Total_Click", next(), {}, VarType::Empty, [this](Args&, Value&) {
    try {
      cmd_Setup_Total_Click();
    } catch (const std::exception&) {
      return objhost::E_FAIL;
    }
    return objhost::S_OK;
  });
  // Again one id for both halves, so this property also advances the slot count by one only.
  id = next();
  property_get("User_Ocx_Set_Size", id, VarType::Bstr, [this](Args&, Value& r) {
    r = Value::bstr(User_Ocx_Set_Size_);
    return objhost::S_OK;
  });
  property_put("User_Ocx_Set_Size", id, VarType::Bstr, [this](Args& a, Value&) {
    User_Ocx_Set_Size_ = a[0].as_text();
    return objhost::S_OK;
  });
  method("Parent_Frame_SetSize", next(), {}, VarType::Empty, none);
  method("img_Detail_Check", next(), {{"parStr", VarType::Bstr, kText}}, VarType::Empty, none);
  method("Parent_Scroll", next(), {}, VarType::Empty, none);
  method("User_Pic_Starting", next(), {}, VarType::Empty, [this](Args&, Value&) {
    Quietly([&] { User_Pic_Starting(); });
    return objhost::S_OK;
  });
  method("Top_Priority_Check", next(), {}, VarType::Empty, none);
  method("Get_Updata_Priority", next(), {{"parId", VarType::Bstr, kText}}, VarType::Bool, [](Args&, Value& r) {
    // The answer is false for every id; parId is not looked at.
    r = Value::boolean(false);
    return objhost::S_OK;
  });
  method("Set_Priority_Txt", next(), {{"parId", VarType::Bstr, kText}, {"parIndex", VarType::I2, Param::kByRef}},
         VarType::Empty, none);
  method("User_Condition_Value_Check", next(),
         {{"parStr", VarType::Bstr, kText},
          {"parSelGet", VarType::Bstr, kText},
          {"parSelSet", VarType::Bstr, kText},
          {"parId", VarType::Bstr, kText}},
         VarType::Empty, [this, text_of](Args& a, Value&) {
           // The page may pass any texts here, so the method's handling of an empty or "0" list
           // also covers calls that no row click made.
           Quietly([&] { User_Condition_Value_Check(text_of(a, 0), text_of(a, 1), text_of(a, 2), text_of(a, 3)); });
           return objhost::S_OK;
         });
  method("Get_File_PathFind", next(), {{"parId", VarType::Bstr, kText}}, VarType::Bstr,
         [this, text_of](Args& a, Value& r) {
           Quietly([&] { r = Value::bstr(Get_File_PathFind(text_of(a, 0))); });
           return objhost::S_OK;
         });
  method("Set_User_ToolTip", next(),
         {{"Index", VarType::I2, Param::kByRef}, {"strDesc", VarType::Bstr, kText}, {"BiGo", VarType::Bstr, kText}},
         VarType::Empty, [this, text_of](Args& a, Value&) {
           Quietly([&] { Set_User_ToolTip(static_cast<int16_t>(a[0].as_int()), text_of(a, 1), text_of(a, 2)); });
           return objhost::S_OK;
         });
  method("Web_FileUp_Check", next(), {{"parId", VarType::Bstr, kText}}, VarType::Bstr,
         [this, text_of](Args& a, Value& r) {
           Quietly([&] { r = Value::bstr(Web_FileUp_Check(text_of(a, 0))); });
           return objhost::S_OK;
         });
}

// ---- object safety ----

namespace {

// The three persistence interfaces are treated alike by both safety methods, which is why the test
// stands on its own.
bool Persistence(std::string_view iid) {
  return iid == objhost::IID_IPersistStorage || iid == objhost::IID_IPersistStream ||
         iid == objhost::IID_IPersistPropertyBag;
}

}  // namespace

// The supported options are filled in before the interface is looked at, so the caller receives
// them even with E_NOINTERFACE. The enabled option is the caller one for IDispatch and the data
// one for the persistence interfaces.
HRESULT tessalyausetup::GetInterfaceSafetyOptions(std::string_view iid, uint32_t& supported, uint32_t& enabled) {
  const std::string text = Iid_To_Text(iid);
  supported = objhost::INTERFACESAFE_FOR_UNTRUSTED_CALLER | objhost::INTERFACESAFE_FOR_UNTRUSTED_DATA;
  if (text == objhost::IID_IDispatch) {
    enabled = objhost::INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    return objhost::S_OK;
  }
  if (Persistence(text)) {
    enabled |= objhost::INTERFACESAFE_FOR_UNTRUSTED_DATA;
    return objhost::S_OK;
  }
  return objhost::E_NOINTERFACE;
}

HRESULT tessalyausetup::SetInterfaceSafetyOptions(std::string_view iid, uint32_t mask, uint32_t enabled) {
  const std::string text = Iid_To_Text(iid);
  // Only bits set in both the mask and the options count, and the outcome must be exactly the one
  // option that the interface takes. For IDispatch, mask 3 with options 1 gives 1 and succeeds,
  // while mask 3 with options 3 gives 3 and fails, as does mask 1 with options 0.
  const uint32_t wanted = mask & enabled;
  if (text == objhost::IID_IDispatch) {
    if (wanted != objhost::INTERFACESAFE_FOR_UNTRUSTED_CALLER) return objhost::E_FAIL;
    // The flag is the one whose address Members_Define handed to the sample members, so they see
    // the change at once. Success for a persistence interface stores nothing.
    safe_for_scripting_ = true;
    return objhost::S_OK;
  }
  if (Persistence(text)) return wanted == objhost::INTERFACESAFE_FOR_UNTRUSTED_DATA ? objhost::S_OK : objhost::E_FAIL;
  return objhost::E_NOINTERFACE;
}

// ---- lifecycle ----

void tessalyausetup::UserControl_ReadProperties(const objhost::PropertyBag& bag) {
  forms::Do_Events();
  Value v;
  // A bag without the property leaves the text of the hidden box, and a value other than "START"
  // means that Show will not fill the list.
  UpSetup_ = bag.Read("UpSetup", v) ? v.as_text() : Text1.Text.get();
}

void tessalyausetup::UserControl_Show() {
  // A step that throws ends the sequence where it stands; what was loaded up to then stays in the
  // module.
  Quietly([&] { Show_Sequence(); });
}

// Takes down the tooltips, then the rows, then the dialogs, and lets pending messages run in
// between. A failure on the way skips the remaining steps, but UserControl_Terminate unloads the
// windows once more.
void tessalyausetup::UserControl_Hide() {
  Quietly([&] {
    title_tips_ = cTTips();
    icon_tips_ = cTTips();
    Unload_Update_List("0");
    forms::Do_Events();
    Windows().Unload_All();
    forms::Do_Events();
  });
}

// Needed besides the same call in UserControl_Hide, for a control that ends without a completed
// Hide.
void tessalyausetup::UserControl_Terminate() { Windows().Unload_All(); }

// Runs in stages: sizes, then facts and folders, then the page check, and last the pictures and
// the list. The returns in between are silent and undo nothing, so a later Show starts over from
// the top and reloads the values.
void tessalyausetup::Show_Sequence() {
  forms::Form& f = form();
  f.BackColor = kBack;
  f.Width = kWidth;
  Picture1.Width = kWidth;
  Check1(0).Width = 200;
  lbl_Title(0).Width = 4965;
  lbl_label(0).Width = 4965;
  cmd_Setup(0).Left = 6120;
  cmd_Cancel(0).Left = 7150;

  // Comes first because the OS code and the engine's Windows folder are both derived from these
  // facts.
  common::Win_Folders_Load(m_.Facts);
  m_.Os_Code = common::Os_Short_Code(m_.Facts);

  m_.Data_Folder = common::Center_Ini_Read("autoplay", "inst_path");
  // The folder must be settled before any Data_File call. Names are appended to it without a
  // separator, so a stored inst_path has to end in "\", as the folder from Component_Folder does.
  if (m_.Data_Folder.empty()) m_.Data_Folder = Component_Folder();
  // The engine holds its own copies of these values, so they have to be handed over again whenever
  // the module's change.
  m_.Engine.Inst_Path = m_.Data_Folder;
  m_.Engine.Windows_Dir = m_.Facts.Windows_Dir;
  m_.Engine.Os_Code = m_.Os_Code;

  // The finder's page reads web_detect; every Show clears it. A missing file or element ends
  // the sequence here.
  plat::XmlDoc master;
  const std::string master_path = m_.Data_File("html\\norvikmaster.xml");
  if (!master.load(master_path)) return;
  const auto web_detect = master.select_single("//web_detect");
  if (!web_detect) return;
  plat::xml_set_text(web_detect, "0");
  master.save(master_path);

  common::Server_Names_Load(m_.Server);
  m_.Setup_Dir = common::Center_Ini_Read("autoplay", "setupdir");
  forms::Do_Events();
  m_.Full_Setup_Dir = common::Center_Ini_Read("autoplay", "fullsetupdir");

  // Folders, server names and the cleared web_detect are already in place when a page code other
  // than "1" stops the sequence; only the colours, the language and the list are held back.
  if (!Page_Check(m_)) return;

  // The case of the value does not matter, so "start" works as well. With any other value the
  // control keeps its loaded facts but shows no list.
  if (plat::ascii_upper(UpSetup_) == "START") {
    Shape_CBack(0).FillColor = forms::RGB(240, 240, 240);
    Shape_IBack(0).FillColor = forms::RGB(245, 245, 245);
    Shape_TBack(0).FillColor = kTitleBack;
    for (int k = 0; k < 3; ++k) {
      Shape_T(k).ForeColor = forms::RGB(113, 113, 113);
      Shape_T(k).BackColor = kBack;
    }
    for (auto* l : {&lbl_Img_Left(0), &lbl_Img_Mid(0), &lbl_Img_Right(0)}) l->ForeColor = kText;
    lbl_Title(0).ForeColor = kText;
    lbl_Title(0).BackColor = kTitleBack;
    lbl_label(0).ForeColor = kText;
    Picture1.BackColor = kBack;

    // Must precede the picture step, because Picture_Folder chooses by Language: "Korean" gives
    // the kor folder and anything else, an empty text included, gives eng.
    m_.Language = common::Language_Info_Get(m_.Facts);
    m_.Facts.Lang_Name = m_.Language;
    plat::XmlDoc driver;
    // A driver file that does not load leaves the model name of an earlier Show in place, while a
    // loaded one without a MODEL element empties it.
    if (driver.load(m_.Data_File(engine::kDriverXml))) {
      const auto model = driver.select_single("//MODEL");
      m_.Engine.Model_Name = model ? plat::xml_text(model) : std::string();
    }
    m_.Engine.Lang_Code = m_.Facts.Lang_Code;

    // Asked again before each of the two start steps, since the code is read afresh every time and
    // may have changed while messages ran.
    if (!Page_Check(m_)) return;
    User_Pic_Starting();
    forms::Do_Events();
    if (!Page_Check(m_)) return;
    User_Starting();
    forms::Do_Events();
  }
  // LockWindowUpdate and back: the control is drawn once, whole.
  forms::Do_Events();
  forms::Do_Events();
}

void tessalyausetup::User_Pic_Starting() {
  // Works out the picture folder of the language and keeps nothing.
  (void)m_.Picture_Folder();
}

}  // namespace pagecontrols
