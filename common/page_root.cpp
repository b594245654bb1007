#include "common/page_root.h"

#include "objhost/host.h"
#include "platform/text.h"

namespace common {

std::string set_install_page_root(std::string_view inst_path) {
  std::string root = plat::trim(inst_path);
  if (!root.empty()) {
    if (root.back() != '\\') root += '\\';
    root += "html\\";
  }
  objhost::set_page_root(root);
  return root;
}

}  // namespace common
