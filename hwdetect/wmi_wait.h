#pragma once
// The bounded wait for a WMI connection.

namespace hwdetect {

// Connects to WMI, waiting at most limit_ms; false on a failed or late connection.
bool Wmi_Connect_Bounded(int limit_ms);

}  // namespace hwdetect
