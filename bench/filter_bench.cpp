// The applicability filter over a generated catalogue on a machine with a generated device
// list, beside its floor: what any filter of the same catalogue must at least do (load the
// catalogue with pugixml, copy the records the filter keeps into a new document, save it).
// Both run on the same catalogue in the same process, one after the other in every
// iteration, so the ratio of their medians holds on a busy machine too.
//
// Counters (medians over the iterations): floor_ms (the floor with the system's atomic
// save), floor_plain_ms (the floor with pugixml's plain save), filter_ms, ratio (filter /
// floor), ratio_plain (filter / plain floor), us_per_record (filter time per catalogue
// record), kept (records in up_down.xml); and by processor time of the thread instead of
// the clock on the wall, which a loaded machine disturbs far less: floor_cpu_ms,
// filter_cpu_ms, ratio_cpu.

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue_gen.h"
#include "engine/engine.h"
#include "engine/getversion.h"
#include "engine/update_data.h"
#include "engine/update_filter.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/xml.h"
#include "temp_machine.h"
#include "tests/engine/engine_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Processor time (user and system) of this thread, in ms, from the scheduler's own count
// (getrusage counts in whole clock ticks of 4 ms on some kernels).
double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string outer(const pugi::xml_node& n) {
  std::ostringstream o;
  n.print(o, "", pugi::format_raw);
  return o.str();
}

// Positions, among the catalogue's records, of the records the filter kept: each kept
// record is matched by its markup to the first catalogue record of the same markup not yet
// taken.
std::vector<size_t> kept_positions(const std::string& catalogue, const std::string& list) {
  pugi::xml_document cat, down;
  cat.load_file(catalogue.c_str());
  down.load_file(list.c_str());
  std::unordered_multimap<std::string, size_t> by_markup;
  size_t i = 0;
  for (const auto& rec : cat.document_element().children("user_update")) by_markup.emplace(outer(rec), i++);
  std::vector<size_t> kept;
  for (const auto& rec : down.document_element().children("user_update")) {
    const auto it = by_markup.find(outer(rec));
    if (it == by_markup.end()) continue;
    kept.push_back(it->second);
    by_markup.erase(it);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

// The floor: load the catalogue with pugixml, copy the kept records into a new list, save
// the list. The save is the one every data file of the system gets (a temporary file
// written and flushed to disk, then renamed over the list), so the floor holds what any
// filter must do; plain, the list goes to disk by pugixml's own save_file instead, without
// the flush, for comparison.
enum class Floor_Save { Atomic, Plain };

void floor_run(const std::string& catalogue, const std::vector<size_t>& kept, const std::string& out_win,
               const std::string& out_host, Floor_Save how) {
  pugi::xml_document cat;
  cat.load_file(catalogue.c_str(), pugi::parse_default | pugi::parse_declaration);
  plat::XmlDoc list;
  list.load_xml(engine::kEmptyDataXml);
  pugi::xml_node root = list.root();
  size_t i = 0, k = 0;
  for (const auto& rec : cat.document_element().children("user_update")) {
    if (k == kept.size()) break;
    if (i++ == kept[k]) {
      root.append_copy(rec);
      ++k;
    }
  }
  if (how == Floor_Save::Atomic)
    list.save(out_win);
  else
    list.doc().save_file(out_host.c_str(), "", pugi::format_raw);
}

void BM_Filter_Against_Floor(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int devices = static_cast<int>(state.range(1));
  ncutest::TempMachine machine;
  const std::string inst = enginetest::kInst;
  const auto g = ncutest::Generate_Machine(records, devices, 7);
  plat::reg_import(g.registry);
  for (int i = 0; i < 300; i += 5) machine.write("C:\\WINDOWS\\gen" + std::to_string(i) + ".exe", "x");
  machine.write(inst + "driver.xml", g.driver_xml);
  machine.write(inst + "up_temp.xml", g.catalogue_xml);

  engine::Engine e;
  enginetest::Default_Facts(e);
  engine::Device_List_Load(e);

  const std::string catalogue = plat::host_path(inst + "up_temp.xml").string();
  const std::string list = plat::host_path(inst + "up_down.xml").string();
  const std::string floor_win = inst + "floor.xml";
  const std::string floor_host = plat::host_path(floor_win).string();
  if (!engine::Update_List_Filter(e)) state.SkipWithError("filter run failed");
  const std::vector<size_t> kept = kept_positions(catalogue, list);

  std::vector<double> floor_ms, plain_ms, filter_ms, floor_cpu, filter_cpu;
  for (auto _ : state) {
    auto t0 = Clock::now();
    floor_run(catalogue, kept, floor_win, floor_host, Floor_Save::Plain);
    plain_ms.push_back(ms_since(t0));
    t0 = Clock::now();
    double c0 = thread_cpu_ms();
    floor_run(catalogue, kept, floor_win, floor_host, Floor_Save::Atomic);
    floor_cpu.push_back(thread_cpu_ms() - c0);
    floor_ms.push_back(ms_since(t0));
    t0 = Clock::now();
    c0 = thread_cpu_ms();
    if (!engine::Update_List_Filter(e)) state.SkipWithError("filter run failed");
    filter_cpu.push_back(thread_cpu_ms() - c0);
    const double f = ms_since(t0);
    filter_ms.push_back(f);
    state.SetIterationTime(f / 1000);
  }
  const double fl = median(floor_ms), pl = median(plain_ms), fi = median(filter_ms);
  const double flc = median(floor_cpu), fic = median(filter_cpu);
  state.counters["floor_cpu_ms"] = flc;
  state.counters["filter_cpu_ms"] = fic;
  state.counters["ratio_cpu"] = flc > 0 ? fic / flc : 0;
  state.counters["floor_ms"] = fl;
  state.counters["floor_plain_ms"] = pl;
  state.counters["filter_ms"] = fi;
  state.counters["ratio"] = fl > 0 ? fi / fl : 0;
  state.counters["ratio_plain"] = pl > 0 ? fi / pl : 0;
  state.counters["us_per_record"] = fi * 1000 / records;
  state.counters["devices"] = static_cast<double>(e.Devices.size());
  state.counters["kept"] = static_cast<double>(kept.size());
}

// The catalogue's load by the system's reader (XmlDoc::load: the parse and the check that the
// document is well-formed) beside pugixml's parse of the same file, alternately in one
// process. Counters (medians): parse_ms, load_ms, ratio (load / parse), and the same by
// processor time of the thread: parse_cpu_ms, load_cpu_ms, ratio_cpu.
void BM_Load_Against_Parse(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  ncutest::TempMachine machine;
  const std::string win = std::string(enginetest::kInst) + "up_temp.xml";
  machine.write(win, ncutest::Generate_Machine(records, 200, 7).catalogue_xml);
  const std::string host = plat::host_path(win).string();
  std::vector<double> parse_ms, load_ms, parse_cpu, load_cpu;
  for (auto _ : state) {
    auto t0 = Clock::now();
    double c0 = thread_cpu_ms();
    {
      pugi::xml_document doc;
      if (!doc.load_file(host.c_str(), pugi::parse_default | pugi::parse_declaration))
        state.SkipWithError("parse failed");
      parse_cpu.push_back(thread_cpu_ms() - c0);
      parse_ms.push_back(ms_since(t0));
    }
    t0 = Clock::now();
    c0 = thread_cpu_ms();
    {
      plat::XmlDoc doc;
      if (!doc.load(win)) state.SkipWithError("load failed");
      load_cpu.push_back(thread_cpu_ms() - c0);
      load_ms.push_back(ms_since(t0));
    }
    state.SetIterationTime(load_ms.back() / 1000);
  }
  const double p = median(parse_ms), l = median(load_ms), pc = median(parse_cpu), lc = median(load_cpu);
  state.counters["parse_ms"] = p;
  state.counters["load_ms"] = l;
  state.counters["ratio"] = p > 0 ? l / p : 0;
  state.counters["parse_cpu_ms"] = pc;
  state.counters["load_cpu_ms"] = lc;
  state.counters["ratio_cpu"] = pc > 0 ? lc / pc : 0;
}

BENCHMARK(BM_Load_Against_Parse)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 10,000 records by 200 devices is the case to hold within twice the floor; the other two
// show that the time grows linearly with records and with devices.
BENCHMARK(BM_Filter_Against_Floor)
    ->Args({10000, 200})
    ->Args({20000, 200})
    ->Args({10000, 400})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
