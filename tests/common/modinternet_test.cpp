// The server test against the local update server, on the virtual clock.

#include "common/modinternet.h"

#include <gtest/gtest.h>

#include "common/GetUrl.h"
#include "common/get_userinfo.h"
#include "common/mod_Filedown.h"
#include "forms/testing.h"
#include "platform/events.h"
#include "temp_machine.h"
#include "update_server.h"

namespace {

using ncutest::TempMachine;
using ncutest::UpdateServer;

// Counts the echoes in the whole event log so far, so callers take the difference between two
// calls to get the number for one step.
int echoes_sent() {
  int n = 0;
  for (const auto& e : plat::read_events())
    if (plat::event_field(e, "kind") == "icmp_echo") ++n;
  return n;
}

// Gives each test its own machine, update server and server state. Members are destroyed in
// reverse order, so the server and the session go before the machine they were created after.
class ServerTest : public ::testing::Test {
 protected:
  TempMachine machine_;
  forms::VirtualSession session_;
  UpdateServer server_;
  plat::InetTransfer Inet1;
  common::Server_State state_;
  bool Down_End_Flag = false;

  // Starts from a configuration that works: the marker file exists, and both the host for the echo
  // and the site for the HTTP request point to the local server. Tests then break one part of it.
  void SetUp() override {
    server_.put("/drvdata/check.dat", "1");
    common::Center_Ini_Write("userinfo", "ipname", "127.0.0.1");
    common::Center_Ini_Write("userinfo", "sitename", server_.url());
  }

  // The names are loaded first because the check works from state_; a changed ipname setting has
  // no effect until then.
  bool check() {
    common::Server_Names_Load(state_);
    return common::Server_Online_Check(state_, Inet1, Down_End_Flag);
  }
};

// What the network does, and what the test decides from it.
TEST_F(ServerTest, EchoThenMarker) {
  // An answered echo settles the matter after one try, even if the marker is missing. Dropped
  // echoes are tried three times before the marker is fetched, and its status then decides. A name
  // that can't be resolved sends no echo and goes straight to the marker.
  struct Case {
    const char* name;
    const char* echo;    // [network] echo of the machine
    const char* ipname;  // [userinfo] ipname
    const char* fault;   // of check.dat ("gone": no such file on the server)
    bool server_up;
    bool online;
    int echoes;
    int gets;
  };
  const Case cases[] = {
      {"echo answered: no HTTP request", "1", "127.0.0.1", "", true, true, 1, 0},
      {"echo answered, marker missing", "1", "127.0.0.1", "404", true, true, 1, 0},
      {"echoes dropped, marker 200", "0", "127.0.0.1", "", true, true, 3, 1},
      {"echoes dropped, marker 404", "0", "127.0.0.1", "404", true, false, 3, 1},
      {"echoes dropped, no marker file", "0", "127.0.0.1", "gone", true, false, 3, 1},
      {"echoes dropped, slow marker", "0", "127.0.0.1", "slow=150", true, true, 3, 1},
      {"marker body cut: only the status counts", "0", "127.0.0.1", "cut=0", true, true, 3, 1},
      {"server down", "0", "127.0.0.1", "", false, false, 3, 0},
      {"name from the machine's hosts", "1", "update.norvik.example", "", true, true, 1, 0},
      {"unknown name: only the marker decides", "1", "no-such-host.invalid", "", true, true, 0, 1},
      {"unknown name, server down", "1", "no-such-host.invalid", "", false, false, 0, 0},
  };
  machine_.set_fact("network", "host.update.norvik.example", "127.0.0.1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine_.set_fact("network", "echo", c.echo);
    common::Center_Ini_Write("userinfo", "ipname", c.ipname);
    const std::string fault = c.fault;
    if (fault == "gone") {
      std::filesystem::remove(server_.site() / "drvdata" / "check.dat");
    } else {
      // Writing the file again restores it after the row that removed it, and an empty fault
      // cancels the one from the row before: the third row expects online right after a 404 row.
      server_.put("/drvdata/check.dat", "1");
      server_.set_fault("/drvdata/check.dat", fault);
    }
    if (!c.server_up) server_.stop();
    server_.clear_log();
    const int echoes_before = echoes_sent();
    // Starts with the opposite of the expected result, so the check passes only if the flag was
    // really written.
    state_.Online_Flag = !c.online;
    EXPECT_EQ(check(), c.online);
    EXPECT_EQ(state_.Online_Flag, c.online);
    EXPECT_EQ(echoes_sent() - echoes_before, c.echoes);
    if (c.server_up) {
      EXPECT_EQ(server_.requests().size(), static_cast<size_t>(c.gets));
    }
    EXPECT_EQ(state_.Server_Host, c.ipname) << "the configured host is never replaced";
    // Brings the server back for the next row, since two of the rows stop it.
    server_.start();
  }
}

// Both checks use the same state_ without loading the names again. If the first, failed lookup had
// put an error text in place of the host name, the second check could not send its echo to the
// right address.
TEST_F(ServerTest, AFailedLookupDoesNotSpoilLaterEchoes) {
  machine_.set_fact("network", "echo", "1");
  common::Center_Ini_Write("userinfo", "ipname", "update.norvik.example");
  common::Server_Names_Load(state_);
  // The name is not known yet: the echoes fail and the marker decides.
  server_.set_fault("/drvdata/check.dat", "404");
  EXPECT_FALSE(common::Server_Online_Check(state_, Inet1, Down_End_Flag));
  EXPECT_EQ(state_.Server_Host, "update.norvik.example");
  // Once the name resolves, the next test of the same run is answered by echo.
  machine_.set_fact("network", "host.update.norvik.example", "127.0.0.1");
  server_.clear_log();
  // The marker still answers 404, so only an echo can make this true; the empty request log
  // confirms it.
  EXPECT_TRUE(common::Server_Online_Check(state_, Inet1, Down_End_Flag));
  EXPECT_TRUE(server_.requests().empty());
}

// The limit lies between 64 and 65 characters. 56 letters plus the 8 of ".invalid" make 64, which
// is looked up and simply not found; one more letter throws Host_Name_Too_Long.
TEST_F(ServerTest, NameLongerThanItsBufferFailsTheWholeTest) {
  machine_.set_fact("network", "echo", "1");
  const std::string name64 = std::string(56, 'a') + ".invalid";  // 64 characters
  ASSERT_EQ(name64.size(), 64u);
  EXPECT_EQ(common::Host_To_Ip(name64), "ERROR");
  EXPECT_THROW(common::Host_To_Ip("a" + name64), common::Host_Name_Too_Long);

  common::Center_Ini_Write("userinfo", "ipname", name64);
  EXPECT_TRUE(check()) << "a 64-character name is looked up; the marker decides";
  common::Center_Ini_Write("userinfo", "ipname", "a" + name64);
  server_.clear_log();
  // The exception must not leave the check: it becomes false, although the marker is there and
  // would have given true.
  EXPECT_FALSE(check()) << "the error ends the test before the marker is fetched";
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ServerTest, AddressHelpers) {
  EXPECT_EQ(common::Ip_To_Text(10, 0, 0, 255), "10.0.0.255");
  EXPECT_EQ(common::Host_To_Ip("localhost"), "127.0.0.1");
  EXPECT_EQ(common::Host_To_Ip("no-such-host.invalid"), "ERROR");
  machine_.set_fact("network", "echo.127.0.0.1", "1");
  EXPECT_TRUE(common::Icmp_Ping("127.0.0.1", 32, 200));
  EXPECT_TRUE(common::Icmp_Ping("localhost", 32, 200));
  EXPECT_FALSE(common::Icmp_Ping("10.9.9.9", 32, 200));
  EXPECT_FALSE(common::Icmp_Ping("ERROR", 32, 200));
}

// Waiting code can rely on Down_End_Flag being set on success and on failure alike, including an
// ftp address, an empty one and a port where the connection fails. Inet1 serves all rows, so each
// request has to be cancelled before the next one starts.
TEST_F(ServerTest, StatusTestAlwaysEndsAndCancels) {
  struct Case {
    std::string address;
    bool ok;
  };
  const Case cases[] = {
      {server_.url() + "/drvdata/check.dat", true},    {server_.url() + "/drvdata/none.dat", false},
      {"ftp://127.0.0.1/drvdata/check.dat", false},    {"", false},
      {"http://127.0.0.1:1/drvdata/check.dat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    state_.Http_Status_Ok = !c.ok;
    Down_End_Flag = false;
    EXPECT_EQ(common::Http_Status_Check(c.address, Inet1, state_, Down_End_Flag), c.ok);
    EXPECT_EQ(state_.Http_Status_Ok, c.ok);
    EXPECT_TRUE(Down_End_Flag);
    EXPECT_EQ(Inet1.get_header(), "") << "the request is cancelled";
  }
}

TEST_F(ServerTest, ServerNamesComeFromTheSettingsFile) {
  common::Center_Ini_Write("userinfo", "ipname", "update.norvik.example");
  common::Center_Ini_Write("userinfo", "sitename", "http://update.norvik.example");
  common::Server_Names_Load(state_);
  EXPECT_EQ(state_.Server_Host, "update.norvik.example");
  EXPECT_EQ(state_.Server_Site, "http://update.norvik.example");
}

// The page is read in pieces. In the second row the marker fills bytes 250 to 265, so the search
// must also find text that is split between two pieces. The endless page shows that reading has to
// stop by itself and give false.
TEST_F(ServerTest, UpdatePageMarker) {
  struct Case {
    const char* name;
    std::string page;
    const char* fault;
    bool up;
    bool expect;
  };
  const Case cases[] = {
      {"marker after the first pieces", std::string(700, ' ') + "<!-- tessalyautopatch -->", "", true, true},
      {"marker across a piece border", std::string(250, ' ') + "tessalyautopatch", "", true, true},
      {"no marker", "<html>another site</html>", "", true, false},
      {"marker in a 404 page is not there", "", "404", true, false},
      {"server down", "tessalyautopatch", "", false, false},
      {"a page without end", "<html>another site</html>", "endless", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.put("/auto_two/index.htm", c.page);
    server_.set_fault("/auto_two/index.htm", c.fault);
    if (!c.up) server_.stop();
    EXPECT_EQ(common::Update_Page_Check(server_.url() + "/auto_two/index.htm"), c.expect);
    server_.start();
  }
  // A text that is no address gives false rather than an exception.
  EXPECT_FALSE(common::Update_Page_Check("not an address"));
}

}  // namespace
