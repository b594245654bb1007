/*
 * Changes the urgent window's choices directly in the item list file and reads sizes from the
 * catalogue. Both select functions go through Flags_Set, which loads the file, changes it and
 * saves it once.
 */
#include "traycenter/mod_Priority.h"

#include <initializer_list>

#include "engine/engine.h"
#include "engine/update_data.h"
#include "forms/forms.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

namespace {

// The pause after each id, as the flags of one id are set.
constexpr int kPerIdPauseMs = 10;

// Sets the three selection flags together on each listed id, so they do not drift apart; if the
// list cannot be loaded, nothing is written.
void Flags_Set(Tray_Program& p, const forms::ListBox& ids, std::string_view value) {
  plat::XmlDoc doc;
  const std::string path = engine::Data_File_Path(p.e, engine::kUpList1Xml);
  if (!doc.load(path)) return;
  for (int i = 0; i < ids.ListCount(); ++i) {
    const pugi::xml_node item = doc.select_single("//item[@id=" + plat::xpath_literal(ids.List(i)) + "]");
    if (item)
      for (const char* flag : {"downselect", "curselect", "setupselect"}) plat::xml_set_attr(item, flag, value);
    forms::Sleep(kPerIdPauseMs);
  }
  doc.save(path);
}

}  // namespace

void Pri_Others_Unselect(Tray_Program& p, frmPri& f) { Flags_Set(p, f.List2, "0"); }

void Pri_Items_Select(Tray_Program& p, frmPri& f, std::string_view mode) {
  Flags_Set(p, mode == "1" ? f.List1 : f.List2, "1");
}

int64_t Pri_Size_Get(Tray_Program& p, std::string_view id) {
  plat::XmlDoc doc;
  if (!doc.load(engine::Data_File_Path(p.e, engine::kUpDownXml))) return 0;
  const pugi::xml_node rec = engine::Update_Record_Find(doc.doc(), id);
  if (!rec) return 0;
  const std::string size = plat::trim(plat::xml_attr(rec, "up_filesize"));
  // Only plain digits count as a size: "2048" gives 2048, while "2,048", "-1" or an empty text
  // gives 0.
  if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos) return 0;
  return plat::parse_int(size).value_or(0);
}

}  // namespace traycenter
