/*
 * Holds XML texts that tests write to disk as the input files of the list builders. The texts
 * depend on each other: an entry of kSwList carries a device id or a key word, and the same word
 * stands in a DETECT of a pool or live list, which adds setup path, version and install condition.
 * Model, system id, OS and language must agree across them, so a change to one usually needs the
 * same change in the others. Being raw strings, they keep every backslash as typed, and doubled
 * ones reach the file doubled.
 */
#pragma once
// A small product CD's worth of lists for the list builders: the model catalogue, the device
// list, the driver and software pools, a live driver and software list, the localized texts
// and the local hotfix catalogue, all for the model NT-R560 (system id 30871043).

namespace agenttest {

// Near misses surround the entries meant for the model. NT-R56 is only the beginning of NT-R560,
// so a prefix comparison would let WRONGMODEL in, while the right list spells the name nt-r560 and
// as one of two, which needs a split that ignores case. In the driver part POOLID leads to
// kDriverPool and LIVEID to kLiveDriver; in the software part TOOL leads to kSoftwarePool and
// LIVEONLY to kLiveSoftware. MODEL appears empty, as a single blank, as the system id 30871043 and
// as the foreign 11111111.
inline constexpr const char* kSwList = R"XML(<?xml version="1.0" encoding="utf-8"?>
<SWCATALOGUE>
 <KOREAN><LIST SYSNAME="NT-R560"><DRVLIST><DETECT OS="XP-PRO-SP2" COMTYPE="d" MODEL="" TYPE="TYPE">KOREAN-ONLY</DETECT></DRVLIST></LIST></KOREAN>
 <ENGLISH>
  <LIST SYSNAME="NT-R56"><DRVLIST><DETECT OS="XP-PRO-SP2" COMTYPE="d,n" TYPE="">WRONGMODEL</DETECT></DRVLIST></LIST>
  <LIST SYSNAME="nt-r560,NT-R580">
   <DRVLIST>
    <GROUP>
     <DETECT OS="XP-HOME-SP2,XP-PRO-SP2" COMTYPE="D,N" MODEL="" TYPE="TYPE">LAN</DETECT>
     <DETECT OS="XP-PRO-SP2" COMTYPE="d" MODEL="30871043" TYPE="hw_id">PCI\VEN_8086&amp;DEV_27C5</DETECT>
     <DETECT OS="XP-PRO-SP2" COMTYPE="d" MODEL=" " TYPE="ID">POOLID</DETECT>
     <DETECT OS="XP-PRO-SP2" COMTYPE="d" MODEL="" TYPE="">LIVEID</DETECT>
     <DETECT OS="XP-PRO-SP2" COMTYPE="t" MODEL="" TYPE="">NOTFORDESKTOPS</DETECT>
     <DETECT OS="XP-HOME-SP2" COMTYPE="d" MODEL="" TYPE="">NOTFORPRO</DETECT>
     <DETECT OS="XP-PRO-SP2" COMTYPE="d" MODEL="11111111" TYPE="">NOTFORTHISSYSTEM</DETECT>
     <DETECT OS="XP-PRO-SP2" COMTYPE="d" MODEL="" TYPE="TYPE">WLAN</DETECT>
    </GROUP>
   </DRVLIST>
   <SWLIST>
    <DETECT OS="XP-PRO-SP2" COMTYPE="n" MODEL="">TOOL</DETECT>
    <DETECT OS="XP-PRO-SP2" COMTYPE="n" MODEL="" TYPE="HW_ID" DETECT="LANTOOL">PCI\VEN_10EC&amp;DEV_8136</DETECT>
    <DETECT OS="XP-PRO-SP2" COMTYPE="n" MODEL="" TYPE="HW_ID.OR.APP_SETUP" DETECT="NEVER" APP_SETUP="setup,HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Nothing">PCI\VEN_9999</DETECT>
    <DETECT OS="XP-PRO-SP2" COMTYPE="n" MODEL="" TYPE="APP_SETUP.AND.HW_ID" DETECT="APPHW" APP_SETUP="setup,hkey_local_machine\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\App">PCI\VEN_10EC</DETECT>
    <DETECT OS="XP-PRO-SP2" COMTYPE="" MODEL="">NOCOMTYPE</DETECT>
    <DETECT OS="XP-PRO-SP2" COMTYPE="n" MODEL="">LIVEONLY</DETECT>
   </SWLIST>
  </LIST>
 </ENGLISH>
</SWCATALOGUE>
)XML";

inline constexpr const char* kDriverXml = R"XML(<?xml version="1.0" encoding="utf-8"?>
<DRIVER_LIST><OS>XP-PRO-SP2</OS><LANG>eng</LANG><HWTYPE>n</HWTYPE><INST_PATH>C:\Program Files\Norvik\update\</INST_PATH><MODEL>NT-R560</MODEL><MAKER>Norvik</MAKER><SUBMODEL></SUBMODEL><SUBSYSNO>30871043</SUBSYSNO>
<LAN><VER>5.10.0.1</VER><DRIVERDATE>6-14-2006</DRIVERDATE><STATUS>0</STATUS><NAME>Realtek LAN</NAME><PROVIDER>Realtek</PROVIDER><DETECTS><DETECT>PCI\VEN_10EC&amp;DEV_8136&amp;SUBSYS_30871043&amp;REV_02</DETECT></DETECTS></LAN>
<DRIVER><VER>8.1</VER><DRIVERDATE>1-1-2006</DRIVERDATE><STATUS>0</STATUS><NAME>Chipset</NAME><PROVIDER>Intel</PROVIDER><DETECTS><DETECT>PCI\VEN_8086&amp;DEV_27C5&amp;SUBSYS_30871043&amp;REV_02</DETECT></DETECTS></DRIVER>
</DRIVER_LIST>
)XML";

inline constexpr const char* kDriverPool = R"XML(<?xml version="1.0" encoding="utf-8"?>
<POOL>
 <LIST SYSNAME="NT-R560,NT-R580">
  <LAN_RTL><NAME>Realtek PCIe LAN</NAME><BTN OVER="lan_o.gif">lan.gif</BTN><DETECTS><DETECT>PCI\\VEN_10EC&amp;DEV_8136&amp;SUBSYS_30871043</DETECT></DETECTS>
   <OS_XP><SETUP SILENT="1" EXISTS="9" LOCATION="X">drivers\\lan\\setup.exe</SETUP><VER>5.10.0.2</VER><INSTALL_SW CONDITION="REG">DriverVersion,5.10.0.2</INSTALL_SW></OS_XP>
   <OS_XP64><SETUP>drivers\\lan64\\setup.exe</SETUP><VER>5.10.0.2</VER><INSTALL_SW CONDITION="REG">DriverVersion,5.10.0.2</INSTALL_SW></OS_XP64></LAN_RTL>
  <CHIPSET><DESC>Chipset driver</DESC><DETECTS><DETECT>PCI\VEN_8086&amp;DEV_27C5</DETECT></DETECTS>
   <OS_XP><SETUP>drivers\chipset\infinst.exe</SETUP><VER>8.1</VER><INSTALL_SW CONDITION="REG">DriverVersion,8.1</INSTALL_SW></OS_XP></CHIPSET>
  <POOLENTRY><NAME>Hotkeys</NAME><DESC> </DESC><DETECTS><DETECT>POOLID</DETECT></DETECTS>
   <OS_XP ATTR="dropped"><SETUP>tools\hotkey.exe</SETUP><VER>1.0</VER><INSTALL_SW CONDITION="file">find,%systemroot%,\hotkey.dll</INSTALL_SW></OS_XP></POOLENTRY>
 </LIST>
</POOL>
)XML";

// LAN_LIVE covers the same device as LAN_RTL with a shorter id and a higher version, 6.0 against
// 5.10.0.2. CARDREADER repeats the setup path of LAN_RTL, so two different entries share one
// location. The entries sit directly under the root, without a LIST for a model.
inline constexpr const char* kLiveDriver = R"XML(<?xml version="1.0" encoding="utf-8"?>
<LIVE>
 <LAN_LIVE><NAME>Live LAN</NAME><DETECTS><DETECT>PCI\VEN_10EC&amp;DEV_8136</DETECT></DETECTS><OS_XP><SETUP>live\lan.exe</SETUP><VER>6.0</VER><INSTALL_SW CONDITION="REG">DriverVersion,6.0</INSTALL_SW></OS_XP></LAN_LIVE>
 <CARDREADER><NAME>Card reader</NAME><DETECTS><DETECT>LIVEID</DETECT></DETECTS><OS_XP><SETUP>drivers\\lan\\setup.exe</SETUP><VER>2.0</VER><INSTALL_SW CONDITION="REG">HKEY_LOCAL_MACHINE\SOFTWARE\Reader\Version,2.0</INSTALL_SW></OS_XP></CARDREADER>
</LIVE>
)XML";

// TOOL has a section for three systems, but only OS_XP carries a version and an install condition.
// LANTOOL has no DESC and finds its text under SW_DESC in kLocStrings; APPHW brings its own DESC
// and has none there.
inline constexpr const char* kSoftwarePool = R"XML(<?xml version="1.0" encoding="utf-8"?>
<POOL>
 <LIST SYSNAME="NT-R560">
  <TOOL><NAME>Vendor tool</NAME><DETECTS><DETECT>TOOL</DETECT></DETECTS>
   <OS_2K><SETUP>tool2k\setup.exe</SETUP></OS_2K>
   <OS_XP><SETUP EXISTS="old" FIND="tool.exe">tool\\setup.exe</SETUP><VER>2.0</VER><INSTALL_SW CONDITION="REG">HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Tool\Version,2.0</INSTALL_SW></OS_XP>
   <OS_LH><SETUP>toollh\setup.exe</SETUP></OS_LH></TOOL>
  <LANTOOL><NAME>LAN tool</NAME><DETECTS><DETECT>LANTOOL</DETECT></DETECTS>
   <OS_XP><SETUP>lantool\setup.exe</SETUP><VER>1.0</VER><INSTALL_SW CONDITION="file">find,%systemroot%,\lantool.dll</INSTALL_SW></OS_XP></LANTOOL>
  <APPHW><NAME>App for the LAN</NAME><DESC>Own description</DESC><DETECTS><DETECT>APPHW</DETECT></DETECTS>
   <OS_XP><SETUP>apphw\setup.exe</SETUP><VER>1.0</VER><INSTALL_SW CONDITION="file">find,%systemroot%,\apphw.dll</INSTALL_SW></OS_XP></APPHW>
 </LIST>
</POOL>
)XML";

// The SYSNAME is longer than the model name, "NT-R560 series", so it fits only a comparison that
// looks for the model inside it. TOOL is also in kSoftwarePool, here with another path and no VER,
// which makes it the duplicate case.
inline constexpr const char* kLiveSoftware = R"XML(<?xml version="1.0" encoding="utf-8"?>
<LIVE>
 <LIST SYSNAME="NT-R560 series">
  <LIVEONLY><NAME>Live only</NAME><DETECTS><DETECT>LIVEONLY</DETECT></DETECTS><OS_XP><SETUP>live\only.exe</SETUP><VER>1.0</VER><INSTALL_SW CONDITION="file">find,%systemroot%,\only.dll</INSTALL_SW></OS_XP></LIVEONLY>
  <TOOL><NAME>Live copy of the tool</NAME><DETECTS><DETECT>TOOL</DETECT></DETECTS><OS_XP><SETUP>live\tool.exe</SETUP><INSTALL_SW CONDITION="REG">x</INSTALL_SW></OS_XP></TOOL>
 </LIST>
</LIVE>
)XML";

// KB900001 has a text of its own, while KB900003 of kXpupUpdate has none and leaves only the ALL
// entry. Language 9 stands second, after 12, so taking the first LANG_STR would give the wrong
// one.
inline constexpr const char* kLocStrings = R"XML(<?xml version="1.0" encoding="utf-8"?>
<STRINGS><LOCALIZE>
 <HW_DESC DESC="LAN">Network adapter driver</HW_DESC>
 <HW_DESC DESC="DRIVER1">A driver for this notebook</HW_DESC>
 <SW_DESC DESC="LANTOOL">Tool for the network adapter</SW_DESC>
 <WUP_DESC DESC="KB900001">Security update</WUP_DESC>
 <WUP_DESC DESC="ALL">Windows update</WUP_DESC>
 <HTML_0 NO="23">Update:</HTML_0>
</LOCALIZE>
<LANGS><LANG_STR NO="12">Korean</LANG_STR><LANG_STR NO="9">English</LANG_STR></LANGS>
</STRINGS>
)XML";

// The first list lacks XP-PRO-SP2. The second names it and writes the language as ENG, where
// kDriverXml has eng. The third fits as well, so KB999999 shows whether a search goes on past the
// first fitting list. KB900002 spells its attribute model in small letters, which XML treats as a
// different name from MODEL.
inline constexpr const char* kXpupUpdate = R"XML(<?xml version="1.0" encoding="utf-8"?>
<XPUP>
 <LIST COMTYPE="d,n" OS="XP-HOME-SP2" LANG="eng"><SUPP NAME="Wrong OS">KB000000</SUPP></LIST>
 <LIST COMTYPE="d,n" OS="XP-PRO-SP2,XP-HOME-SP2" LANG="ENG">
  <SUPP NAME="Security fix" SETUP_TYPE="1" SETUP="hotfix\\kb900001.exe" FIND="kb.exe" SILENT="1" SILENT_PAR="/q" INSTALL_CON="REG" INSTALL_SW="">KB900001</SUPP>
  <SUPP NAME="Other model" model="NT-X1" INSTALL_CON="REG">KB900002</SUPP>
  <SUPP NAME="Listed model" MODEL="nt-r560,NT-X1" SETUP="hotfix\kb900003.exe" INSTALL_CON="REG" INSTALL_SW="KB900003">KB900003</SUPP>
 </LIST>
 <LIST COMTYPE="d,n" OS="XP-PRO-SP2" LANG="eng"><SUPP NAME="Second list">KB999999</SUPP></LIST>
</XPUP>
)XML";

}  // namespace agenttest
