// The machine's PCI bus, its registry mirror, the Setup API view, the service control
// manager with the I/O driver stand-in, and libraries loaded by Windows path.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/devices.h"
#include "platform/file.h"
#include "platform/library.h"
#include "platform/pci.h"
#include "platform/registry.h"
#include "platform/scm.h"
#include "platform/setupapi.h"
#include "platform/winerror.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using namespace plat;
using ncutest::TempMachine;

// The tests address these devices by index, and the per-class driver numbers count places in this
// list, so the order matters. The second and third entries share a hardware ID and differ in the
// instance part after it. The third is not present and has no location; the second has no driver,
// and its problem 28 is read back through the status query.
constexpr const char* kPnp = R"([PCI\VEN_8086&DEV_2A00&SUBSYS_C0371179&REV_0C\3&21436425&0&00]
hardware_ids=PCI\VEN_8086&DEV_2A00&SUBSYS_C0371179&REV_0C,PCI\VEN_8086&DEV_2A00&SUBSYS_C0371179
compatible_ids=PCI\VEN_8086&DEV_2A00&REV_0C,PCI\VEN_8086&DEV_2A00,PCI\VEN_8086&CC_060000,PCI\CC_0600
class=System
description=Host bridge
provider=Intel
driver_version=8.3.0.1013
driver_date=4-12-2007
bus=0
device=0
function=0

[PCI\VEN_8086&DEV_4229&SUBSYS_11118086&REV_61\4&2C6D7E8F&0&00E3]
hardware_ids=PCI\VEN_8086&DEV_4229&SUBSYS_11118086&REV_61,PCI\VEN_8086&DEV_4229&SUBSYS_11118086
compatible_ids=PCI\VEN_8086&DEV_4229&REV_61,PCI\CC_0280
class=Net
description=Network Controller
problem=28
bus=3
device=0
function=0

[PCI\VEN_8086&DEV_4229&SUBSYS_11118086&REV_61\4&0000&0&00E3]
hardware_ids=PCI\VEN_8086&DEV_4229&SUBSYS_11118086&REV_61
class=Net
description=Network Controller (earlier slot)
present=0

[PCI\VEN_10EC&DEV_8136&SUBSYS_C0371179&REV_02\4&1A4B5C6D&0&00E1]
hardware_ids=PCI\VEN_10EC&DEV_8136&SUBSYS_C0371179&REV_02
compatible_ids=PCI\VEN_10EC&CC_020000
class=Net
description=Realtek NIC
provider=Realtek
driver_version=5.688.423.2007
driver_date=4-23-2007
bus=2
device=0
function=0
)";

// A function Windows does not list: a PCI-to-PCI bridge on bus 0, device 1.
constexpr const char* kPciIni =
    "[0:1.0]\nvendor=8086\ndevice=2A01\nrevision=0C\nclass=06\nsubclass=04\n"
    "subsys_vendor=0x1179\nsubsys_id=C037\n";

struct BusMachine : TempMachine {
  explicit BusMachine(std::string_view facts = ncutest::kEnglishDesktop) : TempMachine(facts) {
    write_host("devices/pnp.ini", kPnp);
    write_host("devices/pci.ini", kPciIni);
  }
  // Takes a host path below root(), not a Windows path. Parent folders are made first because
  // ofstream creates none. The stream is a temporary that closes at the end of the statement, so
  // the bytes are in the file before the next call reads it.
  void write_host(const char* rel, std::string_view bytes) const {
    std::filesystem::create_directories((root() / rel).parent_path());
    std::ofstream(root() / rel, std::ios::binary) << bytes;
  }
};

// Joins two bytes with the low one first, as PCI configuration space stores its words: bytes 86 80
// give 0x8086. The byte at + 1 must still lie inside the space.
uint16_t word_at(const PciConfigSpace& cs, size_t at) { return static_cast<uint16_t>(cs[at] | cs[at + 1] << 8); }

TEST(PciBus, ConfigSpaceFromDeviceListAndExtraFunctions) {
  BusMachine m;
  struct Case {
    int bus, dev, fn;
    bool present;
    uint16_t vendor, device;
    uint8_t rev, base, sub;
    uint16_t ss_vendor, ss_id;
  };
  // The expected numbers are the hex digits of the IDs. SUBSYS_C0371179 has the subsystem ID first
  // and its vendor second, hence 0x1179 and 0xC037. CC_060000 splits into base class 06 and
  // subclass 00. The last two rows ask for places that hold no function.
  const Case cases[] = {
      {0, 0, 0, true, 0x8086, 0x2A00, 0x0C, 0x06, 0x00, 0x1179, 0xC037},
      {0, 1, 0, true, 0x8086, 0x2A01, 0x0C, 0x06, 0x04, 0x1179, 0xC037},  // only in pci.ini
      {3, 0, 0, true, 0x8086, 0x4229, 0x61, 0x02, 0x80, 0x8086, 0x1111},  // class from PCI\CC_0280
      {2, 0, 0, true, 0x10EC, 0x8136, 0x02, 0x02, 0x00, 0x1179, 0xC037},  // from VEN_&CC_020000
      {0, 0, 1, false, 0, 0, 0, 0, 0, 0, 0},
      {9, 31, 7, false, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bus) + ":" + std::to_string(c.dev) + "." + std::to_string(c.fn));
    const auto cs = pci_config_space(c.bus, c.dev, c.fn);
    ASSERT_EQ(cs.has_value(), c.present);
    if (!cs) continue;
    EXPECT_EQ(word_at(*cs, kPciVendorOffset), c.vendor);
    EXPECT_EQ(word_at(*cs, kPciDeviceOffset), c.device);
    EXPECT_EQ((*cs)[kPciRevisionOffset], c.rev);
    EXPECT_EQ((*cs)[kPciBaseClassOffset], c.base);
    EXPECT_EQ((*cs)[kPciSubClassOffset], c.sub);
    EXPECT_EQ(word_at(*cs, kPciSubsysVendorOffset), c.ss_vendor);
    EXPECT_EQ(word_at(*cs, kPciSubsysIdOffset), c.ss_id);
  }
  // The non-present twin has no location: one function at 3:0.0.
  EXPECT_EQ(pci_functions().size(), 4u);
}

// Returns a marker text on failure, so a test can expect an absent value by comparing, and a
// mismatch prints what was found. Any failed query gives "<no value>", not just a missing value.
// The text is cut at the first NUL, since the reported size may count the terminator.
std::string sz(std::string_view key, std::string_view value) {
  HKey k = 0;
  if (reg_open_key(HKEY_LOCAL_MACHINE, key, KEY_READ, k) != ERROR_SUCCESS) return "<no key>";
  char buf[512];
  uint32_t size = sizeof buf, type = 0;
  const long rc = reg_query_value(k, value, &type, buf, &size);
  reg_close_key(k);
  if (rc != ERROR_SUCCESS) return "<no value>";
  return std::string(buf, strnlen(buf, size));
}

TEST(PciBus, RegistryMirrorFollowsTheDeviceListAndDriverInstalls) {
  BusMachine m;
  ASSERT_TRUE(pnp_registry_sync());
  const std::string host =
      "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_2A00&SUBSYS_C0371179&REV_0C\\3&21436425&0&00";
  EXPECT_EQ(sz(host, "Class"), "System");
  EXPECT_EQ(sz(host, "Driver"), "{4D36E97D-E325-11CE-BFC1-08002BE10318}\\0000");
  const std::string cls = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E97D-E325-11CE-BFC1-08002BE10318}\\0000";
  EXPECT_EQ(sz(cls, "DriverVersion"), "8.3.0.1013");
  EXPECT_EQ(sz(cls, "ProviderName"), "Intel");
  // No driver: no Driver value; a driver installed later gets the class key of its place.
  const std::string nic =
      "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_4229&SUBSYS_11118086&REV_61\\4&2C6D7E8F&0&00E3";
  EXPECT_EQ(sz(nic, "Driver"), "<no value>");
  auto devices = pnp_devices();
  // This is a copy of the network controller with problem 28, so the changes below reach the
  // machine through pnp_device_update alone.
  PnpDevice d = devices[1];
  d.problem = 0;
  d.provider = "Intel";
  d.driver_version = "11.1.0.86";
  d.driver_date = "5-1-2008";
  ASSERT_TRUE(pnp_device_update(d));
  // No second pnp_registry_sync runs here, so the update has to refresh the mirror itself. Numbers
  // start at 0000 within each class: this is the first Net entry, and the System device has 0000
  // too. The absent twin still takes up a place, which leaves 0002 for the Realtek NIC.
  EXPECT_EQ(sz(nic, "Driver"), "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0000");
  EXPECT_EQ(sz("SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0000",
               "DriverVersion"),
            "11.1.0.86");
  // The Realtek NIC keeps its number (third device of class Net).
  EXPECT_EQ(sz("SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_10EC&DEV_8136&SUBSYS_C0371179&REV_02\\4&1A4B5C6D&0&00E1",
               "Driver"),
            "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0002");
}

TEST(SetupApi, DeviceSetsPropertiesAndNodeState) {
  BusMachine m;
  // Each set numbers its own members. With the twin left out, the Realtek NIC is index 2 in
  // present but 3 in all, so an index must not be carried from one set to the other.
  const DevInfoSet all(DIGCF_ALLCLASSES), present(DIGCF_ALLCLASSES | DIGCF_PRESENT);
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(present.size(), 3u);

  std::string buf;
  uint32_t type = 0, need = 0;
  ASSERT_EQ(present.registry_property(0, SPDRP_HARDWAREID, &type, buf, 1024, &need), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_MULTI_SZ);
  EXPECT_EQ(buf.substr(0, buf.find('\0')), "PCI\\VEN_8086&DEV_2A00&SUBSYS_C0371179&REV_0C");
  struct Case {
    uint32_t index, property, size;
    long rc;
  };
  // Ten bytes cannot hold the hardware IDs of device 0, so that size is refused although the
  // property exists. Error codes keep two other cases apart: a device that lacks the property
  // gives invalid data, an index past the three present devices gives no more items.
  const Case cases[] = {
      {0, SPDRP_HARDWAREID, 10, ERROR_INSUFFICIENT_BUFFER},
      {1, SPDRP_DRIVER, 256, ERROR_INVALID_DATA},  // no driver installed
      {0, SPDRP_DRIVER, 256, ERROR_SUCCESS},
      {2, SPDRP_DEVICEDESC, 256, ERROR_SUCCESS},
      {3, SPDRP_DEVICEDESC, 256, ERROR_NO_MORE_ITEMS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index * 100 + c.property);
    EXPECT_EQ(present.registry_property(c.index, c.property, &type, buf, c.size, &need), c.rc);
  }

  DevInst inst = 0;
  uint32_t status = 0, problem = 0;
  ASSERT_TRUE(present.enum_device(1, inst));
  ASSERT_EQ(cm_get_devnode_status(inst, status, problem), CR_SUCCESS);
  EXPECT_EQ(problem, 28u);
  // The full set hands out an instance for the twin, yet the status query refuses it: being listed
  // does not mean that the device is there.
  ASSERT_TRUE(all.enum_device(2, inst));  // the twin that is not present
  EXPECT_EQ(cm_get_devnode_status(inst, status, problem), CR_NO_SUCH_DEVINST);
  EXPECT_FALSE(present.enum_device(3, inst));
}

struct DriverMachine : BusMachine {
  explicit DriverMachine(std::string_view facts = ncutest::kEnglishDesktop) : BusMachine(facts) {
    write("C:\\prog\\UserIO.sys", "NCU-KERNEL-DRIVER\ndevice=UserIO\nbits=32\n");
    write("C:\\prog\\UserIO64.sys", "NCU-KERNEL-DRIVER\ndevice=UserIO\nbits=64\n");
  }
};

// The service name is the same whichever file is given, so a second create on one machine is
// refused until the first service is gone. The file is not checked at this point: a missing or
// mismatched driver shows up in start_service. Demand start leaves the new service stopped.
ScHandle create_userio(ScHandle scm, std::string_view file, long* err = nullptr) {
  return create_service(scm, "UserIO", "UserIO", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                        SERVICE_ERROR_NORMAL, std::string("C:\\prog\\") + std::string(file), err);
}

TEST(ServiceControl, LifecycleOfAKernelDriverService) {
  DriverMachine m;
  long err = -1;
  const ScHandle scm = open_sc_manager(SC_MANAGER_ALL_ACCESS, &err);
  ASSERT_NE(scm, 0u);
  ScHandle svc = create_userio(scm, "UserIO.sys", &err);
  ASSERT_NE(svc, 0u) << err;
  EXPECT_TRUE(service_exists("UserIO"));
  create_userio(scm, "UserIO.sys", &err);
  EXPECT_EQ(err, ERROR_SERVICE_EXISTS);
  EXPECT_EQ(DeviceFile::open("\\\\.\\UserIO", 0, &err).valid(), false);
  EXPECT_EQ(err, ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(start_service(svc), ERROR_SUCCESS);
  EXPECT_EQ(start_service(svc), ERROR_SERVICE_ALREADY_RUNNING);
  {
    // This handle stays open to the end of the block, across the stop of the service. While it
    // lives a second open is refused, and after the stop a request through it has to fail.
    DeviceFile dev = DeviceFile::open("\\\\.\\UserIO", 0, &err);
    ASSERT_TRUE(dev.valid()) << err;
    EXPECT_FALSE(DeviceFile::open("\\\\.\\UserIO", 0, &err).valid());
    EXPECT_EQ(err, ERROR_SHARING_VIOLATION);
    // Bus 0, device 1, function 0: the bridge; device 0 function 1: nothing.
    std::string in(8, '\0'), out;
    uint32_t returned = 0;
    // The request is two 4-byte numbers, the bus and then the slot. The slot has the device in its
    // low five bits and the function above them: 1 is device 1, function 0, while 1 << 5 = 32
    // below is device 0, function 1.
    const uint32_t bus = 0, slot = 1;
    std::memcpy(in.data(), &bus, 4);
    std::memcpy(in.data() + 4, &slot, 4);
    ASSERT_TRUE(dev.io_control(kIoctlPciConfigRead, in, 256, out, returned));
    EXPECT_EQ(returned, 256u);
    EXPECT_EQ(static_cast<uint8_t>(out[kPciBaseClassOffset]), 0x06);
    const uint32_t absent = 0 | (1 << 5);
    std::memcpy(in.data() + 4, &absent, 4);
    ASSERT_TRUE(dev.io_control(kIoctlPciConfigRead, in, 256, out, returned));
    // An empty place is not a failure: the call succeeds and returns zero bytes, so a caller has
    // to check the count as well as the result.
    EXPECT_EQ(returned, 0u);
    // Deleting a running service keeps it until it stops; the device goes with the stop.
    EXPECT_EQ(delete_service(svc), ERROR_SUCCESS);
    EXPECT_TRUE(service_exists("UserIO"));
    EXPECT_EQ(stop_service(svc), ERROR_SUCCESS);
    EXPECT_FALSE(service_exists("UserIO"));
    EXPECT_FALSE(dev.io_control(kIoctlPciConfigRead, in, 256, out, returned));
  }
  EXPECT_EQ(stop_service(svc), ERROR_SERVICE_NOT_ACTIVE);
  close_service_handle(svc);
  EXPECT_EQ(open_service(scm, "UserIO", SERVICE_ALL_ACCESS, &err), 0u);
  EXPECT_EQ(err, ERROR_SERVICE_DOES_NOT_EXIST);
  close_service_handle(scm);
}

TEST(ServiceControl, RefusalsAndFaults) {
  struct Case {
    const char* name;
    const char* bits;
    const char* admin;
    const char* file;
    const char* start_fails;
    long open_rc;
    long start_rc;
  };
  // The driver's bits must equal the machine's, in both directions, and a mismatch shows at the
  // start, not at the creation. The last text column is how many starts fail before one succeeds.
  // The start code of the first row is not used, since without a manager handle the loop moves on.
  const Case cases[] = {
      {"standard user", "32", "0", "UserIO.sys", "0", ERROR_ACCESS_DENIED, 0},
      {"32-bit driver on 64-bit", "64", "1", "UserIO.sys", "0", ERROR_SUCCESS, ERROR_BAD_EXE_FORMAT},
      {"64-bit driver on 32-bit", "32", "1", "UserIO64.sys", "0", ERROR_SUCCESS, ERROR_BAD_EXE_FORMAT},
      {"64-bit driver on 64-bit", "64", "1", "UserIO64.sys", "0", ERROR_SUCCESS, ERROR_SUCCESS},
      {"missing file", "32", "1", "none.sys", "0", ERROR_SUCCESS, ERROR_FILE_NOT_FOUND},
      {"start fails", "32", "1", "UserIO.sys", "2", ERROR_SUCCESS, ERROR_SERVICE_REQUEST_TIMEOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriverMachine m;
    m.set_fact("system", "bits", c.bits);
    m.set_fact("user", "admin", c.admin);
    m.set_fact("scm", "start_fails", c.start_fails);
    long err = -1;
    const ScHandle scm = open_sc_manager(SC_MANAGER_ALL_ACCESS, &err);
    EXPECT_EQ(err, c.open_rc);
    if (!scm) continue;
    const ScHandle svc = create_userio(scm, c.file);
    ASSERT_NE(svc, 0u);
    EXPECT_EQ(start_service(svc), c.start_rc);
    if (std::string(c.start_fails) == "2") {
      EXPECT_EQ(start_service(svc), ERROR_SERVICE_REQUEST_TIMEOUT);
      EXPECT_EQ(start_service(svc), ERROR_SUCCESS);  // the third start succeeds
    }
    // The result is ignored because nothing runs where the start failed. Where it succeeded, the
    // stop must come before the delete: a running service outlives its deletion, and the check
    // below would still find it.
    stop_service(svc);
    EXPECT_EQ(delete_service(svc), ERROR_SUCCESS);
    EXPECT_FALSE(service_exists("UserIO"));
  }
}

TEST(MachineLibrary, BindsExportsByFullWindowsPathOnly) {
  TempMachine m;
  ncutest::install_program(m, "hwinstall.dll", "C:\\prog\\hwinstall.dll");
  m.write("C:\\prog\\broken.dll", "not a library");
  long err = -1;
  EXPECT_NE(bind_library_export("C:\\prog\\hwinstall.dll", "Is_Notebook", &err), nullptr);
  EXPECT_EQ(err, ERROR_SUCCESS);
  struct Case {
    const char* path;
    const char* name;
    long rc;
  };
  // The first two rows name the installed library without a drive and are refused for the form of
  // the path, although the file exists. The broken file is found but is plain text, hence another
  // error than for the missing one. In the last row the library is fine and the export name is
  // not.
  const Case cases[] = {
      {"hwinstall.dll", "Is_Notebook", ERROR_BAD_PATHNAME},
      {"prog\\hwinstall.dll", "Is_Notebook", ERROR_BAD_PATHNAME},
      {"C:\\prog\\missing.dll", "Is_Notebook", ERROR_FILE_NOT_FOUND},
      {"C:\\prog\\broken.dll", "Is_Notebook", ERROR_BAD_EXE_FORMAT},
      {"C:\\prog\\hwinstall.dll", "No_Such_Routine", 127},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(bind_library_export(c.path, c.name, &err), nullptr);
    EXPECT_EQ(err, c.rc);
  }
}

}  // namespace
