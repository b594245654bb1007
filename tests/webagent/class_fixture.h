#pragma once
// The web agent's classes as a page reaches them: webagent.dll copied into the install folder
// of a temporary machine and registered by regsvr32 as an administrator, the page root set to
// the install folder's html\ folder, and the virtual clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "agent_fixtures.h"
#include "forms/testing.h"
#include "objhost/host.h"
#include "objhost/object.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "programs.h"
#include "platform/hostfile.h"
#include "webagent/classes.h"

namespace agenttest {

inline constexpr const char* kDll = "C:\\Program Files\\Norvik\\update\\webagent.dll";
inline constexpr const char* kHtml = "C:\\Program Files\\Norvik\\update\\html\\";
inline constexpr const char* kRegsvr = "C:\\WINDOWS\\system32\\regsvr32.exe";

struct Class_Rig : Rig {
  forms::VirtualSession session;
  int regsvr_exit = -1;

  explicit Class_Rig(std::string_view facts = ncutest::kEnglishDesktop) : Rig(facts) {
    // A copy, not a link: each machine's library is a file of its own, loaded by its path.
    const auto to = machine.host(kDll);
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(ncutest::bin_path("webagent.dll"), to,
                               std::filesystem::copy_options::overwrite_existing);
    ncutest::install_program(machine, "regsvr32", kRegsvr);
    machine.set_fact("user", "admin", "1");
    ::setenv("NCU_ELEVATED", "1", 1);
    plat::Process p = plat::start_process(std::string("\"") + kRegsvr + "\" /s \"" + kDll + "\"", 0);
    ::unsetenv("NCU_ELEVATED");
    if (p.valid()) {
      reaper.add(p.pid());
      ncutest::wait_until([&] { return p.exit_code() != 259; });
      regsvr_exit = p.exit_code();
    }
    objhost::set_page_root(kHtml);
  }

  // Our pages as html\ of the install folder, and the pages' settings file naming the three
  // classes, as the main program writes it.
  void install_pages() {
    const std::filesystem::path from = std::filesystem::path(NCU_SOURCE_DIR) / "pages";
    for (const auto& e : std::filesystem::recursive_directory_iterator(from)) {
      if (!e.is_regular_file()) continue;
      std::string rel = std::filesystem::relative(e.path(), from).string();
      for (auto& c : rel)
        if (c == '/') c = '\\';
      machine.write(std::string(kHtml) + rel, *plat::host_read(e.path()));
    }
    auto bare = [](const char* clsid) { return std::string(clsid).substr(1, 36); };
    write("html\\norvikmaster.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<PATHS><INST_HTML>" + std::string(kInst) +
              "</INST_HTML><SRC_PATH>" + kSetup + "</SRC_PATH><LANG>eng</LANG><DOWN>" + bare(webagent::kDownClsid) +
              "</DOWN><GETSTATUS>" + bare(webagent::kGetStatusClsid) + "</GETSTATUS><RUN>" + bare(webagent::kRunClsid) +
              "</RUN><web_detect>0</web_detect><web_run>0</web_run></PATHS>\r\n");
  }
  ~Class_Rig() { objhost::set_page_root(""); }

  // An object as a page of html\ gets it (created and negotiated), or nullptr.
  static std::unique_ptr<objhost::Object> for_page(std::string_view progid,
                                                   std::string_view page = "driver\\driver.htm") {
    const std::string doc = std::string(kHtml) + std::string(page);
    if (!plat::file_exists(doc)) {
      plat::make_dirs(plat::win_parent(doc));
      plat::write_file(doc, "<html/>");
    }  // the host asks for the page's real file
    std::unique_ptr<objhost::Object> obj;
    if (objhost::create_for_page(doc, progid, obj) != objhost::S_OK) return nullptr;
    return obj;
  }
  // An object created without the browser's negotiation.
  static std::unique_ptr<objhost::Object> plain(std::string_view progid) {
    std::unique_ptr<objhost::Object> obj;
    if (objhost::create_instance(progid, obj) != objhost::S_OK) return nullptr;
    return obj;
  }
  // A call by name as a page makes it; the in/out arguments are written back into args.
  static objhost::HRESULT call(objhost::Object& obj, std::string_view name, objhost::Args& args,
                               objhost::Value* result = nullptr, objhost::Kind kind = objhost::Kind::Method) {
    objhost::Value r;
    const auto hr = objhost::call_by_name(obj, name, kind, args, r);
    if (result) *result = r;
    return hr;
  }
  static objhost::HRESULT call(objhost::Object& obj, std::string_view name, objhost::Args&& args,
                               objhost::Value* result = nullptr, objhost::Kind kind = objhost::Kind::Method) {
    return call(obj, name, args, result, kind);
  }

  ncutest::ProcessReaper reaper;
};

}  // namespace agenttest
