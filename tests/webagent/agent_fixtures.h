#pragma once
// Fixtures of the web agent's tests: an agent on a temporary machine with its settings file,
// install folder and the files of its lists written from a few lines.

#include <string>
#include <string_view>

#include "../engine/engine_fixtures.h"
#include "forms/dialogs.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "platform/xml.h"
#include "temp_machine.h"
#include "webagent/agent.h"
#include "webagent/agent_env.h"

namespace agenttest {

inline constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";
inline constexpr const char* kIni = "C:\\WINDOWS\\norvikcenter.ini";
inline constexpr const char* kSetup = "D:\\setup\\";
inline constexpr const char* kFullSetup = "C:\\NorvikSetup\\";

// An agent on a temporary machine (English XP Professional SP2 desktop unless given), with
// [autoplay] inst_path, setupdir, fullsetupdir and autodir set and the folders loaded.
struct Rig {
  ncutest::TempMachine machine;
  webagent::Agent a;
  explicit Rig(std::string_view facts = ncutest::kEnglishDesktop) : machine(facts) {
    plat::make_dirs(kInst);
    plat::make_dirs("D:\\setup");
    plat::make_dirs("C:\\NorvikSetup");
    ini("autoplay", "inst_path", kInst);
    ini("autoplay", "setupdir", kSetup);
    ini("autoplay", "fullsetupdir", kFullSetup);
    ini("autoplay", "autodir", kInst);
    forms::dialogs().reset();
    load();
  }
  // The folders again, as a job starts from them.
  void load() {
    webagent::Inst_Paths_Load(a);
    a.os_name = "Windows XP";
    a.os_code = "XP-PRO-SP2";
    a.computer_type = "n";
    a.lang_folder = "eng";
    a.img_lang = "eng";
  }
  void ini(std::string_view section, std::string_view key, std::string_view value) const {
    plat::write_private_profile_string(section, key, value, kIni);
  }
  void write(std::string_view name, std::string_view text) const { machine.write(path(name), text); }
  static std::string path(std::string_view name) { return std::string(kInst) + std::string(name); }
  static std::string read(std::string_view name) { return plat::read_file(path(name)).value_or(""); }
};

// The XML text of a file of the install folder as a document.
inline plat::XmlDoc Load(std::string_view name) {
  plat::XmlDoc d;
  d.load(Rig::path(name));
  return d;
}

}  // namespace agenttest
