#pragma once
// The hardware scan's configuration: hwrules.ini in the program folder, shared by hwscan.exe,
// check.exe and devprobe.dll. It holds what belongs to the maker's machines rather than to
// the programs: the probe's caller access string, the model rewrite rules, the model family
// table of the check program and the fixed device entries. Format: hwdetect/data/hwrules.ini.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hwdetect {

// The file name in the program folder.
constexpr std::string_view kRulesFile = "hwrules.ini";

// The one-byte key of the scrambled model list; the scrambling tool uses the same.
constexpr uint8_t kScrambleKey = 0x5A;

// The header text that a scrambled file's 50-byte text field begins with.
constexpr std::string_view kScrambleMark = "upeate";
constexpr size_t kScrambleHeaderBytes = 51;
constexpr size_t kScrambleTextBytes = 50;

// A row of the model family table.
struct Family_Row {
  int kind = 0;                    // 1 to 7
  std::vector<std::string> texts;  // match texts (kind 6: first and fifth letter; kind 7: text and last letter)
  int window = 0;                  // kind 5: 2 or 5 leading characters
  std::string code;                // plain code
  std::string mce_code;            // kinds 3, 4, 6, 7
  std::string code64;              // kinds 2, 3
};

struct Hw_Rules {
  std::string access;  // [probe] access

  // Model rewrite rules.
  struct Desktop_Pattern {
    std::string first, last, code;
    size_t length = 0;
  };
  std::vector<Desktop_Pattern> desktop;
  struct Mce_Models {
    std::vector<std::string> models;
    std::string code;
  };
  std::vector<Mce_Models> mce_models;
  struct Edition_Pair {
    std::string first, second, code64;
  };
  std::vector<Edition_Pair> edition;
  struct Mce_Variant {
    std::string family, variant;
  };
  std::vector<Mce_Variant> mce_variant;

  std::vector<Family_Row> family;

  // Fixed device entries.
  std::string vfd_exempt_model;
  std::string dmb_model;
  std::string dmb_name, dmb_provider, dmb_hwid, dmb_service;
};

// Reads the rules of the file at a Windows path; a missing file or key leaves defaults
// (no rows, empty texts).
Hw_Rules Hw_Rules_Load(std::string_view win_path);

}  // namespace hwdetect
