#pragma once
// Model detection: the model code, maker, model text, subsystem text, BIOS version and
// machine ID of the device list.

#include <string>

#include "hwdetect/Hw_Scan.h"

namespace hwdetect {

constexpr std::string_view kModelList = "modellist.xml";
constexpr std::string_view kMachineIdFile = "norvikpellamuid.ini";

// How long the scan waits for WMI to answer a connect.
constexpr int kWmiConnectLimitMs = 30000;

std::string Wmi_Model_Get();
std::string Wmi_Maker_Get();
std::string Bios_Version_Get();

// The model code by the model list (document text already unscrambled), the model text, the
// subsystem text and the computer type letter, before the edition rules. matched tells
// whether a list element matched.
std::string Model_List_Code(const std::string& list_text, const std::string& model, const std::string& subsys,
                            bool& matched);

// The rewrite rules over a model code (rules 1 to 4 of the configuration).
std::string Model_Rewrite(const Hw_Rules& r, const std::string& code, const std::string& model, bool matched,
                          const std::string& hw_type, const std::string& os_code, const std::string& platform);

void Model_Detect(Hw_Scan& s);

}  // namespace hwdetect
