#pragma once
// batchsetup's pre-install check. Before every batch run it looks again at the items of the
// run list that an earlier run marked done and started (setup "1", usersetup "1"), and arms
// again (setup "0", usersetup "0") those whose install did not take, so that this run
// installs them once more: three special components by their own evidence, at most once
// until the self-updater resets [userinfo] batchsetup_cancel; every other item by the
// system's install tests, unless the exception list keeps it.

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace engine {
struct Engine;
}

namespace setuptools {

class Batch_Program;

// What the last matching exception entry said (upper case).
struct Exception_Memo {
  std::string Sysname, Comtype, Setup_Case;
};

constexpr std::string_view kExceptionXml = "exception.xml";
constexpr std::string_view kPciEnumKey = "System\\CurrentControlSet\\Enum\\PCI";
constexpr std::string_view kClassKey = "System\\CurrentControlSet\\Control\\Class";
constexpr std::string_view kTvTunerDevice = "PCI\\VEN_14F1&DEV_8800";

// The special items; work on the run list, and may write [userinfo] batchsetup_cancel.
void Special_Item_Check(Batch_Program& p);
// Every other done item; mode: the trimmed install mode.
void PreInstall_Check(Batch_Program& p, std::string_view mode);

bool Exception_Item_Check(const engine::Engine& e, std::string_view id, std::string_view mode, Exception_Memo& memo);
bool Web_Item_Exception(const engine::Engine& e, std::string_view id, Exception_Memo& memo);
bool Local_Item_Exception(const engine::Engine& e, std::string_view id, std::string_view mode, Exception_Memo& memo);
bool Exception_Match(const engine::Engine& e, std::string_view text, Exception_Memo& memo);
bool Catalogue_Need_Check(engine::Engine& e, std::string_view id);
bool Local_List_Need_Check(const engine::Engine& e, std::string_view id, std::string_view mode);

// Installed driver version of the first PCI device matching "PCI\VEN_xxxx&DEV_xxxx"; empty
// when none has one.
std::string Pci_Driver_Version(std::string_view id);
// A REG_SZ value up to its first NUL, the key opened once; empty for anything else.
std::string Reg_Sz_Plain_Read(plat::HKey hive, std::string_view key, std::string_view value_name);

}  // namespace setuptools
