#pragma once
// Prerequisite order of a run and the selection lookups that keep a selection consistent
// with the prerequisites of the applicable list (up_condition).

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Engine;

// The three hidden lists of a window that orders updates: List2 the selected ids, List3 in
// the same row the prerequisite list of that id (Condition_Get, "0" when empty), List1 the
// ordered ids. Ids are compared exactly.
struct Order_Lists {
  std::vector<std::string> List1;
  std::vector<std::string> List2;
  std::vector<std::string> List3;
};

// Trimmed up_condition of the applicable-list record of the id; "" when there is none.
std::string Condition_Get(const Engine& e, std::string_view id);

// The trimmed up_listid of every applicable-list record whose up_condition, split at ","
// and each part trimmed, names the id exactly; in document order, joined by ","; "" when
// there is none.
std::string Dependent_Ids_Get(const Engine& e, std::string_view id);

// Selection state of an item of the item list that is not installed: "1" when its
// downselect (setupselect) is "1", else "0"; "" when the item is missing or its setup is
// not "0".
std::string Down_Select_Get(const Engine& e, std::string_view id);
std::string Setup_Select_Get(const Engine& e, std::string_view id);

// Fills List1 in install order: the selected ids without prerequisites first, in their
// row order; then each id with prerequisites after its selected prerequisites, depth first;
// every id once. An id that is, directly or through others, its own prerequisite is placed
// once and its walk goes no deeper. Window messages run after each row of the first pass.
void Install_Order_Make(Order_Lists& w);

// Adds the selected ids of one prerequisite list, each after its own prerequisites.
void Install_Order_Add(Order_Lists& w, std::string_view prerequisites);

}  // namespace engine
