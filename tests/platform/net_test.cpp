// The machine's network: names, echo, and the HTTP client against the local update server.

#include "platform/net.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "platform/events.h"
#include "temp_machine.h"
#include "update_server.h"

namespace {

using ncutest::TempMachine;
using ncutest::UpdateServer;

// The generator and seed are fixed, so each run gets the same bytes. They can take any value, NUL,
// CR and LF among them, so a client that treated the body as text would be caught.
std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xff);
  return s;
}

// Polls like a program with a message loop: until the control stops executing.
void wait_headers(plat::InetTransfer& inet) {
  // This spins without a sleep or a deadline: a control that never stops executing hangs the test
  // here. After a refused start it is expected to return at once.
  while (inet.still_executing()) {
  }
}

// Reads the body in pieces, checking that none is larger than the piece size.
std::string read_body(plat::InetTransfer& inet, std::vector<size_t>* sizes = nullptr) {
  std::string body;
  // An empty piece ends the loop, whether the body is complete or the transfer broke off. A caller
  // that must tell these apart reads response_code() afterwards.
  for (;;) {
    std::string piece = inet.get_chunk(1024);
    EXPECT_LE(piece.size(), 1024u);
    if (piece.empty()) break;
    if (sizes) sizes->push_back(piece.size());
    body += piece;
  }
  return body;
}

std::string status_of(const plat::InetTransfer& inet) {
  const std::string block = inet.get_header();
  // In "HTTP/1.1 200 OK" the version takes positions 0 to 7 and a blank position 8, so the code is
  // at 9 to 11 and the block needs at least 12 characters. A shorter block, such as the empty one
  // after a cancel, gives "".
  return block.size() >= 12 ? block.substr(9, 3) : std::string();
}

// ---- names and echo ------------------------------------------------------------------------

TEST(NetNames, DottedAddressesParseAndPrint) {
  struct Case {
    const char* text;
    bool ok;
    plat::Ipv4 addr;
  };
  const Case cases[] = {
      {"10.0.0.255", true, {10, 0, 0, 255}},
      {"127.0.0.1", true, {127, 0, 0, 1}},
      {"127.1", true, {127, 0, 0, 1}},  // the classic short form
      {"0x7f.0.0.1", true, {127, 0, 0, 1}},
      {"update.norvik.example", false, {}},
      {"1.2.3.256", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    const auto a = plat::parse_ipv4(c.text);
    EXPECT_EQ(a.has_value(), c.ok) << c.text;
    // A wrong verdict was already reported above. The value is compared only where one was
    // expected and came, so an empty optional is never dereferenced.
    if (a && c.ok) {
      EXPECT_EQ(*a, c.addr) << c.text;
    }
  }
  EXPECT_EQ(plat::ipv4_text({10, 0, 0, 255}), "10.0.0.255");
  // A name handed over NUL-padded ends at its first NUL.
  EXPECT_EQ(plat::parse_ipv4(std::string("127.0.0.1") + std::string(55, '\0')), (plat::Ipv4{127, 0, 0, 1}));
}

TEST(NetNames, LookupUsesTheMachinesTableThenTheResolver) {
  TempMachine m;
  // The fact "host." plus a name gives that name an address on this machine. The lookups below
  // find it in any letter case, and a dotted address needs no entry.
  m.set_fact("network", "host.update.norvik.example", "127.0.0.1");
  EXPECT_EQ(plat::lookup_host("update.norvik.example"), (std::vector<plat::Ipv4>{{127, 0, 0, 1}}));
  EXPECT_EQ(plat::lookup_host("UPDATE.Norvik.Example"), (std::vector<plat::Ipv4>{{127, 0, 0, 1}}));
  EXPECT_EQ(plat::lookup_host("10.1.2.3"), (std::vector<plat::Ipv4>{{10, 1, 2, 3}}));
  // No fact names localhost, so the answer comes from the resolver. It may hold more than one
  // address; only the first is checked.
  const auto local = plat::lookup_host("localhost");
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(local.front(), (plat::Ipv4{127, 0, 0, 1}));
  // The top-level domain "invalid" is reserved and never resolves, so this failure does not depend
  // on the network the test runs in.
  EXPECT_TRUE(plat::lookup_host("no-such-host.invalid").empty());
  EXPECT_TRUE(plat::lookup_host("").empty());
}

TEST(NetEcho, AnsweredAsTheMachineSays) {
  TempMachine m;
  const plat::Ipv4 server{127, 0, 0, 1}, other{10, 0, 0, 7};
  const std::string payload = "string send test of pellamix";
  auto echo = [&](const plat::Ipv4& to, size_t buffer = 278) {
    plat::EchoReply r;
    const int n = plat::icmp_send_echo(to, payload, 32, buffer, 200, &r);
    // The reply count and the status have to agree: one reply goes with success, and no reply goes
    // with some other status.
    EXPECT_EQ(n == 1, r.status == plat::kEchoSuccess);
    if (n == 1) {
      EXPECT_EQ(r.data, payload);
    }
    return n;
  };
  EXPECT_EQ(echo(server), 0) << "nothing configured: echoes are not answered";
  m.set_fact("network", "echo", "1");
  // The plain "echo" fact covers every address that has no fact of its own, so both addresses
  // answer.
  EXPECT_EQ(echo(server), 1);
  EXPECT_EQ(echo(other), 1);
  // The payload is 28 bytes, so this buffer has 36. That holds the data but not the whole reply,
  // and the call reports no reply although the machine would answer.
  EXPECT_EQ(echo(server, payload.size() + 8), 0) << "a reply buffer too small for the reply";
  m.set_fact("network", "echo.127.0.0.1", "0");
  EXPECT_EQ(echo(server), 0);
  EXPECT_EQ(echo(other), 1);
  m.set_fact("network", "echo", "0");
  m.set_fact("network", "echo.10.0.0.7", "1");
  EXPECT_EQ(echo(other), 1);

  // Each echo leaves the machine, so each is in the event log.
  std::vector<std::string> seen;
  for (const auto& e : plat::read_events())
    if (plat::event_field(e, "kind") == "icmp_echo")
      seen.push_back(plat::event_field(e, "address") + "=" + plat::event_field(e, "answered"));
  // Seven calls give seven events in call order. The fourth, with the small buffer, is logged as
  // not answered, just like an echo that the facts refuse.
  EXPECT_EQ(seen, (std::vector<std::string>{"127.0.0.1=0", "127.0.0.1=1", "10.0.0.7=1", "127.0.0.1=0", "127.0.0.1=0",
                                            "10.0.0.7=1", "10.0.0.7=1"}));
}

// ---- the transfer control --------------------------------------------------------------------

class InetTest : public ::testing::Test {
 protected:
  // The order of these members matters. The machine is built first and destroyed last, so the
  // server and the control both live within it, and the control goes before the server it talks
  // to.
  TempMachine machine_;
  UpdateServer server_;
  plat::InetTransfer inet_;
  const std::string file_ = random_bytes(5000, 7);

  void SetUp() override {
    server_.put("/drvdata/check.dat", "ok");
    server_.put("/drvdata/sw/setup.exe", file_);
  }
  std::string url(std::string_view path) const { return server_.url() + std::string(path); }
};

TEST_F(InetTest, GetGivesHeadersAndTheBodyInPieces) {
  inet_.set_url(url("/drvdata/sw/setup.exe"));
  // A true result means only that the request was started. Whether it succeeded is read from
  // response_code() once the control has stopped executing.
  ASSERT_TRUE(inet_.execute_get());
  wait_headers(inet_);
  EXPECT_TRUE(inet_.get_header().starts_with("HTTP/1.1 200 OK\r\n")) << inet_.get_header();
  EXPECT_EQ(status_of(inet_), "200");
  // The name is asked for in lower case here and as "Content-Length" in other tests; both must
  // find the header. A header the answer lacks reads as "".
  EXPECT_EQ(inet_.get_header("content-length"), "5000");
  EXPECT_EQ(inet_.get_header("Content-Range"), "");
  EXPECT_EQ(inet_.response_code(), 0);
  std::vector<size_t> sizes;
  EXPECT_EQ(read_body(inet_, &sizes), file_);
  // 5000 bytes are four full pieces of 1024, which make 4096, and a rest of 904. A short piece
  // before the last would mean that the control hands out whatever the network delivered instead
  // of filling the piece.
  EXPECT_EQ(sizes, (std::vector<size_t>{1024, 1024, 1024, 1024, 904}));
  EXPECT_EQ(inet_.get_chunk(1024), "") << "the end stays the end";
  EXPECT_EQ(inet_.response_code(), 0);
  // Cancel drops the headers as well as the transfer, so anything needed from them has to be read
  // before.
  inet_.cancel();
  EXPECT_EQ(inet_.get_header(), "");
  EXPECT_FALSE(inet_.still_executing());
}

// Each fault of the server as the control sees it: status, the body that arrives, the error.
TEST_F(InetTest, ServerFaults) {
  struct Case {
    const char* name;
    const char* fault;
    const char* extra_headers;
    const char* status;
    std::string body;
    bool error;
  };
  // A range starts at its offset: 4095 of 5000 leaves 905 bytes. With "norange" the server ignores
  // the request header and sends the whole file with 200, so only the status tells a resuming
  // caller not to append. "cut range" delivers the 300 bytes from 1000 to 1299 and then breaks
  // off.
  const Case cases[] = {
      {"plain", "", "", "200", file_, false},
      {"range", "", "Range:bytes=4095-", "206", file_.substr(4095), false},
      {"norange", "norange", "Range:bytes=4095-", "200", file_, false},
      {"cut", "cut=2500", "", "200", file_.substr(0, 2500), true},
      {"cut range", "cut=300", "Range:bytes=1000-", "206", file_.substr(1000, 300), true},
      {"404", "404", "", "404", "", false},
      {"slow", "slow=20", "Range:bytes=2999-", "206", file_.substr(2999), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.set_fault("/drvdata/sw/setup.exe", c.fault);
    // The log is emptied for each case, so the count of one below also shows that the control did
    // not silently repeat a failed request.
    server_.clear_log();
    inet_.set_url(url("/drvdata/sw/setup.exe"));
    ASSERT_TRUE(inet_.execute_get(c.extra_headers));
    wait_headers(inet_);
    EXPECT_EQ(status_of(inet_), c.status);
    const std::string body = read_body(inet_);
    // The text of the error page belongs to the server, so only a part of it is checked. The body
    // field of this case is not used.
    if (std::string(c.status) == "404") {
      EXPECT_NE(body.find("Not Found"), std::string::npos);
    } else {
      EXPECT_EQ(body, c.body);
    }
    // The error is read after the body, because a cut shows only when the bytes run out. The bytes
    // that arrived before it are still handed over, as the comparison above requires.
    EXPECT_EQ(inet_.response_code() != 0, c.error) << inet_.response_info();
    if (c.error) {
      EXPECT_EQ(inet_.response_code(), plat::kInetConnectionAborted);
    }
    inet_.cancel();
    const auto log = server_.requests("/drvdata/sw/setup.exe");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].status, c.status);
    const std::string extra = c.extra_headers;
    // "Range:" has six characters, so "Range:bytes=4095-" leaves "bytes=4095-". Without an extra
    // header the request must carry no Range at all.
    EXPECT_EQ(log[0].header("Range"), extra.empty() ? "" : extra.substr(6));
  }
}

TEST_F(InetTest, ContentRangeAndSizeOfAResume) {
  inet_.set_url(url("/drvdata/sw/setup.exe"));
  ASSERT_TRUE(inet_.execute_get("Range:bytes=0-"));
  wait_headers(inet_);
  EXPECT_EQ(status_of(inet_), "206");
  // A range from 0 covers the whole file, yet the answer is still 206. The last position is
  // inclusive, hence 4999, and the full size follows the slash.
  EXPECT_EQ(inet_.get_header("Content-Range"), "bytes 0-4999/5000");
  EXPECT_EQ(inet_.get_header("Content-Length"), "5000");
}

TEST_F(InetTest, SlowAnswerKeepsExecutingAndCancelEndsIt) {
  server_.set_fault("/drvdata/check.dat", "slow=300");
  inet_.set_url(url("/drvdata/check.dat"));
  ASSERT_TRUE(inet_.execute_get());
  // The delay set on the server keeps the answer away, so the control has to be still executing
  // when it is asked right after the start.
  EXPECT_TRUE(inet_.still_executing());
  inet_.cancel();
  EXPECT_FALSE(inet_.still_executing());
  EXPECT_EQ(inet_.get_header(), "");
  EXPECT_EQ(inet_.get_chunk(1024), "");
  // A cancelled transfer is not a failed one: the code stays 0, and the body reads as empty.
  EXPECT_EQ(inet_.response_code(), 0);

  // The same control runs the next request.
  server_.set_fault("/drvdata/check.dat", "slow=30");
  // The address is not set again, so it has to survive the cancel.
  ASSERT_TRUE(inet_.execute_get());
  wait_headers(inet_);
  EXPECT_EQ(status_of(inet_), "200");
  EXPECT_EQ(read_body(inet_), "ok");
}

TEST_F(InetTest, CancelInsideTheBodyAndExecuteAgain) {
  inet_.set_url(url("/drvdata/sw/setup.exe"));
  ASSERT_TRUE(inet_.execute_get());
  wait_headers(inet_);
  EXPECT_EQ(inet_.get_chunk(1024), file_.substr(0, 1024));
  // A new request on a control that still holds a body: the old one is dropped.
  ASSERT_TRUE(inet_.execute_get("Range:bytes=4999-"));
  wait_headers(inet_);
  EXPECT_EQ(status_of(inet_), "206");
  // The range from 4999 is a single byte. Anything left over from the first body would show up in
  // front of it.
  EXPECT_EQ(read_body(inet_), file_.substr(4999));
}

TEST_F(InetTest, LargeBodyArrivesWholeThroughABoundedBuffer) {
  // This is 3145745 bytes, which is no multiple of the piece size, so the last piece is a short
  // one of 17.
  const std::string big = random_bytes(3 * 1024 * 1024 + 17, 11);
  server_.put("/drvdata/big.bin", big);
  inet_.set_url(url("/drvdata/big.bin"));
  ASSERT_TRUE(inet_.execute_get());
  wait_headers(inet_);
  EXPECT_EQ(inet_.get_header("Content-Length"), std::to_string(big.size()));
  // The comparison sits inside EXPECT_TRUE so that a failure does not print megabytes of binary
  // data.
  EXPECT_TRUE(read_body(inet_) == big);
  EXPECT_EQ(inet_.response_code(), 0);
}

TEST_F(InetTest, OpenUrlGivesTheWholeBody) {
  // open_url sends the request and collects the body in one call. The result is optional, so an
  // empty body and a failed transfer stay distinct.
  EXPECT_EQ(inet_.open_url(url("/drvdata/sw/setup.exe")), file_);
  EXPECT_EQ(status_of(inet_), "200");
  const std::string big = random_bytes(1024 * 1024 + 3, 5);
  server_.put("/drvdata/xml/0009/NT-X10.cab", big);
  EXPECT_TRUE(inet_.open_url(url("/drvdata/xml/0009/NT-X10.cab")) == big);
  // An error page is a body like any other.
  const auto page = inet_.open_url(url("/drvdata/xml/0009/NONE.cab"));
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(status_of(inet_), "404");
  EXPECT_EQ(inet_.response_code(), 0);
  // A body cut short is a failed transfer.
  server_.set_fault("/drvdata/sw/setup.exe", "cut=100");
  // The 100 bytes that did arrive are not returned. Only the piecewise reads above give a caller
  // the part before a break.
  EXPECT_FALSE(inet_.open_url(url("/drvdata/sw/setup.exe")).has_value());
  EXPECT_EQ(inet_.response_code(), plat::kInetConnectionAborted);
  // A body without end fails at the most a whole body may hold, and the control goes on.
  server_.set_fault("/drvdata/sw/setup.exe", "endless");
  EXPECT_FALSE(inet_.open_url(url("/drvdata/sw/setup.exe")).has_value());
  // The code differs from that of a cut body, so a caller can tell an answer that is too long from
  // a lost connection.
  EXPECT_EQ(inet_.response_code(), plat::kInetBadServerResponse);
  EXPECT_EQ(inet_.open_url(url("/drvdata/check.dat")), "ok");
}

TEST_F(InetTest, TransportFailuresAndUnusableAddresses) {
  struct Case {
    std::string url;
    bool starts;
    int code;
  };
  // The server is stopped before the table is built. url() still gives the address it had, which
  // now refuses connections.
  server_.stop();
  const Case cases[] = {
      {url("/drvdata/check.dat"), true, plat::kInetCannotConnect},
      {"http://no-such-host.invalid/drvdata/check.dat", true, plat::kInetNameNotResolved},
      {"ftp://127.0.0.1/drvdata/check.dat", false, plat::kInetBadScheme},
      {"file:///etc/passwd", false, plat::kInetBadScheme},
      {"", false, plat::kInetInvalidUrl},
      {"http://", false, plat::kInetInvalidUrl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    inet_.set_url(c.url);
    // An address that cannot be used is refused at once, while a failure to resolve or connect
    // comes after a successful start. Both leave their code in the same place, so the checks below
    // fit either kind.
    EXPECT_EQ(inet_.execute_get(), c.starts);
    wait_headers(inet_);
    EXPECT_EQ(inet_.response_code(), c.code) << inet_.response_info();
    EXPECT_EQ(inet_.get_header(), "");
    EXPECT_EQ(inet_.get_chunk(1024), "");
    // The whole-body call has to fail with the same code as the stepwise one.
    EXPECT_FALSE(inet_.open_url(c.url).has_value());
    EXPECT_EQ(inet_.response_code(), c.code);
  }
  // The server back on the same port answers again.
  server_.start();
  EXPECT_EQ(inet_.open_url(url("/drvdata/check.dat")), "ok");
}

TEST_F(InetTest, MachineHostNamesLeadToTheirAddress) {
  machine_.set_fact("network", "host.update.norvik.example", "127.0.0.1");
  const std::string u = "http://update.norvik.example:" + std::to_string(server_.port()) + "/drvdata/check.dat";
  EXPECT_EQ(inet_.open_url(u), "ok");
  const auto log = server_.requests("/drvdata/check.dat");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].header("Host"), "update.norvik.example:" + std::to_string(server_.port()));
}

// A TLS server whose certificate no authority signed: the control must refuse it.
TEST(InetTls, HttpsChecksTheServerCertificate) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
  char tmpl[] = "/tmp/ncu-tls-XXXXXX";
  // mkdtemp writes the final name over the X characters, so the template has to be a writable
  // array and not a string literal.
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  // The certificate is signed with its own key. The key is stored without a passphrase, or the
  // server would stop to ask for one.
  const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + dir +
                           "/key.pem -out " + dir + "/cert.pem -days 1 -subj /CN=127.0.0.1 >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The server's standard output goes into the pipe, where its ready message is awaited, and its
  // input comes from /dev/null instead of the terminal.
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
  // s_server cannot be asked for a free port: take one the system gives and hand it over.
  int port = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // The port stays 0 from the initializer, which asks the system for a free one; getsockname
    // then tells which it gave.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    port = ntohs(a.sin_port);
    ::close(fd);
  }
  const std::string accept = "127.0.0.1:" + std::to_string(port);
  const char* argv[] = {"openssl", "s_server",   "-www", "-accept",   accept.c_str(),
                        "-cert",   cert.c_str(), "-key", key.c_str(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawnp(&pid, "openssl", &fa, nullptr, const_cast<char* const*>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  std::string said;
  pollfd p{out[0], POLLIN, 0};
  // The text is gathered before it is searched, since "ACCEPT" may arrive split over two reads.
  // The loop also ends after ten seconds of silence, or at the end of the stream if the server
  // dies, which shows because this process closed its own write end.
  while (said.find("ACCEPT") == std::string::npos && ::poll(&p, 1, 10000) > 0) {
    char buf[256];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
  }
  // A server that did not start is not asserted here but at the very end, after the process has
  // been reaped and the folder removed.
  if (said.find("ACCEPT") != std::string::npos) {
    plat::InetTransfer inet;
    inet.set_url("https://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(inet.execute_get());
    wait_headers(inet);
    EXPECT_EQ(inet.response_code(), plat::kInetSecureFailure) << inet.response_info();
    // The handshake fails before any HTTP is exchanged, so there is no header block to read.
    EXPECT_EQ(inet.get_header(), "");
    EXPECT_FALSE(inet.open_url("https://127.0.0.1:" + std::to_string(port) + "/").has_value());
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(out[0]);
  std::filesystem::remove_all(dir);
  ASSERT_NE(said.find("ACCEPT"), std::string::npos) << "the TLS server did not start: " << said;
}

// ---- page reads ------------------------------------------------------------------------------

TEST_F(InetTest, PageReadInSmallPieces) {
  // The page has 642 bytes, so it takes at least three reads of 256.
  const std::string page = "<html><body>" + std::string(600, 'x') + "tessalyautopatch</body></html>";
  server_.put("/auto_two/index.htm", page);
  plat::InternetSession session("wininet");
  auto req = session.open_url(url("/auto_two/index.htm"));
  ASSERT_TRUE(req);
  EXPECT_EQ(req->status(), 200);
  std::string text;
  // The piece is assigned inside the condition, and an empty one ends the loop. As with the
  // control, that alone does not prove a complete page, so failed() is asked afterwards.
  for (std::string piece; !(piece = req->read(256)).empty();) {
    EXPECT_LE(piece.size(), 256u);
    text += piece;
  }
  EXPECT_EQ(text, page);
  EXPECT_FALSE(req->failed());
  req.reset();
  // The name given to the session is what the server sees as the User-Agent.
  EXPECT_EQ(server_.requests("/auto_two/index.htm").at(0).header("User-Agent"), "wininet");

  auto missing = session.open_url(url("/auto_two/none.htm"));
  ASSERT_TRUE(missing) << "an answer with an error status still opens";
  EXPECT_EQ(missing->status(), 404);

  server_.stop();
  // Without a connection there is no request object at all, unlike the 404 above, which opens and
  // carries its status.
  EXPECT_FALSE(session.open_url(url("/auto_two/index.htm")));
}

}  // namespace
