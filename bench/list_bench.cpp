// The web agent's list jobs beside the applicability filter, on one generated machine and
// product CD (catalogue_gen.h, list_gen.h): the server catalogue up_temp.xml that both read,
// the device list, the model catalogue, the pools and live lists, the local hotfix catalogue.
// Every iteration runs, one after the other in the same process: the filter (up_temp.xml to
// up_down.xml), then the driver job (driver_g.xml), the software job (software.xml) and the
// Windows-update job (w_update.xml), each as a page's status call runs it, on a new agent.
//
// The driver job saves its list after every entry it adds, as an interrupted job must leave
// the entries made so far. Those saves are a floor of their own (saves_ms): the finished
// list saved once for each of its entries, growing by one entry each time, as the job saves
// it (attributes cleared, then a temporary file written, flushed to disk and renamed over
// the list).
//
// Counters (medians over the iterations): filter_ms, drivers_ms, software_ms, winupdate_ms,
// saves_ms; the ratios of each job to the filter (drivers_ratio, software_ratio,
// winupdate_ratio); the same by processor time of the thread (..._cpu_ms, ..._ratio_cpu);
// drivers_less_saves_ratio_cpu: the driver job without its saves' floor, to the filter, by
// processor time; entries: the entries of driver_g.xml.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "catalogue_gen.h"
#include "engine/engine.h"
#include "engine/update_filter.h"
#include "list_gen.h"
#include "platform/file.h"
#include "platform/xml.h"
#include "temp_machine.h"
#include "tests/engine/engine_fixtures.h"
#include "webagent/agent.h"
#include "webagent/job_run.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The driver job's saves: the finished list (header and entries) saved with one more entry
// each time, from the header alone to the whole list.
void saves_floor(const std::string& list_path, const std::string& out_path) {
  plat::XmlDoc done, growing;
  done.load(list_path);
  growing.load_xml("<DRIVER_LIST/>");
  auto save = [&] {
    if (plat::file_exists(out_path)) plat::set_attributes(out_path, plat::kAttrNormal);
    growing.save(out_path);
  };
  for (pugi::xml_node n = done.root().first_child(); n; n = n.next_sibling()) {
    growing.root().append_copy(n);
    if (n.child("STATUS")) save();
  }
  save();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_Lists_Against_Filter(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int devices = static_cast<int>(state.range(1));
  ncutest::TempMachine machine;
  const auto g = ncutest::Generate_Machine(records, devices, 7);
  ncutest::Install_Generated(machine, g, ncutest::Generate_Cd(g, 11));
  engine::Engine e;
  enginetest::Default_Facts(e);
  engine::Device_List_Load(e);

  struct Run {
    std::vector<double> ms, cpu;
  };
  Run filter, drivers, software, winupdate, saves;
  const std::string inst = enginetest::kInst;
  auto timed = [](Run& run, auto&& body) {
    const auto t0 = Clock::now();
    const double c0 = thread_cpu_ms();
    body();
    run.cpu.push_back(thread_cpu_ms() - c0);
    run.ms.push_back(ms_since(t0));
  };
  auto job = [&](int number) {
    webagent::Agent a;
    if (webagent::Detect_Job_Run(a, number, true).empty()) state.SkipWithError("job run failed");
  };
  for (auto _ : state) {
    timed(filter, [&] {
      if (!engine::Update_List_Filter(e)) state.SkipWithError("filter run failed");
    });
    timed(drivers, [&] { job(1); });
    timed(software, [&] { job(2); });
    timed(winupdate, [&] { job(3); });
    timed(saves, [&] { saves_floor(inst + "driver_g.xml", inst + "saves_floor.xml"); });
    state.SetIterationTime((drivers.ms.back() + software.ms.back() + winupdate.ms.back()) / 1000);
  }
  const double fi = median(filter.ms), fic = median(filter.cpu);
  auto put = [&](const char* name, const Run& run) {
    const double ms = median(run.ms), cpu = median(run.cpu);
    state.counters[std::string(name) + "_ms"] = ms;
    state.counters[std::string(name) + "_cpu_ms"] = cpu;
    if (std::string(name) != "filter" && std::string(name) != "saves") {
      state.counters[std::string(name) + "_ratio"] = fi > 0 ? ms / fi : 0;
      state.counters[std::string(name) + "_ratio_cpu"] = fic > 0 ? cpu / fic : 0;
    }
  };
  put("filter", filter);
  put("drivers", drivers);
  put("software", software);
  put("winupdate", winupdate);
  put("saves", saves);
  state.counters["drivers_less_saves_ratio_cpu"] = fic > 0 ? (median(drivers.cpu) - median(saves.cpu)) / fic : 0;
  plat::XmlDoc list;
  list.load(inst + "driver_g.xml");
  state.counters["entries"] = static_cast<double>(list.select_all("//STATUS").size());
}

// 10,000 records by 200 devices, the filter's own main case; 20,000 records show how the
// merges grow with the catalogue.
BENCHMARK(BM_Lists_Against_Filter)
    ->Args({10000, 200})
    ->Args({20000, 200})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
