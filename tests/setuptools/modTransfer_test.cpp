/*
 * Runs Download against a local server that can be told to misbehave, and checks the result, the
 * requests sent and what remains in the staging file. Every fetch makes two requests: the first
 * has no Range, and the second asks for the rest if a partial file is present. A cut transfer
 * keeps its bytes for a later resume, while a refusal keeps or removes the file depending on its
 * cause.
 */
#include "setuptools/shared/modTransfer.h"

#include <gtest/gtest.h>

#include "forms/testing.h"
#include "platform/file.h"
#include "temp_machine.h"
#include "update_server.h"

namespace {

using setuptools::Fetch_Result;

constexpr const char* kDest = "C:\\stage\\APP_DIR\\updcenter.exe";
constexpr const char* kPath = "/auto_two/NB2/0009/data/updcenter.exe";

std::string file_bytes() {
  std::string s;
  // The i / 256 term shifts the pattern by one for each block of 256 bytes: byte 0 is 0 and byte
  // 256 is 1. Without it all blocks would be equal, and data written at a wrong multiple of 256
  // would go unnoticed.
  for (int i = 0; i < 12000; ++i) s.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
  return s;
}

TEST(SelfUpdateTransfer, CompleteOnlyWithEveryAnnouncedByte) {
  ncutest::TempMachine m;
  forms::VirtualSession session;
  ncutest::UpdateServer server;
  const std::string body = file_bytes();
  server.put(kPath, body);
  struct Case {
    const char* name;
    std::optional<std::string> partial;  // the staging file before the fetch
    const char* fault;
    // The listed size; nullopt means that there is none to compare the transfer with.
    std::optional<int64_t> expected;
    Fetch_Result result;
    const char* range;                 // the second request's Range header
    std::optional<std::string> after;  // the staging file after; nullopt: none
  };
  // Differs from the real body, so the result is right only if a full answer replaces these bytes
  // instead of being appended to them.
  const std::string wrong_start(5000, 'x');
  // A resume asks again for the last byte it holds, so 5000 bytes give "bytes=4999-". If 3000 more
  // arrive before a cut, the file ends at 4999 + 3000 = 7999 bytes. The 12010-byte partial asks
  // from 12009, past the end of the 12000-byte body, and is removed.
  const Case cases[] = {
      {"plain fetch", std::nullopt, "", 12000, Fetch_Result::Complete, "", body},
      {"resumed", body.substr(0, 5000), "", 12000, Fetch_Result::Complete, "bytes=4999-", body},
      {"200 to a range rewrites", wrong_start, "norange", std::nullopt, Fetch_Result::Complete, "bytes=4999-", body},
      // A cut keeps every byte that arrived, for the next resume.
      {"cut body", std::nullopt, "cut=3000", 12000, Fetch_Result::Cut, "", body.substr(0, 3000)},
      {"cut soon after the headers", std::nullopt, "cut=100", 12000, Fetch_Result::Cut, "", body.substr(0, 100)},
      {"cut resume", body.substr(0, 5000), "cut=3000", 12000, Fetch_Result::Cut, "bytes=4999-", body.substr(0, 7999)},
      {"404", std::nullopt, "404", 12000, Fetch_Result::Refused, "", std::nullopt},
      {"416", body + "0123456789", "", 12000, Fetch_Result::Refused, "bytes=12009-", std::nullopt},
      {"range answered from byte 0", body.substr(0, 5000), "badrange", 12000, Fetch_Result::Refused, "bytes=4999-",
       body.substr(0, 5000)},
      {"other size than listed", std::nullopt, "", 11999, Fetch_Result::Refused, "", body},
      {"a body slower than the stall bound", std::nullopt, "drip=20", 12000, Fetch_Result::Cut, "", std::nullopt},
      {"a body without end, announced beyond any file", std::nullopt, "endless length=99999999999999", std::nullopt,
       Fetch_Result::Refused, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::make_dirs("C:\\stage\\APP_DIR");
    plat::delete_file(kDest);
    if (c.partial) m.write(kDest, *c.partial);
    server.set_fault(kPath, c.fault);
    // The cases share one server, so the log is emptied for the count of two requests below to
    // hold for this case alone.
    server.clear_log();
    plat::InetTransfer inet;
    setuptools::Trans_Counters counters;
    std::string error;
    EXPECT_EQ(setuptools::Download(inet, server.url() + kPath, kDest, true, counters, c.expected, &error), c.result);
    if (std::string_view(c.fault).starts_with("drip")) {
      // What dripped in before the stall bound is kept for the resume, as any cut keeps it.
      const auto kept = plat::read_file(kDest);
      // The amount that drips in depends on timing, so any leading part of the body passes. The
      // size is read only if the check fails, which cannot happen when the file is missing.
      EXPECT_TRUE(!kept || body.starts_with(*kept)) << kept->size();
    } else {
      EXPECT_TRUE(plat::read_file(kDest) == c.after) << plat::read_file(kDest).value_or("<none>").size();
    }
    const auto requests = server.requests(kPath);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Range"), "");
    EXPECT_EQ(requests[1].header("Range"), c.range);
    if (c.result == Fetch_Result::Complete) {
      // Holds for the resumed fetch too, where the range brings only 7001 bytes: the counter
      // covers what was already on disk.
      EXPECT_EQ(counters.received_file, 12000);
    }
    if (c.result == Fetch_Result::Cut) {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
