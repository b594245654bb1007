// The download phase of the control's install run against the local update server: what a
// partial file, a cut connection and the server's wrong answers leave on disk and in the
// item list, the byte counts of a run beyond 32 bits, cancel, and a full disk.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <random>

#include "common/user_Msg.h"
#include "frmdowntmp_fixture.h"
#include "platform/events.h"
#include "programs.h"

namespace {

using namespace downwintest;

// The seed fixes the sequence, so a run can be repeated. Varied bytes also make a resume that
// starts at the wrong offset show up as a content mismatch, which a constant fill would hide.
std::string Random_Bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

constexpr size_t kFileBytes = 3000;
constexpr const char* kId = "1_D_a";

TEST(DownWindowTransfer, ServerAnswersAndPartialFiles) {
  const std::string bytes = Random_Bytes(kFileBytes, 7);
  // Longer than the served file, because the 416 case needs 4000 bytes on disk while the server
  // holds only 3000.
  const std::string garbage(kFileBytes + 2000, 'g');
  struct Case {
    const char* name;
    const char* faults;
    size_t partial;   // bytes on disk before the run
    bool partial_ok;  // they are the file's own bytes (else garbage)
    int64_t size;     // the catalogue's size; -1: the file's
    bool done;        // downloaded: the file whole and the item marked
    size_t kept;      // otherwise: the bytes left on disk
    std::vector<std::string> ranges;
  };
  // Each attempt begins with a request without a range; the fetch follows unless the file is whole
  // or the length is refused. With cut=1200 the first fetch leaves 1200 bytes, the second asks
  // from 1199 and reaches 1199 + 1200 = 2399, and the third asks from 2398 and gets the remaining
  // 602. In the 416 case byte 3999 lies past the 3000 served bytes. In the norange case the
  // partial bytes are garbage, so the file matches only if the 200 answer replaces them.
  const Case cases[] = {
      {"a plain fetch", "", 0, true, -1, true, 0, {"", ""}},
      {"a partial file resumed from its last byte", "", 1000, true, -1, true, 0, {"", "bytes=999-"}},
      {"a whole file is not fetched again", "", kFileBytes, true, -1, true, 0, {""}},
      {"a cut connection resumes by range",
       "cut=1200",
       0,
       true,
       -1,
       true,
       0,
       {"", "", "", "bytes=1199-", "", "bytes=2398-"}},
      {"a 200 answer to a range rewrites the file", "norange", 1000, false, -1, true, 0, {"", "bytes=999-"}},
      {"a length that is not the catalogue's", "length=600", 0, true, -1, false, 0, {""}},
      {"404", "404", 0, true, -1, false, 0, {""}},
      {"416 keeps the partial file", "length=5000", 4000, false, 5000, false, 4000, {"", "bytes=3999-"}},
      {"a body that never comes", "cut=0", 0, true, -1, false, 0, {"", "", "", "", "", "", "", "", "", ""}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Run_Machine r;
    r.updates({{kId, bytes, "0", "1", "0", "0", "", "", k.size}});
    r.server.set_fault(std::string("/drvdata/") + kId + "/setup.exe", k.faults);
    // With zero no file is created at all, so those cases start from an absent file, not an empty
    // one.
    if (k.partial > 0)
      r.t.machine.write(Run_Machine::Update_File(kId),
                        k.partial_ok ? bytes.substr(0, k.partial) : garbage.substr(0, k.partial));
    r.run();

    const auto on_disk = plat::read_file(Run_Machine::Update_File(kId));
    EXPECT_EQ(Run_Machine::Attr("up_list.xml", kId, "download"), k.done ? "1" : "0");
    EXPECT_EQ(Run_Machine::Attr("up_list.xml", kId, "downselect"), k.done ? "1" : "0");
    if (k.done) {
      ASSERT_TRUE(on_disk.has_value());
      // Compared through a bool so that a failure prints the length instead of 3000 bytes of
      // binary.
      EXPECT_TRUE(*on_disk == bytes) << "length " << on_disk->size();
    } else {
      // A missing file counts as zero bytes here, so cases that keep 0 accept either a deleted
      // file or an empty one.
      EXPECT_EQ(on_disk.value_or("").size(), k.kept);
    }
    EXPECT_EQ(r.ranges(kId), k.ranges);
    // Every item reaches the install phase, found or not: the run list holds it.
    EXPECT_NE(Run_Machine::Attr("batchsetup.xml", kId, "setup"), "");
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "batchsetup"), "1");
  }
}

// One size of 3,000,000,000 already exceeds a signed 32-bit integer, and the sum of 6,000,000,000
// exceeds an unsigned one. Divided by 1024 three times, the sum gives the 5.59 GB of the label.
TEST(DownWindowTransfer, ByteCountsOfARunBeyond32Bits) {
  Run_Machine r;
  // Two updates of 3 GB each that the server does not have.
  r.updates(
      {{"1_D_a", "", "0", "1", "0", "0", "", "", 3000000000}, {"1_D_b", "", "0", "1", "0", "0", "", "", 3000000000}});
  std::string downsize;
  // The label has to be read from inside the message loop, since run() returns only after the
  // window has closed. The watcher must therefore exist before run() is called.
  When seen([&] { return forms::Find_Form("frmDownTmp") && r.t.m.Run.Run_Phase == "setup"; },
            [&] {
              downsize = static_cast<forms::Label*>(forms::Find_Form("frmDownTmp")->Controls("lbl_Downsize"))->Caption;
            });
  r.run();
  EXPECT_EQ(r.t.m.Run.Total_Size, 6000000000);
  // Nothing arrived, yet the label shows the full amount on both sides once the setup phase
  // begins.
  EXPECT_EQ(r.t.m.Run.Received_Size, 0);
  EXPECT_EQ(downsize, "5.59 GB / 5.59 GB");
}

TEST(DownWindowTransfer, CancelStopsAtOnceAndTheNextRunResumes) {
  const std::string bytes = Random_Bytes(40 * 1024, 3);
  Run_Machine r;
  r.updates({{kId, bytes}, {"1_D_b", "", "0", "1", "0", "0", "", "", 10}});
  // The slowed body leaves time for the 10 ms timer to see a partly written file and press Cancel
  // before the download is complete.
  r.server.set_fault(std::string("/drvdata/") + kId + "/setup.exe", "slow=20");
  const std::string path = Run_Machine::Update_File(kId);
  std::string progress;
  When cancel([&] { return plat::file_length(path).value_or(0) > 0; },
              [&] {
                forms::Form* w = forms::Find_Form("frmDownTmp");
                progress = static_cast<forms::Label*>(w->Controls("lbl_downPro"))->Caption;
                w->Controls("img_Cancel")->click();
              });
  r.run();
  ASSERT_TRUE(cancel.done);
  EXPECT_EQ(progress, common::Lang_Msg_Get("web_down_ins_msg3") + " ( 1 / 2 => 40.0 KB )");
  // How much arrived depends on timing, so the test checks bounds and a matching prefix, not an
  // exact length.
  const int64_t kept = plat::file_length(path).value_or(0);
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(*plat::read_file(path), bytes.substr(0, static_cast<size_t>(kept)));
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", kId, "download"), "0");
  // Cancelled in the download phase: nothing was installed, the second item never asked.
  EXPECT_FALSE(plat::file_exists(std::string(kInst) + "batchsetup.xml"));
  EXPECT_EQ(r.server.requests("/drvdata/1_D_b/setup.exe").size(), 0u);
  EXPECT_EQ(r.t.m.Run.User_Cancel, "yes");
  EXPECT_FALSE(r.t.m.Run.Run_Busy());
  EXPECT_EQ(r.cd.asked, 0);

  // The next run fetches only the rest.
  r.server.set_fault(std::string("/drvdata/") + kId + "/setup.exe", "");
  // Without this the ranges checked below would include the first run's requests. The cancel
  // watcher fires once only, so it does not stop this second run.
  r.server.clear_log();
  r.run();
  EXPECT_EQ(*plat::read_file(path), bytes);
  // The resume overlaps by one byte: with 4096 bytes kept, it would ask for bytes=4095-.
  EXPECT_EQ(r.ranges(kId), (std::vector<std::string>{"", "bytes=" + std::to_string(kept - 1) + "-"}));
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", kId, "download"), "1");
}

TEST(DownWindowTransfer, AFullDiskIsReportedAndKeepsWhatArrived) {
  const std::string bytes = Random_Bytes(kFileBytes, 11);
  Run_Machine r;
  r.updates({{kId, bytes}});
  r.t.machine.write(Run_Machine::Update_File(kId), bytes.substr(0, 1000));
  // No file of the process may grow past 2,000 bytes while the file arrives.
  std::string error;
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the oversized write fail with an error
  // that the download can report.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  // The limit waits for the window, so files written before it opens are not held to 2,000 bytes.
  When full([] { return forms::Find_Form("frmDownTmp") != nullptr; },
            [&] {
              // Copying the old limits keeps the hard limit unchanged. Only the soft one drops,
              // which an unprivileged process may raise again.
              rlimit tight = old;
              tight.rlim_cur = 2000;
              ::setrlimit(RLIMIT_FSIZE, &tight);
            });
  // Set by the condition below and used by its action, so both lambdas share it by reference and
  // it must outlive the watcher.
  auto* w = static_cast<pagecontrols::frmDownTmp*>(nullptr);
  When error_seen(
      [&] {
        w = dynamic_cast<pagecontrols::frmDownTmp*>(forms::Find_Form("frmDownTmp"));
        // As soon as the error shows, the action lifts the limit so that the rest of the run can
        // write its files. The restore after run() covers a run in which no error appeared.
        return w && !w->Down_Error().empty();
      },
      [&] {
        error = w->Down_Error();
        ::setrlimit(RLIMIT_FSIZE, &old);
      });
  r.run();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(error, "The file is larger than the disk allows");
  const auto kept = plat::read_file(Run_Machine::Update_File(kId));
  ASSERT_TRUE(kept.has_value());
  // The bytes present before the run must survive the failure. How many more were written below
  // the limit is left open, provided they match the file.
  EXPECT_GE(kept->size(), 1000u);
  EXPECT_EQ(*kept, bytes.substr(0, kept->size()));
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", kId, "download"), "0");
  ASSERT_FALSE(ncutest::events_of("download_failed").empty());
  EXPECT_EQ(plat::event_field(ncutest::events_of("download_failed").back(), "reason"), error);
}

}  // namespace

namespace {

TEST(DownWindowTransfer, AServerThatStaysAwayCancelsTheRunAfterItsTests) {
  const std::string bytes = Random_Bytes(kFileBytes, 5);
  Run_Machine r;
  r.updates({{kId, bytes}});
  r.server.set_fault(std::string("/drvdata/") + kId + "/setup.exe", "cut=1200");
  const std::string path = Run_Machine::Update_File(kId);
  int64_t cut_at = -1;
  // The first connection is cut at 1200 bytes, so this length means the transfer has broken off.
  // Stopping the server then leaves the resume with nothing to connect to.
  When away([&] { return plat::file_length(path).value_or(0) >= 1200; },
            [&] {
              r.server.stop();
              cut_at = forms::GetTickCount();
            });
  r.run();
  ASSERT_TRUE(away.done);
  // About a second a test, 29 tests, then the run is cancelled: nothing is installed.
  EXPECT_GE(forms::GetTickCount() - cut_at, 29 * 1000);
  // The upper bound leaves about 11 seconds for slow tests and for closing the window.
  EXPECT_LT(forms::GetTickCount() - cut_at, 40 * 1000);
  EXPECT_EQ(r.t.m.Run.User_Cancel, "yes");
  EXPECT_FALSE(plat::file_exists(std::string(kInst) + "batchsetup.xml"));
  EXPECT_EQ(*plat::read_file(path), bytes.substr(0, 1200));
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", kId, "download"), "0");
}

TEST(DownWindowTransfer, AltF4AsksInTheDownloadPhaseOnly) {
  const std::string bytes = Random_Bytes(40 * 1024, 9);
  Run_Machine r;
  r.updates({{kId, bytes}});
  r.server.set_fault(std::string("/drvdata/") + kId + "/setup.exe", "slow=20");
  const std::string path = Run_Machine::Update_File(kId);
  // No, then Yes: the second press ends the run.
  forms::dialogs().answer(forms::vbNo);
  forms::dialogs().answer(forms::vbYes);
  // Both presses happen in one action while the file is still arriving. The answers are queued
  // before the run because the dialogs take them in order, and the second question can only appear
  // if No left the run going.
  When keys([&] { return plat::file_length(path).value_or(0) > 0; },
            [] {
              forms::Form* w = forms::Find_Form("frmDownTmp");
              w->key_up(forms::vbKeyF4, forms::vbAltMask);
              w->key_up(forms::vbKeyF4, forms::vbAltMask);
            });
  r.run();
  ASSERT_EQ(forms::dialogs().shown().size(), 2u);
  EXPECT_EQ(r.t.m.Run.User_Cancel, "yes");
  // A file shorter than the served one shows that the run ended during the transfer and not after
  // it.
  EXPECT_LT(plat::file_length(path).value_or(0), static_cast<int64_t>(bytes.size()));
  EXPECT_FALSE(plat::file_exists(std::string(kInst) + "batchsetup.xml"));
}

}  // namespace
