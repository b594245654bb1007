// The applicability filter over a generated catalogue of 10,000 records on a machine with
// 200 devices.

#include <benchmark/benchmark.h>

#include "catalogue_gen.h"
#include "engine/engine.h"
#include "engine/getversion.h"
#include "engine/update_data.h"
#include "engine/update_filter.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/xml.h"
#include "temp_machine.h"
#include "tests/engine/engine_fixtures.h"

namespace {

void BM_Update_List_Filter(benchmark::State& state) {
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

  size_t applicable = 0;
  for (auto _ : state) {
    if (!engine::Update_List_Filter(e)) state.SkipWithError("filter run failed");
    state.PauseTiming();
    plat::XmlDoc list;
    list.load(inst + "up_down.xml");
    applicable = list.select_all("//user_update").size();
    state.ResumeTiming();
  }
  state.counters["records"] = records;
  state.counters["devices"] = static_cast<double>(e.Devices.size());
  state.counters["applicable"] = static_cast<double>(applicable);
}

BENCHMARK(BM_Update_List_Filter)->Args({10000, 200})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
