// ncu-mainpages: the main program (tessaly.exe of the current machine, NCU_MACHINE) on the
// screen as a person uses it. The tool starts the program from its install folder and walks
// its road with real pointer clicks of the display: the start page and its version window;
// every item of the left menu, of the updates sub-menu and of the top bar, twice, so that
// each page follows another; the options page and its network panel; the update menu with a
// row unticked and ticked again; Install, with its download-and-install window and the
// insert-CD question answered No; Clear all and Select all after the run; a second start;
// the close button and Yes. Each step is told with what went wrong in it (its own checks and
// what the program logged: a form at the screen's corner, past its edges or with a text cut, a
// page script error), and with --screenshots the machine's screen is saved after it
// (NN-step.png). The program is ended by its id.
//   ncu-mainpages [--screenshots DIR] [--faults FILE --server-log FILE --cut URLPATH]
// --faults/--server-log: the local update server's faults file and request log; --cut: a file
// of the site whose first download is cut short (the fault is taken back once the server has
// been asked for it).
#include <QFile>
#include <cstring>
#include <string>
#include <vector>

#include "tools/cli.h"
#include "tools/gallery/main_road.h"
#include "tools/gallery/tool_start.h"

namespace {

std::string read_all(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

void write_all(const std::string& path, const std::string& text) {
  QFile f(QString::fromStdString(path + ".new"));
  if (f.open(QIODevice::WriteOnly)) {
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    QFile::remove(QString::fromStdString(path));
    f.rename(QString::fromStdString(path));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string faults, server_log, cut;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc && cli::is_name(argv[i + 1]);
    if (std::strcmp(argv[i], "--faults") == 0 && value)
      faults = argv[++i];
    else if (std::strcmp(argv[i], "--server-log") == 0 && value)
      server_log = argv[++i];
    else if (std::strcmp(argv[i], "--cut") == 0 && value)
      cut = argv[++i];
    else
      rest.push_back(argv[i]);
  }
  std::string dir;
  if (const int code = gallery::tool_start(static_cast<int>(rest.size()), rest.data(), "ncu-mainpages", dir, true,
                                           " [--faults FILE --server-log FILE --cut URLPATH]"))
    return code;

  mainroad::Hooks hooks;
  bool cut_armed = false;
  if (!faults.empty() && !cut.empty()) {
    hooks.before_install = [&] {
      write_all(faults, read_all(faults) + cut + " cut=2000\n");
      cut_armed = true;
    };
    // Once the server was asked for the file, the next try gets it whole.
    hooks.poll = [&] {
      if (!cut_armed || server_log.empty()) return;
      if (read_all(server_log).find("\"path\":\"" + cut + "\"") == std::string::npos) return;
      std::string text = read_all(faults);
      const size_t at = text.find(cut + " cut=2000\n");
      if (at != std::string::npos) text.erase(at, cut.size() + 10);
      write_all(faults, text);
      cut_armed = false;
    };
  }
  hooks.after_step = road::tool_after_step(dir);
  return road::tool_walk<mainroad::Road>(hooks);
}
