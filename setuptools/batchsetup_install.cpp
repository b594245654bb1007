/*
 * Answers the batch run's questions about a single item and shows the insert-CD prompt. The
 * lookups go to the engine and the downloaded update data, the item calls write an event with the
 * item's id, and the prompt hands its result back through the shared Dialog_Answer.
 */
#include "setuptools/batchsetup_install.h"

#include "engine/modSetup_FileSrc.h"
#include "engine/update_data.h"
#include "forms/dialogs.h"
#include "common/user_Msg.h"
#include "platform/events.h"
#include "platform/xml.h"
#include "setuptools/batchsetup_Main.h"

namespace setuptools {

bool Hdd_Item_Ready(Batch_Program& p, std::string_view id) { return engine::HDD_Item_Exists(p.e, id); }

bool Cd_Item_Ready(Batch_Program& p, std::string_view id) { return engine::CD_Item_Exists(p.e, id); }

bool Silent_Item(Batch_Program& p, std::string_view id) {
  plat::XmlDoc doc;
  // Without readable update data the item counts as not silent.
  if (!doc.load(engine::Data_File_Path(p.e, engine::kUpDownXml))) return false;
  const auto rec = engine::Update_Record_Find(doc.doc(), id);
  // Both values must be "1": type "2" with silent "1" gives false.
  return plat::xml_attr(rec, "up_setuptype") == "1" && plat::xml_attr(rec, "up_silent") == "1";
}

void Downloaded_Item_Install(Batch_Program&, Install_Window&, std::string_view id) {
  plat::log_event("batchsetup", {{"action", "install"}, {"id", std::string(id)}});
}

void Local_Item_Install(Batch_Program&, Install_Window&, std::string_view id) {
  plat::log_event("batchsetup", {{"action", "install"}, {"id", std::string(id)}});
}

void Record_Item_Install(Batch_Program&, Install_Window&, const Web_Item& item) {
  plat::log_event("batchsetup", {{"action", "install"}, {"id", item.Id}});
}

void Install_Setup_Kill(std::string_view) {}

void Cd_Prompt_Ask(Batch_Program& p) {
  p.MsgCDShow.Label1.Caption = common::Lang_Msg_Get("user_cd_msg1");
  p.MsgCDShow.Label2.Caption = common::Lang_Msg_Get("user_cd_msg2");
  // Reset before the modal show, so that an earlier confirmation cannot pass for an answer to this
  // prompt; the caller reads it once Show has returned.
  p.st.Dialog_Answer = 0;
  p.MsgCDShow.Show(forms::vbModal);
}

}  // namespace setuptools
