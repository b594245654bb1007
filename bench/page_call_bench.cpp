// A page -> object -> page call through the headless page runtime: a page of ours (ncu.js)
// calls a member of a library object and goes on with its answer, as every page of the
// update center does for each thing it asks. The library is the page fixture, registered in
// a temporary machine; the page runs on the virtual clock with answers at once (the order a
// page has without a display).
//
// One iteration runs kCalls calls inside one page function (a generator driven by ncu.page);
// the figure is the time per call. Cases: 0, a bare member with one integer argument
// (TakeI4); 1, two by-reference arguments, an integer and a text (Bump); 2, the page's own
// loop without the host call, the floor the calls stand on.
//
// Counters: us_per_call (median wall time per call), cpu_us_per_call (median processor time
// of the thread per call).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "forms/WebBrowser.h"
#include "forms/form.h"
#include "tests/objhost/page_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCalls = 2000;

double thread_cpu_us() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The page: the object, and one function per case that makes n calls in one page function.
constexpr const char* kPage = R"(<html><head><script src="ncu.js"></script></head><body>
<object id="fx" classid="clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000001"></object>
<div id="out"></div>
<script>//<![CDATA[
var fx = null, done = 0;
ncu.page(function* () { fx = yield ncu.object('fx'); });
function plain(n) {
  ncu.page(function* () { for (var i = 0; i < n; ++i) done += yield ncu.call(fx, 'TakeI4', i); });
}
function byref(n) {
  ncu.page(function* () {
    var a = ncu.ref(0), b = ncu.ref('x');
    for (var i = 0; i < n; ++i) { yield ncu.call(fx, 'Bump', a, b); b.value = 'x'; }
    done += a.value;
  });
}
function floor(n) {
  ncu.page(function* () { for (var i = 0; i < n; ++i) done += yield i; });
}
//]]></script></body></html>)";

void BM_Page_Call_Round_Trip(benchmark::State& state) {
  static const char* const kCase[] = {"plain", "byref", "floor"};
  const std::string run = std::string(kCase[state.range(0)]) + "(" + std::to_string(kCalls) + "); done";
  pagetest::PageHost host;
  if (host.registered != objhost::S_OK) {
    state.SkipWithError("the page fixture could not be registered");
    return;
  }
  host.our_file("ncu.js");
  host.page("bench.htm", kPage);
  forms::Form frm("frmBench");
  frm.Load();
  forms::WebBrowser WB(&frm, "WB");
  WB.Navigate(std::string(pagetest::kHtml) + "bench.htm");
  forms::advance(100);
  if (WB.eval("fx === null ? 'none' : 'ok'") != "ok") {
    state.SkipWithError(
        ("the page has no object: " + (WB.script_errors().empty() ? "" : WB.script_errors().front())).c_str());
    return;
  }
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = thread_cpu_us();
    const std::string r = WB.eval(run);
    const double c = thread_cpu_us() - c0;
    const double w = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    state.SetIterationTime(w / 1e6);
    if (r.empty() || r.starts_with("Error")) {
      state.SkipWithError(("the page failed: " + r).c_str());
      break;
    }
    wall.push_back(w / kCalls);
    cpu.push_back(c / kCalls);
  }
  if (!WB.script_errors().empty()) state.SkipWithError(WB.script_errors().front().c_str());
  state.counters["us_per_call"] = median(wall);
  state.counters["cpu_us_per_call"] = median(cpu);
}

BENCHMARK(BM_Page_Call_Round_Trip)->DenseRange(0, 2)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
