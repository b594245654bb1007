// The browser view of the display beside the headless page runtime: a page's call of a
// library object (page -> object -> page) through the web channel, and the load of a page,
// the first one of the process (the engine starts) and later ones. The same page and the
// page fixture library serve both runtimes, in one process; the view runs under a display
// (scripts/with-display gives a virtual one).
//
// Calls: one iteration makes kCalls calls in one page function (a generator driven by
// ncu.page) and the page measures itself (performance.now() in the view, the clock of the
// process headless: the calls are answered inside the eval that starts them). Cases: 0, TakeI4 (one integer in and
// back); 1, Bump (two by-reference arguments); 2, the page function's step without the host call. Counters: us_per_call
// (median wall time per call), cpu_us_per_call (median processor time of this process per
// call; the view's renderer runs in a process of its own, not counted).
//
// Loads: Navigate to DocumentComplete of a small page with one <object> and two scripts.
// Counter: ms_per_load (median); first_ms (the process's first load in that runtime).

#include <benchmark/benchmark.h>
#include <time.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "forms/WebBrowser.h"
#include "forms/backend.h"
#include "forms/form.h"
#include "forms/qt/display.h"
#include "tests/objhost/page_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCalls = 1000;
constexpr int kWaitMs = 60000;

double process_cpu_us() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

constexpr const char* kPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>bench</title>
<script type="text/javascript" src="ncu.js"></script></head><body>
<object id="fx" classid="clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000001"></object>
<p id="out"></p>
<script type="text/javascript" src="bench.js"></script></body></html>
)";

constexpr const char* kScript = R"(
var fx = null, done = 0, took = -1;
ncu.page(function* () { fx = yield ncu.object('fx'); });
function now() { return typeof performance !== 'undefined' ? performance.now() : Date.now(); }
function timed(body) {
  took = -1;
  var t0 = now();
  ncu.page(function* () { yield* body(); took = now() - t0; });
}
function plain(n) { timed(function* () { for (var i = 0; i < n; ++i) done += yield ncu.call(fx, 'TakeI4', i); }); }
function byref(n) {
  timed(function* () {
    var a = ncu.ref(0), b = ncu.ref('x');
    for (var i = 0; i < n; ++i) { yield ncu.call(fx, 'Bump', a, b); b.value = 'x'; }
    done += a.value;
  });
}
function floor(n) { timed(function* () { for (var i = 0; i < n; ++i) done += yield i; }); }
)";

// Lets both runtimes work until done() or the bound, asking done() every poll_ms (a question
// that is a script run in the view's page is a round trip of its own beside the calls).
constexpr int kPollMs = 20;

bool wait_for(const std::function<bool()>& done, int poll_ms = 0) {
  QElapsedTimer t, poll;
  t.start();
  poll.start();
  if (done()) return true;
  while (t.elapsed() < kWaitMs) {
    forms::Do_Events();
    if (poll.elapsed() >= poll_ms) {
      if (done()) return true;
      poll.restart();
    }
    if (forms::Backend* b = forms::backend()) b->wait(1);
  }
  return false;
}

struct Bench_Page {
  pagetest::PageHost host;
  forms::Form frm{"frmBench"};
  forms::WebBrowser WB{&frm, "WB"};

  explicit Bench_Page(bool view) {
    host.our_file("ncu.js");
    host.page("bench.htm", kPage);
    host.page("bench.js", kScript);
    WB.set_hidden_page(!view);
    frm.Width = 6000;
    frm.Height = 4500;
    WB.Move(0, 0, 6000, 4500);
    if (view) frm.Show();
  }

  // Milliseconds from Navigate to the document's completion.
  double load() {
    const auto t0 = Clock::now();
    WB.Navigate(std::string(pagetest::kHtml) + "bench.htm");
    if (!wait_for([&] { return WB.ReadyState() == 4; })) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
};

bool g_view_started = false;
bool g_first_done[2] = {false, false};
double g_first_ms[2] = {0, 0};

bool need_view(benchmark::State& state) {
  if (!g_view_started) g_view_started = forms::qt::start_display(forms::qt::Display_Mode::Display);
  if (!g_view_started) state.SkipWithError(("no display: " + forms::qt::display_refusal()).c_str());
  return g_view_started;
}

// range(0): 0 headless, 1 view; range(1): the case of the calls.
void BM_Page_Call(benchmark::State& state) {
  const bool view = state.range(0) == 1;
  if (!need_view(state)) return;
  static const char* const kCase[] = {"plain", "byref", "floor"};
  const std::string run = std::string(kCase[state.range(1)]) + "(" + std::to_string(kCalls) + ")";
  Bench_Page p(view);
  if (p.host.registered != objhost::S_OK || p.load() < 0 ||
      !wait_for([&] { return p.WB.eval("fx === null ? 'none' : 'ok'") == "ok"; })) {
    state.SkipWithError("the page has no object");
    return;
  }
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    const double c0 = process_cpu_us();
    const auto t0 = Clock::now();
    p.WB.eval(run);
    // Headless the calls are answered at once, inside eval; in the view the page times them.
    const double headless_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::string took;
    if (!wait_for(
            [&] {
              took = p.WB.eval("took");
              return !took.empty() && took != "-1";
            },
            kPollMs)) {
      state.SkipWithError("the calls did not end");
      break;
    }
    const double ms = view ? std::stod(took) : headless_ms;
    state.SetIterationTime(ms / 1e3);
    wall.push_back(ms * 1e3 / kCalls);
    cpu.push_back((process_cpu_us() - c0) / kCalls);
  }
  state.counters["us_per_call"] = median(wall);
  state.counters["cpu_us_per_call"] = median(cpu);
}

// range(0): 0 headless, 1 view.
void BM_Page_Load(benchmark::State& state) {
  const int view = static_cast<int>(state.range(0));
  if (!need_view(state)) return;
  Bench_Page p(view == 1);
  if (!g_first_done[view]) {
    g_first_ms[view] = p.load();
    g_first_done[view] = true;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const double t = p.load();
    if (t < 0) {
      state.SkipWithError("the page did not load");
      break;
    }
    state.SetIterationTime(t / 1e3);
    ms.push_back(t);
  }
  state.counters["ms_per_load"] = median(ms);
  state.counters["first_ms"] = g_first_ms[view];
}

// Loads first: the first load of the process starts the engine.
BENCHMARK(BM_Page_Load)->DenseRange(0, 1)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page_Call)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The engine goes while Qt is whole.
  forms::qt::stop_display();
  return 0;
}
