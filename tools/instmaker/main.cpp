// ncu-instmaker: writes an installer for the update server and for tests: the installer
// stand-in (outside/installer) with its actions appended as a trailer. Prints the size of
// the file written, the number a catalogue entry gives as up_filesize.
//
//   ncu-instmaker OUT [--base FILE] ACTION...
//     --reg KEY NAME VALUE     set a text value (KEY a full path: HKEY_LOCAL_MACHINE\...)
//     --dword KEY NAME N       set a number value
//     --file WINPATH HOSTFILE  write a file with the bytes of a host file (an unpacked setup)
//     --text WINPATH TEXT      write a file with the text
//     --linger MS              run on for that long
//     --child COMMANDLINE      start a program
//     --window CAPTION         open a window with that caption
//     --exit CODE              exit code at the end
//     --driver HWID INF LIBRARY  install the driver of the INF file or folder for the present
//                              device that HWID names, through the device-install library
//                              (a Windows path), as a driver package's setup does
//
// Actions run in the order given. The stand-in is taken from --base, else from the
// "installer" program beside this one.

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "outside/installer/trailer.h"
#include "platform/hostfile.h"
#include "tools/cli.h"

namespace fs = std::filesystem;

namespace {

int usage(bool asked = false) {
  return cli::usage(
      "usage: ncu-instmaker OUT [--base FILE] [--reg KEY NAME VALUE] [--dword KEY NAME N]\n"
      "         [--file WINPATH HOSTFILE] [--text WINPATH TEXT] [--linger MS]\n"
      "         [--child COMMANDLINE] [--window CAPTION] [--exit CODE]\n"
      "         [--driver HWID INF LIBRARY] ...\n",
      asked, 2);
}

int fail(const std::string& msg) {
  std::cerr << "ncu-instmaker: " << msg << "\n";
  return 1;
}

fs::path self_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(".") : exe.parent_path();
}

// How many values each option takes.
int arity(const std::string& opt) {
  if (opt == "--reg" || opt == "--dword" || opt == "--driver") return 3;
  if (opt == "--file" || opt == "--text") return 2;
  if (opt == "--linger" || opt == "--child" || opt == "--window" || opt == "--exit" || opt == "--base") return 1;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (cli::help_asked(argc, argv)) return usage(true);
  if (argc < 2 || !cli::is_name(argv[1])) return usage();
  const fs::path out = argv[1];
  fs::path base = self_dir() / "installer";
  std::vector<installer::Action> actions;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    const int n = arity(opt);
    if (n < 0 || i + n >= argc) return usage();
    std::vector<std::string> v(argv + i + 1, argv + i + 1 + n);
    i += n;
    if (opt == "--base") {
      base = v[0];
    } else if (opt == "--reg") {
      actions.push_back({"reg", {v[0], v[1], "sz", v[2]}, ""});
    } else if (opt == "--dword") {
      actions.push_back({"reg", {v[0], v[1], "dword", v[2]}, ""});
    } else if (opt == "--file") {
      const auto bytes = plat::host_read(v[1]);
      if (!bytes) return fail("cannot read " + v[1]);
      actions.push_back({"file", {v[0]}, *bytes});
    } else if (opt == "--text") {
      actions.push_back({"file", {v[0]}, v[1]});
    } else if (opt == "--driver") {
      actions.push_back({"driver", v, ""});
    } else {
      actions.push_back({opt.substr(2), {v[0]}, ""});
    }
  }
  const auto program = plat::host_read(base);
  if (!program) return fail("cannot read the installer stand-in " + base.string());
  const auto trailer = installer::trailer_build(actions);
  if (!trailer) return fail("a value holds a tab or a line end");
  // A stand-in that already carries actions is taken without them.
  const std::string bytes = std::string(installer::trailer_strip(*program)) + *trailer;
  if (!plat::host_replace(out, bytes)) return fail("cannot write " + out.string());
  std::error_code ec;
  fs::permissions(out, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                  ec);
  std::cout << bytes.size() << "\n";
  return 0;
}
