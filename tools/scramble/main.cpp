// ncuscramble: writes a file in the scrambled form the hardware scan reads (the model list):
// the header with its mark, then the content combined with the shared key.
//
//   ncuscramble IN OUT        scrambles IN into OUT
//   ncuscramble -d IN OUT     the plain content of a scrambled IN into OUT

#include <cstring>
#include <iostream>

#include "hwdetect/modSecu.h"
#include "platform/hostfile.h"
#include "tools/cli.h"

int main(int argc, char** argv) {
  constexpr std::string_view kUsage = "usage: ncuscramble [-d] IN OUT\n";
  if (cli::help_asked(argc, argv)) return cli::usage(kUsage, true, 2);
  const bool decode = argc == 4 && std::strcmp(argv[1], "-d") == 0;
  if (argc != 3 && !decode) return cli::usage(kUsage, false, 2);
  const char* in = argv[decode ? 2 : 1];
  const char* out = argv[decode ? 3 : 2];
  if (!cli::is_name(in) || !cli::is_name(out)) return cli::usage(kUsage, false, 2);
  const auto bytes = plat::host_read(in);
  if (!bytes) {
    std::cerr << "ncuscramble: cannot read " << in << "\n";
    return 1;
  }
  std::string result;
  if (decode) {
    if (!hwdetect::Unscramble_Bytes(*bytes, result)) {
      std::cerr << "ncuscramble: " << in << " is not a scrambled file\n";
      return 1;
    }
  } else {
    result = hwdetect::Scramble_Bytes(*bytes);
  }
  if (!plat::host_replace(out, result)) {
    std::cerr << "ncuscramble: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}
