#pragma once
// The check program: the maker and the model family code of the computer, from WMI, into
// the settings file ([userinfo] cmaker and cmodel).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hwdetect/hw_settings.h"

namespace hwdetect {

// How long the check program waits for WMI to answer its connect, and the step of its
// waiting thread.
constexpr int kCheckWmiLimitMs = 30000;
constexpr int kWaitThreadStepMs = 300;
constexpr size_t kWmiTextChars = 255;

// The 64-bit flag: NT, major version 5, minor version above 1.
bool DetectX64Flag();

// The family code of a model text by the table (first matching row), else the text itself.
// mce is asked only when a row needs it.
std::string Model_Family(const std::vector<Family_Row>& table, const std::string& model, bool x64,
                         const std::function<bool()>& mce);

// Writes [userinfo] cmaker and cmodel into the settings file; nothing when WMI gives no
// instance.
void WriteModelFamily(const std::vector<Family_Row>& table, std::string_view settings_path);

// The whole program; its exit code (always 0).
int Check_Main(std::string_view program_dir);

}  // namespace hwdetect
