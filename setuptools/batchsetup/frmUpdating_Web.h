#pragma once
// batchsetup's install window for the run lists that carry full item records (modes 2 to
// 5): each pending item is installed from its record alone. It never touches the tray
// state key [userinfo] current.

#include <string>
#include <string_view>

#include "setuptools/batchsetup/frmUpdating.h"

namespace setuptools {

// The fields of one full run-list record (backslashes as stored).
struct Web_Item {
  std::string Id, Desc, Server, Zip, Path, Type, Silent, Silent_Par, Excep;
};

class frmUpdating_Web : public Install_Window {
 public:
  explicit frmUpdating_Web(Batch_Program& p);

  // The item loop.
  void User_Update_Starting_Web();
  // Installs one item from its record.
  void File_Installing(const Web_Item& item);

 protected:
  void Run() override;
  bool Owns_Current() const override { return false; }
  std::string Background_Picture() const override;
};

}  // namespace setuptools
