/*
 * Finds out the computer's maker and model family through WMI and stores them in the settings
 * file. Check_Main loads the rules, connects to WMI within a time limit and, if that works, lets
 * WriteModelFamily read the first computer instance and pass its model text to Model_Family. The
 * table is tried from top to bottom, so the order of its rows decides between overlapping matches.
 */
#include "hwdetect/mod_Check.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "hwdetect/wmi_wait.h"
#include "platform/ansi.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace hwdetect {

namespace {

// The comparison is case-sensitive. Empty texts are skipped because find would report them in any
// model and the row would match everything.
bool contains_any(const std::string& model, const std::vector<std::string>& texts) {
  for (const auto& t : texts)
    if (!t.empty() && model.find(t) != std::string::npos) return true;
  return false;
}

// A WMI text of at most 255 characters; empty for a missing or non-text property.
std::string wmi_property_text(const plat::WmiObject& o, std::string_view name) {
  const auto v = o.get(name);
  if (!v || !v->is_text()) return {};
  return plat::from_ansi(plat::ansi_prefix(plat::to_ansi(v->text), kWmiTextChars));
}

}  // namespace

bool DetectX64Flag() {
  // Version 5.1 gives false and 5.2 gives true; 6.0 gives false because the major number must
  // equal 5.
  const auto v = plat::get_version();
  return v && v->platform_id == plat::VER_PLATFORM_WIN32_NT && v->major == 5 && v->minor > 1;
}

std::string Model_Family(const std::vector<Family_Row>& table, const std::string& model, bool x64,
                         const std::function<bool()>& mce) {
  for (const auto& r : table) {
    // mce() is passed as an argument at the places that call pick, so it runs only once a row has
    // matched.
    const auto pick = [&](bool media) { return media ? r.mce_code : r.code; };
    switch (r.kind) {
      case 1:
        if (contains_any(model, r.texts)) return r.code;
        break;
      case 2:
        if (contains_any(model, r.texts)) return x64 ? r.code64 : r.code;
        break;
      case 3:
        if (contains_any(model, r.texts)) return x64 ? r.code64 : pick(mce());
        // The 64-bit code wins over the media code, and mce is not asked at all in that case.
        break;
      case 4:
        if (contains_any(model, r.texts)) return pick(mce());
        break;
      case 5:
        // Looks only at the start of the model: with window 2 and text "AB", "AB-50" matches and
        // "X-AB50" does not. A negative window counts as 0, which matches nothing.
        if (contains_any(model.substr(0, static_cast<size_t>(std::max(r.window, 0))), r.texts)) return r.code;
        break;
      case 6:
        // With texts "R" and "X" the model "rv20x" matches, as its first and fifth characters are
        // compared without regard to case. The size tests come first because the later operands
        // index into both.
        if (r.texts.size() >= 2 && model.size() >= 5 && !r.texts[0].empty() && !r.texts[1].empty() &&
            plat::iequals(model.substr(0, 1), r.texts[0].substr(0, 1)) &&
            plat::iequals(model.substr(4, 1), r.texts[1].substr(0, 1)))
          return pick(mce());
        break;
      case 7:
        // With texts "M5" and "K" the model "M520K" matches but "M520k" does not: unlike kind 6,
        // this test respects case.
        if (r.texts.size() >= 2 && !model.empty() && !r.texts[1].empty() && contains_any(model, {r.texts[0]}) &&
            model.back() == r.texts[1][0])
          return pick(mce());
        break;
      default: break;
    }
  }
  return model;
}

void WriteModelFamily(const std::vector<Family_Row>& table, std::string_view settings_path) {
  const auto list = plat::wmi_instances("Win32_ComputerSystem");
  // No answer and an empty list both return before the first write, so the values already in the
  // settings file stay.
  if (!list) return;
  const bool x64 = DetectX64Flag();
  if (list->empty()) return;
  const plat::WmiObject& first = list->front();
  const std::string maker = wmi_property_text(first, "Manufacturer");
  const std::string model = wmi_property_text(first, "Model");
  plat::write_private_profile_string("userinfo", "cmaker", maker, settings_path);
  const std::string family = Model_Family(table, model, x64,
                                          [] { return plat::get_system_metrics(plat::SM_MEDIACENTER) != 0; });
  plat::write_private_profile_string("userinfo", "cmodel", family, settings_path);
}

int Check_Main(std::string_view program_dir) {
  const Hw_Rules rules = Hw_Rules_Load(plat::win_join(program_dir, kRulesFile));
  // The second thread only waits for the connect to return, in 300 ms steps.
  std::atomic<bool> connected_event{false};
  // The thread refers to a local variable, so it must be joined before this function returns. The
  // flag has to be set before the join, which would otherwise wait forever; the join itself may
  // last up to one more step.
  std::thread waiter([&] {
    while (!connected_event.load()) std::this_thread::sleep_for(std::chrono::milliseconds(kWaitThreadStepMs));
  });
  const bool ok = Wmi_Connect_Bounded(kCheckWmiLimitMs);
  connected_event = true;
  waiter.join();
  if (ok) WriteModelFamily(rules.family, plat::win_join(plat::windows_dir(), "norvikcenter.ini"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}

}  // namespace hwdetect
