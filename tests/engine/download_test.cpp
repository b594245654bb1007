// The resumable transfer, the download run and the catalogue fetch, against the local update
// server on 127.0.0.1, on the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "common/get_userinfo.h"
#include "common/transfer_bounds.h"
#include "download_fixtures.h"
#include "local_lists_fixtures.h"
#include "engine/fileDownloading.h"
#include "engine/filedown.h"
#include "engine/frmDownTmp.h"
#include "engine/item_list.h"
#include "engine/server_update.h"
#include "forms/testing.h"
#include "platform/file.h"
#include "platform/machine.h"
#include "programs.h"
#include "update_server.h"

namespace {

using enginetest::Record;
using enginetest::Rig;

TEST(DownloadTexts, SizesTimesAndSplits) {
  struct SizeCase {
    double bytes;
    const char* text;
  } sizes[] = {{0, "0 bytes"},          {512, "512 bytes"},
               {999, "999 bytes"},      {1000, "1.0 KB"},
               {1023999, "1000.0 KB"},  {1024000, "0.98 MB"},
               {1048576, "1.0 MB"},     {1500000, "1.43 MB"},
               {1024000000, "0.95 GB"}, {-1, ""}};
  for (const auto& c : sizes) EXPECT_EQ(engine::Size_Text_Make(c.bytes), c.text) << c.bytes;

  struct TimeCase {
    float s;
    const char* english;
    const char* korean;
  } times[] = {{0, "0 Seconds", "0초"},
               {45, "45 Seconds", "45초"},
               {59, "59 Seconds", "59초"},
               {59.5f, "60 Seconds", "60초"},  // fractions below a minute stay in seconds
               {59.9f, "60 Seconds", "60초"},
               {60, "1 Minute 0 Seconds", "1분 0초"},
               {90, "1 Minute 30 Seconds", "1분 30초"},
               {125, "2 Minutes 5 Seconds", "2분 5초"},
               {3599.5f, "59 Minutes 0 Seconds", "59분 0초"},  // and below an hour in minutes
               {3600, "1 Hour 0 Minutes", "1시간 0분"},
               {-5, "1 Hour 0 Minutes", "1시간 0분"},
               {7260, "2 Hours 1 Minutes", "2시간 1분"}};
  for (const auto& c : times) {
    EXPECT_EQ(engine::Remain_Time_Text(c.s, false), c.english) << c.s;
    EXPECT_EQ(engine::Remain_Time_Text(c.s, true), c.korean) << c.s;
  }

  struct SplitCase {
    const char* text;
    const char* sep;
    const char* left;
    const char* right;
  } splits[] = {{"C:\\a\\b.exe", "\\", "C:\\a", "b.exe"},
                {"C:\\a\\", "\\", "C:", "a\\"},  // a separator that only ends the text is passed over
                {"abc", "\\", "abc", "abc"},
                {"a--b--c", "--", "a--b", "c"}};
  for (const auto& c : splits) {
    EXPECT_EQ(engine::Str_Last_Split(c.text, c.sep, true), c.left) << c.text;
    EXPECT_EQ(engine::Str_Last_Split(c.text, c.sep, false), c.right) << c.text;
  }
  EXPECT_EQ(engine::Run_Key("070101_D_LAN"), "D_070101_LAN");
  EXPECT_EQ(engine::Run_Key("D_070101_LAN_2"), "070101_D_LAN_2");
}

// The remaining time from the run's figures: the bytes still to come over this attempt's
// pace. A figure that cannot be real (a total near the largest count at a slow pace, no
// pace yet, a count that is unknown, a time no clock reaches) shows as no time at all,
// never as a wrapped number; a request sent before midnight still has its pace.
TEST(DownloadTexts, RemainingTimesFromTheRunsFigures) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* what;
    int64_t total, done, counted;
    double elapsed;
    const char* text;
  } cases[] = {
      {"half of 2,048,000 bytes at 102,400 a second", 2048000, 1024000, 1024000, 9, "10 Seconds"},
      {"a total near the largest count at a slow pace", kMax, 1024, 1024, 1e6, ""},
      {"the same at a fast pace", kMax, 1024, 1024, 0, ""},
      {"a request sent a second before midnight", 2048, 1024, 1024, 1 - 86400.0, "2 Seconds"},
      {"nothing counted yet", 2048, 0, 0, 5, ""},
      {"a count that is unknown", 2048, engine::kSizeUnknown, 1024, 5, ""},
      {"the count past the total", 1000, 2000, 1000, 0, "0 Seconds"},
      {"a clock that cannot be read", 2048, 1024, 1024, std::nan(""), ""},
  };
  for (const auto& c : cases) {
    engine::Down_State s;
    s.Down_Total = c.total;
    s.Down_Bytes = c.done;
    EXPECT_EQ(engine::Remain_Time_Of(s, c.counted, c.elapsed, false), c.text) << c.what;
  }
  // The text itself: the longest time it counts, and none beyond it.
  struct TimeCase {
    float s;
    const char* text;
  } times[] = {{2e9f, "555555 Hours 33 Minutes"},
               {3e9f, ""},
               {-3e9f, ""},
               {std::numeric_limits<float>::infinity(), ""},
               {-std::numeric_limits<float>::infinity(), ""},
               {std::numeric_limits<float>::quiet_NaN(), ""},
               {std::numeric_limits<float>::max(), ""}};
  for (const auto& t : times) EXPECT_EQ(engine::Remain_Time_Text(t.s, false), t.text) << t.s;
}

// A count of bytes done is checked at every addition: one that would pass the largest count
// or fall below zero is unknown from then on, whatever is added later.
TEST(DownloadTexts, ByteCountsAreCheckedWhereTheyAreMade) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t count, add, after;
    bool known;
  } cases[] = {
      {0, 5, 5, true},
      {kMax - 5, 5, kMax, true},
      {kMax - 5, 6, engine::kSizeUnknown, false},
      {10, -10, 0, true},
      {10, -11, engine::kSizeUnknown, false},
      {engine::kSizeUnknown, 5, engine::kSizeUnknown, false},
      {engine::kSizeUnknown, 1, engine::kSizeUnknown, false},
  };
  for (const auto& c : cases) {
    int64_t count = c.count;
    EXPECT_EQ(engine::Bytes_Done_Add(count, c.add), c.known) << c.count << " + " << c.add;
    EXPECT_EQ(count, c.after) << c.count << " + " << c.add;
  }
}

std::string Bytes(size_t n, unsigned seed) { return enginetest::Random_Bytes(n, seed); }

// The progress window and shared state of a tray program, with one item folder.
struct Transfer : ::testing::Test, enginetest::Download_Rig {
  void SetUp() override { plat::make_dirs(rig.path("update\\A")); }
  std::string Dest() const { return rig.path("update\\A\\a.exe"); }
  std::string Url() const { return server.url() + "/drvdata/files/a.exe"; }
};

TEST_F(Transfer, ResumesPartialFilesWithTheRangeOfTheirLastByte) {
  const std::string body = Bytes(5000, 1);
  server.put("/drvdata/files/a.exe", body);
  struct Case {
    size_t partial;     // bytes already on disk (npos: no file)
    const char* range;  // the Range header of the second request ("" none)
  } cases[] = {{std::string::npos, ""}, {0, ""}, {1, "bytes=0-"}, {2345, "bytes=2344-"}};
  for (const auto& c : cases) {
    plat::delete_file(Dest());
    if (c.partial != std::string::npos) rig.machine.write(Dest(), body.substr(0, c.partial));
    server.clear_log();
    s = {};
    s.Down_Total = 5000;
    engine::Http_File_Get(r, Url(), Dest());
    EXPECT_TRUE(s.Down_Done_Flag) << c.partial;
    EXPECT_TRUE(s.Down_End_Flag);
    EXPECT_EQ(s.Down_Error_Text, "");
    EXPECT_EQ(*plat::read_file(Dest()), body) << c.partial;
    const auto reqs = server.requests("/drvdata/files/a.exe");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].header("Range"), "");
    EXPECT_EQ(reqs[1].header("Range"), c.range);
    // The partial file and the re-fetched last byte both count: one byte ahead after a resume.
    const size_t partial = c.partial == std::string::npos ? 0 : c.partial;
    EXPECT_EQ(s.Down_Bytes, static_cast<int32_t>(5000 + (partial > 0 ? 1 : 0))) << c.partial;
    EXPECT_EQ(s.Down_Percent, 100);
    EXPECT_EQ(form.lbl_Per.Caption.get(), "100%");
  }
}

TEST_F(Transfer, CompleteFilesLongerFilesMissingFilesAndWholeAnswersToRanges) {
  const std::string body = Bytes(3000, 2);
  server.put("/drvdata/files/a.exe", body);

  rig.machine.write(Dest(), body);
  s = {};
  s.Down_Total = 3000;
  engine::Http_File_Get(r, Url(), Dest());
  EXPECT_TRUE(s.Down_Done_Flag);
  EXPECT_EQ(s.Down_Bytes, 3000);
  EXPECT_EQ(server.requests("/drvdata/files/a.exe").size(), 1u);  // the probe only
  EXPECT_EQ(ncutest::events_of("tray_tip", "key", "downloading_msg1").size(), 1u);

  // Longer than the server's file: fetched again from the start.
  rig.machine.write(Dest(), body + "extra");
  s = {};
  s.Down_Total = 3000;
  engine::Http_File_Get(r, Url(), Dest());
  EXPECT_TRUE(s.Down_Done_Flag);
  EXPECT_EQ(*plat::read_file(Dest()), body);

  // A server that ignores Range answers 200 with the whole file: written from the start.
  server.set_fault("/drvdata/files/a.exe", "norange");
  rig.machine.write(Dest(), body.substr(0, 1000) + std::string(10, 'x'));
  plat::truncate_file(Dest(), 1000);
  s = {};
  s.Down_Total = 3000;
  engine::Http_File_Get(r, Url(), Dest());
  EXPECT_TRUE(s.Down_Done_Flag);
  EXPECT_EQ(*plat::read_file(Dest()), body);
  EXPECT_EQ(s.Down_Bytes, 3000);

  // 404: nothing written, not done, no error (no retry).
  server.set_fault("/drvdata/files/a.exe", "404");
  plat::delete_file(Dest());
  s = {};
  s.Down_Total = 3000;
  engine::File_Download_Run(r, Url(), Dest());
  EXPECT_FALSE(s.Down_Done_Flag);
  EXPECT_EQ(s.Down_Error_Text, "");
  EXPECT_FALSE(plat::file_exists(Dest()));
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "current"), "downloading");
}

TEST_F(Transfer, ACutBodyIsNeverDoneAndTheRetryResumesItToTheEnd) {
  const std::string body = Bytes(20000, 3);
  server.put("/drvdata/files/a.exe", body);
  server.set_fault("/drvdata/files/a.exe", "cut=7000");
  s = {};
  s.Down_Total = 20000;
  engine::Http_File_Get(r, Url(), Dest());
  EXPECT_FALSE(s.Down_Done_Flag);
  EXPECT_NE(s.Down_Error_Text, "");
  ASSERT_TRUE(plat::file_exists(Dest())) << "[" << s.Down_Error_Text << "]";
  EXPECT_LT(*plat::file_length(Dest()), 20000);

  // The wrapper: every attempt brings at most 7000 more bytes; the server stays reachable.
  common::Center_Ini_Write("userinfo", "totalsize", "20000");
  plat::delete_file(Dest());
  server.clear_log();
  s = {};
  engine::File_Download_Run(r, Url(), Dest());
  EXPECT_TRUE(s.Down_Done_Flag);
  EXPECT_EQ(*plat::read_file(Dest()), body);
  // Each retry took the partial length back before the next attempt counted it again, so
  // only the re-fetched last byte of each resume is counted twice.
  const int resumes = static_cast<int>(server.requests("/drvdata/files/a.exe").size()) / 2 - 1;
  EXPECT_GE(resumes, 2);
  EXPECT_EQ(s.Down_Bytes, 20000 + resumes);
}

TEST_F(Transfer, AServerThatStopsAnsweringLeadsToTheGiveUp) {
  server.put("/drvdata/files/a.exe", Bytes(4000, 4));
  server.set_fault("/drvdata/files/a.exe", "cut=1000");
  common::Center_Ini_Write("userinfo", "totalsize", "4000");
  rig.machine.write(Dest(), Bytes(4000, 4).substr(0, 1000));
  form.Show();
  forms::dialogs().answer(forms::vbOK);
  // The first attempt breaks off; then the server is gone for good.
  bool ended = false;
  const int64_t start = session.now();
  try {
    forms::Post([&] { server.stop(); });
    engine::File_Download_Run(r, Url(), Dest());
  } catch (const forms::ProgramEnd&) {
    ended = true;
  }
  EXPECT_TRUE(ended) << s.Down_Error_Text << " done " << s.Down_Done_Flag;
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "current"), "downloading");
  EXPECT_TRUE(plat::file_exists(Dest()));  // the partial file stays for the next start
  // 29 tests about a second apart, on the virtual clock.
  EXPECT_GE(session.now() - start, 29 * 1000);
  ASSERT_EQ(forms::dialogs().shown().size(), 1u);
  EXPECT_EQ(forms::dialogs().shown()[0].request.buttons, forms::vbInformation);
}

// The urgent window's transfer: on its own controls, through a pause, without the tray tip,
// the state or the run's total of the settings file.
TEST_F(Transfer, TheUrgentWindowsTransferKeepsToItsOwnControls) {
  const std::string bytes = Bytes(5000, 7);
  server.put("/drvdata/files/a.exe", bytes);
  common::Center_Ini_Write("userinfo", "totalsize", "99999");
  forms::Form pri("frmPri");
  forms::Label per(&pri, "lbl_Per"), size(&pri, "lbl_Downsize"), remain_time(&pri, "lbl_RemainTime"),
      remain(&pri, "lbl_Remain");
  forms::PictureBox bar(&pri, "Pic_PicPrg");
  plat::InetTransfer inet2;
  const engine::Transfer_Controls controls{pri, inet2, form.Inet1, per, size, remain_time, remain, bar};
  engine::Download_Run urgent{rig.e,    engine::kTrayItems,
                              s,        srv,
                              form,     tray,
                              false,    engine::Transfer_Mode::Urgent_Window,
                              &controls};
  s.Down_Total = static_cast<int64_t>(bytes.size()) * 2;
  s.Down_Pause_Flag = true;
  // A pause that held the transfer would be lifted here, a minute on.
  bool pause_held = false;
  forms::Timer lift(&pri, "lift");
  lift.Interval = 60 * 1000;
  lift.Tick = [&] {
    pause_held = s.Down_Pause_Flag;
    s.Down_Pause_Flag = false;
  };
  pri.Load();
  lift.Enabled = true;
  // Fetched, then found whole on disk.
  for (int pass = 0; pass < 2; ++pass) {
    engine::File_Download_Run(urgent, Url(), Dest(), static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(s.Down_Done_Flag) << pass;
  }
  EXPECT_FALSE(pause_held);
  EXPECT_EQ(plat::read_file(Dest()).value_or(""), bytes);
  EXPECT_EQ(per.Caption.get(), "100%");
  EXPECT_EQ(form.lbl_Per.Caption.get(), "");
  EXPECT_EQ(s.Down_Total, static_cast<int64_t>(bytes.size()) * 2);
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "current"), "");
  EXPECT_TRUE(ncutest::events_of("tray_tip").empty());
}

// What the server may answer instead of the file, and what becomes of the item: done only
// with the whole file; a partial file is never damaged; what retrying cannot mend fails the
// item at once, other failures after attempts stop bringing new bytes; every failure leaves
// an event; nothing loops.
TEST_F(Transfer, AnswersThatAreNotTheFile) {
  const std::string body = Bytes(5000, 5);
  const std::string part = body.substr(0, 2000);
  constexpr size_t kNone = std::string::npos;
  const int stalled = 2 * engine::kAttemptsWithoutProgress;  // probe and transfer each time
  struct Case {
    const char* what;
    const char* fault;
    size_t partial;  // bytes on disk before (kNone: no file)
    int64_t size;    // the catalogue's size
    bool done;
    const char* after;  // the file afterwards: "body", "partial", "none"
    bool failed;        // a download_failed event
    int requests;       // of the file
  } cases[] = {
      {"clean", "", 2000, 5000, true, "body", false, 2},
      {"503 probe: the partial file stays", "503", 2000, 5000, false, "partial", false, 1},
      {"captive portal page", "html", 2000, 5000, false, "partial", true, 1},
      {"captive portal page, catalogue size unknown", "html", kNone, engine::kSizeUnknown, true, "portal", false, 2},
      {"Content-Range of another part", "badrange", 2000, 5000, false, "partial", true, stalled},
      {"short Content-Length", "length=3000", kNone, 5000, false, "none", true, 1},
      {"long Content-Length", "length=6000", kNone, engine::kSizeUnknown, false, "body", true, stalled + 2},
      {"no Content-Length", "chunked", kNone, 5000, false, "none", true, 1},
      {"a length beyond the counters", "length=18446744073709551615", 2000, 5000, false, "partial", true, 1},
      {"not HTTP", "nothttp", 2000, 5000, false, "partial", true, 1},
      {"a body without end, announced beyond any file", "endless length=99999999999999", kNone, engine::kSizeUnknown,
       false, "none", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.put("/drvdata/files/a.exe", body);
    server.set_fault("/drvdata/files/a.exe", c.fault);
    plat::delete_file(Dest());
    if (c.partial != kNone) rig.machine.write(Dest(), body.substr(0, c.partial));
    std::remove((plat::machine_root() / "run" / "events.jsonl").c_str());
    server.clear_log();
    common::Center_Ini_Write("userinfo", "totalsize", "5000");
    s = {};
    engine::File_Download_Run(r, Url(), Dest(), c.size);
    EXPECT_EQ(s.Down_Done_Flag, c.done);
    const auto got = plat::read_file(Dest());
    const std::string after = c.after;
    if (after == "none") {
      EXPECT_FALSE(got);
    } else {
      ASSERT_TRUE(got);
      if (after == "body") {
        EXPECT_TRUE(*got == body) << got->size();
      } else if (after == "partial") {
        EXPECT_TRUE(*got == part) << got->size();
      } else {
        EXPECT_NE(got->find("<html>"), std::string::npos);
      }
    }
    EXPECT_EQ(ncutest::events_of("download_failed").size(), c.failed ? 1u : 0u);
    EXPECT_EQ(static_cast<int>(server.requests("/drvdata/files/a.exe").size()), c.requests);
    if (!c.done) {
      EXPECT_LE(s.Down_Bytes, 0);  // nothing of a failed item stays counted
    }
  }
}

TEST_F(Transfer, LocalFailuresAndRefusedAddressesAreNotRetried) {
  const std::string body = Bytes(5000, 6);
  server.put("/drvdata/files/a.exe", body);
  common::Center_Ini_Write("userinfo", "totalsize", "5000");
  // A partial file the program may not write.
  rig.machine.write(Dest(), body.substr(0, 1000));
  plat::set_attributes(Dest(), plat::kAttrReadOnly);
  engine::File_Download_Run(r, Url(), Dest(), 5000);
  EXPECT_FALSE(s.Down_Done_Flag);
  EXPECT_EQ(*plat::read_file(Dest()), body.substr(0, 1000));
  EXPECT_EQ(server.requests("/drvdata/files/a.exe").size(), 2u);
  // An address of a kind the transfer does not fetch.
  s = {};
  const int64_t start = session.now();
  engine::File_Download_Run(r, "ftp://127.0.0.1/drvdata/files/a.exe", rig.path("update\\A\\b.exe"));
  EXPECT_FALSE(s.Down_Done_Flag);
  EXPECT_LT(session.now() - start, 1000);  // no wait for the network
  EXPECT_EQ(ncutest::events_of("download_failed").size(), 2u);
  // A catalogue file name with a folder part.
  server.clear_log();
  for (const char* name : {"sub/a.exe", "sub\\a.exe", ".."}) {
    rig.write("up_down.xml",
              enginetest::Catalogue_Xml(
                  {Record({{"up_listid", "A"}, {"up_filepath", "files"}, {"up_filename", name}, {"up_patch", "2"}})}));
    s = {};
    engine::Update_File_Download(r, "A");
    EXPECT_FALSE(s.Down_Done_Flag) << name;
  }
  EXPECT_EQ(ncutest::events_of("download_failed").size(), 5u);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Transfer, CountsBeyondTwoGigabytes) {
  const std::string body = Bytes(5000, 7);
  server.put("/drvdata/files/a.exe", body);
  rig.machine.write(Dest(), body);
  common::Center_Ini_Write("userinfo", "totalsize", "5000000000");
  s.Down_Bytes = 3000000000LL - 5000;
  engine::File_Download_Run(r, Url(), Dest(), 5000);
  EXPECT_TRUE(s.Down_Done_Flag);
  EXPECT_EQ(s.Down_Total, 5000000000LL);
  EXPECT_EQ(s.Down_Bytes, 3000000000LL);
  EXPECT_EQ(s.Down_Percent, 60);
  EXPECT_EQ(form.lbl_Downsize.Caption.get(), "2.79 GB / 4.66 GB");
}

// A run whose count of bytes done cannot go on (a catalogue whose sizes add up beyond the
// largest count) still fetches or counts the file; its size, share and time show as
// unknown, never as a wrapped number.
TEST_F(Transfer, ACountBeyondTheLargestShowsAsUnknown) {
  const std::string body = Bytes(5000, 9);
  server.put("/drvdata/files/a.exe", body);
  // An item of the local pool: counted with its catalogue size, not fetched.
  common::Center_Ini_Write("autoplay", "fullsetupdir", "D:\\fullsetup\\");
  common::Center_Ini_Write("autoplay", "setupdir", "D:\\");
  enginetest::Pool_Os os;
  rig.write("html\\pool\\eng\\DRIVERpool.xml",
            enginetest::Pool_Xml({{"NT-R560", {{{"PCI\\\\VEN_10EC&DEV_8136"}, {os}}}}}));
  rig.machine.write("D:\\fullsetup\\driver\\lan\\setup.exe", "s");
  rig.write("up_down.xml", enginetest::Catalogue_Xml({Record({{"up_listid", "A"},
                                                              {"up_type", "D"},
                                                              {"up_patch", "0"},
                                                              {"up_typevds", "PCI\\VEN_10EC&DEV_8136&SUBSYS_1"},
                                                              {"up_typever", "1.5"},
                                                              {"up_filepath", "files"},
                                                              {"up_filename", "a.exe"},
                                                              {"up_filesize", "100"}})}));
  common::Center_Ini_Write("userinfo", "totalsize", "5000000000");
  enum class Way { Received, From_The_Pool };
  for (Way way : {Way::Received, Way::From_The_Pool}) {
    SCOPED_TRACE(way == Way::Received ? "received" : "from the pool");
    plat::delete_file(Dest());
    s = {};
    s.Down_Total = 5000000000LL;
    s.Down_Bytes = std::numeric_limits<int64_t>::max() - 10;
    if (way == Way::Received)
      engine::File_Download_Run(r, Url(), Dest(), 5000);
    else
      engine::Update_File_Download(r, "A");
    EXPECT_TRUE(s.Down_Done_Flag);
    EXPECT_EQ(s.Down_Bytes, engine::kSizeUnknown);
    EXPECT_EQ(s.Down_Percent, 0);
    EXPECT_EQ(form.lbl_Per.Caption.get(), "0%");
    EXPECT_EQ(form.lbl_Downsize.Caption.get(), " / 4.66 GB");
    if (way == Way::Received) {
      EXPECT_EQ(*plat::read_file(Dest()), body);
      EXPECT_EQ(form.lbl_RemainTime.Caption.get(), "");
    }
  }
}

TEST_F(Transfer, APauseWritesWhatArrivedAndNothingMore) {
  const std::string body = Bytes(200 * 1024, 8);
  server.put("/drvdata/files/a.exe", body);
  s.Down_Total = static_cast<int64_t>(body.size());
  // A timer of another window watches the file as the body arrives, pauses the transfer
  // once 20 KiB arrived, looks at the file twice while it is paused, and resumes it.
  forms::Form host("host");
  host.Load();
  forms::Timer watch{&host, "watch"};
  int64_t paused_at = -1, during = -1;
  int64_t most_behind = 0;  // the most that arrived and was not on disk when a tick ran
  bool still = true;
  watch.Interval = 1;
  watch.Tick = [&] {
    const int64_t now = session.now();
    if (paused_at < 0) {
      most_behind = std::max(most_behind, s.Down_Bytes - plat::file_length(Dest()).value_or(0));
      if (s.Down_Bytes < 20 * 1024) return;
      s.Down_Pause_Flag = true;
      paused_at = now;
    } else if (during < 0 && now - paused_at >= 20) {
      during = plat::file_length(Dest()).value_or(0);
    } else if (during >= 0 && now - paused_at >= 40) {
      still = plat::file_length(Dest()).value_or(0) == during;
      s.Down_Pause_Flag = false;
      watch.Enabled = false;
    }
  };
  watch.Enabled = true;
  engine::Http_File_Get(r, Url(), Dest());
  EXPECT_GE(during, 16 * 1024);  // the pieces received before the pause are on disk
  // Every event found on disk all that arrived but the piece the loop holds: the transfer
  // gathers its writes, but never past a point where events run.
  EXPECT_LE(most_behind, static_cast<int64_t>(engine::kPieceBytes));
  EXPECT_TRUE(still);
  EXPECT_TRUE(s.Down_Done_Flag);
  EXPECT_TRUE(*plat::read_file(Dest()) == body);
  host.Unload();
}

// A body that comes slower than the stall bound ends the attempt, on the progress window's
// controls as on the urgent window's, keeping what arrived; the retry wrapper counts such
// attempts as bringing nothing, so the item fails instead of dripping for good.
TEST_F(Transfer, ABodyTooSlowFailsTheAttemptAndInTheEndTheItem) {
  const std::string body = Bytes(20000, 9);
  server.put("/drvdata/files/a.exe", body);
  server.set_fault("/drvdata/files/a.exe", "drip=20");
  forms::Form pri("frmPri");
  forms::Label per(&pri, "lbl_Per"), size(&pri, "lbl_Downsize"), remain_time(&pri, "lbl_RemainTime"),
      remain(&pri, "lbl_Remain");
  forms::PictureBox bar(&pri, "Pic_PicPrg");
  plat::InetTransfer inet2;
  const engine::Transfer_Controls controls{pri, inet2, form.Inet1, per, size, remain_time, remain, bar};
  engine::Download_Run urgent{rig.e,    engine::kTrayItems,
                              s,        srv,
                              form,     tray,
                              false,    engine::Transfer_Mode::Urgent_Window,
                              &controls};
  for (engine::Download_Run* run : {&r, &urgent}) {
    SCOPED_TRACE(run == &r ? "progress window" : "urgent window");
    plat::delete_file(Dest());
    s = {};
    s.Down_Total = 20000;
    const int64_t start = session.now();
    engine::Http_File_Get(*run, Url(), Dest());
    EXPECT_FALSE(s.Down_Done_Flag);
    EXPECT_TRUE(s.Down_End_Flag);
    EXPECT_TRUE(s.attempt_stalled);
    EXPECT_NE(s.Down_Error_Text.find("bytes a second"), std::string::npos) << s.Down_Error_Text;
    EXPECT_GE(session.now() - start, common::kStallSeconds * 1000);
    EXPECT_LT(session.now() - start, 3 * common::kStallSeconds * 1000);
    const std::string got = plat::read_file(Dest()).value_or("");
    EXPECT_LT(got.size(), body.size());
    EXPECT_TRUE(got == body.substr(0, got.size()));
  }
  plat::delete_file(Dest());
  server.clear_log();
  common::Center_Ini_Write("userinfo", "totalsize", "20000");
  s = {};
  engine::File_Download_Run(r, Url(), Dest(), 20000);
  EXPECT_FALSE(s.Down_Done_Flag);
  EXPECT_EQ(ncutest::events_of("download_failed").size(), 1u);
  EXPECT_EQ(static_cast<int>(server.requests("/drvdata/files/a.exe").size()), 2 * engine::kAttemptsWithoutProgress);
}

}  // namespace
