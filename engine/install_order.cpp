#include "engine/install_order.h"

#include <unordered_set>

#include "engine/engine.h"
#include "engine/item_list.h"
#include "engine/update_data.h"
#include "forms/loop.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

std::string Select_Get(const Engine& e, std::string_view id, const char* flag) {
  plat::XmlDoc list;
  if (!list.load(Data_File_Path(e, kUpList1Xml))) return {};
  const auto item = Item_Record_Find(list.doc(), id);
  if (!item || plat::xml_attr(item, "setup") != "0") return {};
  return plat::xml_attr(item, flag) == "1" ? "1" : "0";
}

// One ordering walk over the window's lists. placed mirrors List1; on_path holds the ids
// whose prerequisites are being placed, so that meeting one again (a cycle) ends there.
struct Order_Walk {
  Order_Lists& w;
  std::unordered_set<std::string> placed;
  std::unordered_set<std::string> on_path;

  explicit Order_Walk(Order_Lists& lists) : w(lists), placed(lists.List1.begin(), lists.List1.end()) {}

  void place(const std::string& id) {
    if (placed.insert(id).second) w.List1.push_back(id);
  }

  void add(std::string_view prerequisites) {
    for (const auto& raw : plat::split(prerequisites, ',')) {
      const std::string part = plat::trim(raw);
      for (size_t j = 0; j < w.List2.size(); ++j) {
        if (w.List2[j] != part) continue;
        const std::string id = w.List2[j];
        // An id already placed had its prerequisites placed before it; walking them again
        // would change nothing and, over shared prerequisites, cost without bound.
        if (placed.count(id)) continue;
        // An id whose own walk is under way comes back through a cycle: it is placed when
        // that walk ends, after what it waits for.
        if (on_path.count(id)) continue;
        const std::string pre = j < w.List3.size() ? w.List3[j] : std::string("0");
        if (pre != "0") {
          on_path.insert(id);
          add(pre);
          on_path.erase(id);
        }
        place(id);
      }
    }
  }
};

}  // namespace

std::string Condition_Get(const Engine& e, std::string_view id) {
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return {};
  const auto rec = Update_Record_Find(down.doc(), id);
  if (!rec) return {};
  return plat::trim(up_value(rec, up_condition));
}

std::string Dependent_Ids_Get(const Engine& e, std::string_view id) {
  if (id.empty()) return {};
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return {};
  std::string out;
  for (const auto& x : down.select_all("//user_update")) {
    // Whole ids only: a record that needs XAB_D_12 does not depend on AB_D_1.
    bool names_id = false;
    for (const auto& part : plat::split(up_value(x.node(), up_condition), ','))
      if (plat::trim(part) == id) names_id = true;
    if (!names_id) continue;
    if (!out.empty()) out += ",";
    out += plat::trim(up_value(x.node(), up_listid));
  }
  return out;
}

std::string Down_Select_Get(const Engine& e, std::string_view id) { return Select_Get(e, id, "downselect"); }

std::string Setup_Select_Get(const Engine& e, std::string_view id) { return Select_Get(e, id, "setupselect"); }

void Install_Order_Make(Order_Lists& w) {
  bool any_prerequisite = false;
  for (size_t i = 0; i < w.List2.size(); ++i) {
    if (i < w.List3.size() && w.List3[i] != "0")
      any_prerequisite = true;
    else
      w.List1.push_back(w.List2[i]);
    forms::Do_Events();
    forms::Sleep(10);
  }
  if (!any_prerequisite) return;
  Order_Walk walk(w);
  for (size_t i = 0; i < w.List2.size(); ++i) {
    if (i >= w.List3.size() || w.List3[i] == "0") continue;
    const std::string id = w.List2[i];
    walk.on_path.insert(id);
    walk.add(w.List3[i]);
    walk.on_path.erase(id);
    walk.place(id);
  }
}

void Install_Order_Add(Order_Lists& w, std::string_view prerequisites) {
  Order_Walk walk(w);
  walk.add(prerequisites);
}

}  // namespace engine
