// ncuskins: draws the skins of the tray program's windows.
//   ncuskins OUTDIR [TABLE]   writes OUTDIR/kor/ and OUTDIR/eng/ (for a machine: its install
//                             folder's html/img)
#include <cstdio>
#include <string>

#include "tools/cli.h"
#include "tools/skins/skins.h"

int main(int argc, char** argv) {
  constexpr std::string_view kUsage = "usage: ncuskins OUTDIR [TABLE]\n";
  if (cli::help_asked(argc, argv)) return cli::usage(kUsage, true, 2);
  if (argc < 2 || argc > 3 || !cli::is_name(argv[1]) || (argc == 3 && !cli::is_name(argv[2])))
    return cli::usage(kUsage, false, 2);
  std::string error;
  if (!skins::write_skins(argv[1], error, argc == 3 ? argv[2] : "")) {
    std::fprintf(stderr, "ncuskins: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
