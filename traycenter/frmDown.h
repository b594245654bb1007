#pragma once
// The download checklist window that the popup's download offer and the icon's double
// click open: every offered item not yet installed, ticked for download; its start button
// runs the download. With nothing to offer it never shows and the download starts at once.

#include "traycenter/check_list_window.h"

namespace traycenter {

class frmDown : public Check_List_Window {
 public:
  explicit frmDown(Tray_Program& p);
  bool download_list() const override { return true; }
  void select_save(std::string_view id, std::string_view value) override;
  std::string select_get(std::string_view id) override;

 protected:
  void start_run() override;
};

}  // namespace traycenter
