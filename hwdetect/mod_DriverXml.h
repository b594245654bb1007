#pragma once
// The device list driver.xml: its document routines and the full scan that writes it.

#include <string_view>

#include "hwdetect/Hw_Scan.h"

namespace hwdetect {

constexpr std::string_view kDriverXml = "driver.xml";

void Driver_Xml_Create(Hw_Scan& s, std::string_view path);
void Driver_Xml_Add(Hw_Scan& s, std::string_view name, std::string_view text);
void Driver_Xml_Save(Hw_Scan& s, std::string_view path);

// Appends a device-form element with its six children in the special order (STATUS, VER,
// DRIVERDATE, NAME, PROVIDER, DETECTS/DETECT).
void Special_Element_Add(Hw_Scan& s, std::string_view tag, std::string_view status, std::string_view ver,
                         std::string_view date, std::string_view name, std::string_view provider,
                         std::string_view detect);

void HW_Scan_Run(Hw_Scan& s);

}  // namespace hwdetect
