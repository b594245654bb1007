#pragma once
// Connecting to the machine's WMI service (IWbemLocator::ConnectServer to root\cimv2).
//
// machine.ini:
//   [wmi] connect_hangs=1   the connect blocks (as on a machine whose WMI service is still
//                           starting) until the fact is set back to 0
//   [wmi] connect_ms=N      the connect takes N milliseconds before it answers [0]

namespace plat {

// True when the connection is made (WMI available); false when WMI cannot be reached.
bool wmi_connect();

}  // namespace plat
