#pragma once
// The install checklist window that the start window's Details button opens: the downloaded
// items not yet installed, ticked for install; its start button ends the main program and
// opens the install window.

#include "traycenter/check_list_window.h"

namespace traycenter {

class frmUpdate_Detail : public Check_List_Window {
 public:
  explicit frmUpdate_Detail(Tray_Program& p);
  bool download_list() const override { return false; }
  void select_save(std::string_view id, std::string_view value) override;
  std::string select_get(std::string_view id) override;

 protected:
  void start_run() override;
};

}  // namespace traycenter
