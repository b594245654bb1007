/*
 * Decides whether a hotfix is installed by looking for its id, without regard to case, inside the
 * subkey names and Description values below a registry key derived from the OS code.
 * Hotfix_Key_Get makes that key, and the single questions scan the registry at each call, stopping
 * at the first hit. Hotfix_Index reads the same keys once in its constructor and then answers from
 * one joined string, so registry changes made later do not reach it.
 */
#include "engine/get_regpatch.h"

#include <string.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/reg_probe.h"
#include "platform/text.h"

namespace engine {

namespace {

constexpr std::string_view kHklm = "HKEY_LOCAL_MACHINE";

bool hotfix_listed(std::string_view key, std::string_view hotfix_id) {
  // An OS code without a hotfix key arrives here as an empty key and means "not installed"; the
  // registry is not asked.
  if (key.empty()) return false;
  const std::string want = plat::ascii_upper(hotfix_id);
  for (const auto& name : reg::subkeys(kHklm, key)) {
    if (!plat::trim(name, " ").empty() && plat::ascii_upper(name).find(want) != std::string::npos) return true;
    const std::string desc = reg::sz_value(kHklm, std::string(key) + "\\" + name, "Description").value_or("");
    if (!plat::trim(desc, " ").empty() && plat::ascii_upper(desc).find(want) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> hotfix_entries(std::string_view key) {
  std::vector<std::pair<std::string, std::string>> out;
  if (key.empty()) return out;
  for (const auto& name : reg::subkeys(kHklm, key))
    out.emplace_back(name, reg::sz_value(kHklm, std::string(key) + "\\" + name, "Description").value_or(""));
  return out;
}

}  // namespace

std::string Hotfix_Key_Get(std::string_view os_code, std::string_view product) {
  const std::string code = plat::ascii_upper(os_code);
  for (const char* edition : {"XP-HOME", "XP-PRO", "MCE-HOME", "MCE-PRO"}) {
    for (int sp = 0; sp <= 3; ++sp) {
      // XP-PRO-SP2 with the product "Windows XP" gives SOFTWARE\Microsoft\Updates\Windows XP\SP3.
      if (code == std::string(edition) + "-SP" + std::to_string(sp))
        return "SOFTWARE\\Microsoft\\Updates\\" + std::string(product) + "\\SP" + std::to_string(sp + 1);
    }
  }
  return "";
}

bool MCE_Hotfix_Installed(const Engine& e, std::string_view hotfix_id) {
  return hotfix_listed(Hotfix_Key_Get(e.Os_Code, "Media Center 2005"), hotfix_id);
}

bool Hotfix_Installed(const Engine& e, std::string_view hotfix_id) {
  // A miss in the Media Center key is not final: the Windows XP key is still asked.
  if (plat::ascii_upper(e.Os_Code).find("MCE") != std::string::npos && MCE_Hotfix_Installed(e, hotfix_id)) return true;
  return hotfix_listed(Hotfix_Key_Get(e.Os_Code, "Windows XP"), hotfix_id);
}

Hotfix_Index::Hotfix_Index(const Engine& e) {
  auto load = [this](std::string_view key) {
    for (const auto& [name, desc] : hotfix_entries(key)) {
      add(name);
      add(desc);
    }
  };
  if (plat::ascii_upper(e.Os_Code).find("MCE") != std::string::npos)
    load(Hotfix_Key_Get(e.Os_Code, "Media Center 2005"));
  load(Hotfix_Key_Get(e.Os_Code, "Windows XP"));
}

void Hotfix_Index::add(std::string_view text) {
  if (plat::trim(text, " ").empty()) return;
  texts_ += plat::ascii_upper(text);
  // Blank texts are skipped above, so the ends rise strictly, as the binary search in installed()
  // needs.
  ends_.push_back(texts_.size());
}

bool Hotfix_Index::installed(std::string_view hotfix_id) const {
  const std::string id = plat::ascii_upper(hotfix_id);
  if (id.empty()) return !ends_.empty();  // an empty id lies inside any text
  const char* const begin = texts_.data();
  for (size_t from = 0; from < texts_.size();) {
    const void* hit = ::memmem(begin + from, texts_.size() - from, id.data(), id.size());
    if (!hit) return false;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - begin);
    // The texts KB12 and KB345 give the ends 4 and 9. A hit for 2KB at 3 belongs to the text
    // ending at 4, but 3 + 3 is beyond it, so the hit is refused. An end above at exists, since at
    // is below texts_.size(), the last end.
    const size_t end = *std::upper_bound(ends_.begin(), ends_.end(), at);  // of the text holding at
    if (at + id.size() <= end) return true;
    // One step on, not the id's length, so that an overlapping hit is not missed.
    from = at + 1;
  }
  return false;
}

}  // namespace engine
