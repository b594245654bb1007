// Stand-in bodies of the main window's side of the start, until the window itself is built:
// the start procedure links and runs to its end, and the process then ends with no window.

#include "mainapp/main_window.h"

#include "mainapp/Main_Program.h"

namespace mainapp {

void Main_Window_Load(Main_Program&) {}

void Prev_Instance_Forward(Main_Program&, std::string_view) {}

bool Product_CD_Check(Main_Program& p) {
  p.CD_Present = false;
  return false;
}

}  // namespace mainapp
