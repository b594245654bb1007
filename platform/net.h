#pragma once
// The machine's network: name lookup, ICMP echo and HTTP.
//
// machine.ini [network] holds what the machine's network does:
//   host.<name>=a.b.c.d   the machine's hosts table: a name (matched without regard to case)
//                         and its address; looked up before the host system's resolver, so a
//                         profile can give the update server a name ("update.norvik.example")
//                         that leads to the local update server on 127.0.0.1. HTTP requests
//                         to such a name go to that address too.
//   echo=1                whether hosts answer ICMP echo requests (default: not answered);
//   echo.<a.b.c.d>=0|1    the same for one address, over the default.
// Echo is emulated (no raw sockets): an answered echo replies at once with status 0, a
// dropped one gives no reply without waiting out the time-out. Every echo is written to the
// machine's event log (kind "icmp_echo"), since it leaves the machine.
//
// HTTP runs on libcurl's multi interface: a request started by InetTransfer::execute_get
// returns at once and is driven forward by still_executing() and get_chunk(), so a program
// with one thread polls it while its message loop runs. The machine has direct access (no
// proxy); https addresses are always fetched with certificate and host name checks; only
// http and https are accepted, also on redirects (an https request never follows a
// redirect to http). Requests use HTTP/1.1, so the header block starts "HTTP/1.1 <code>".

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using Ipv4 = std::array<uint8_t, 4>;

// The classic dotted-address parser ("10.0.0.255", also the short and hex forms it has
// always accepted); nullopt when the text is not an address.
std::optional<Ipv4> parse_ipv4(std::string_view text);

// "a.b.c.d", each byte in decimal.
std::string ipv4_text(const Ipv4& a);

// Addresses of a name: a dotted address stands for itself, then the machine's hosts table,
// then the host system's resolver (IPv4 only; "localhost" comes from there). Empty when
// the name is unknown.
std::vector<Ipv4> lookup_host(std::string_view name);

// ---- ICMP echo -------------------------------------------------------------------------

inline constexpr uint32_t kEchoSuccess = 0;
inline constexpr uint32_t kEchoTimedOut = 11010;
// What a reply needs of the caller's reply buffer besides the payload: the reply record
// (28 bytes) and room for an ICMP error (8 bytes).
inline constexpr size_t kEchoReplyOverhead = 28 + 8;

struct EchoReply {
  Ipv4 address{};
  uint32_t status = kEchoTimedOut;
  uint32_t round_trip_ms = 0;
  std::string data;  // the payload echoed back
};

// IcmpSendEcho: sends one echo request and gives the number of replies (0 or 1), the reply
// in *reply. A reply buffer smaller than the payload plus kEchoReplyOverhead gives 0.
int icmp_send_echo(const Ipv4& to, std::string_view payload, int ttl, size_t reply_buffer_size, uint32_t timeout_ms,
                   EchoReply* reply);

// ---- HTTP --------------------------------------------------------------------------------

// Error codes of a request (response_code()); 0 means no error. An HTTP status such as 404
// is not an error: it is in the header block.
enum InetError : int {
  kInetOk = 0,
  kInetTimeout = 12002,
  kInetInternalError = 12004,
  kInetInvalidUrl = 12005,
  kInetBadScheme = 12006,
  kInetNameNotResolved = 12007,
  kInetCannotConnect = 12029,
  kInetConnectionAborted = 12030,
  kInetConnectionReset = 12031,
  kInetBadServerResponse = 12152,
  kInetSecureFailure = 12175,
};

// The request time-out of the transfer control (seconds): how long it waits for a
// connection, and for the next byte of a response that has stalled.
inline constexpr int kInetRequestTimeoutSeconds = 60;

// The most of a body that OpenURL holds in memory: far above any file fetched whole (a
// catalogue cabinet or a list is some hundred kilobytes), so a server that answers without
// end fails the transfer instead of filling the memory.
inline constexpr int64_t kInetHeldBodyMaxBytes = int64_t{64} << 20;

// States of a request, as the transfer control reports their changes.
enum InetState : int {
  icNone = 0,
  icResolvingHost = 1,
  icHostResolved = 2,
  icConnecting = 3,
  icConnected = 4,
  icRequesting = 5,
  icRequestSent = 6,
  icReceivingResponse = 7,
  icResponseReceived = 8,
  icDisconnecting = 9,
  icDisconnected = 10,
  icError = 11,
  icResponseCompleted = 12,
};

// The Internet transfer control: one request at a time.
class InetTransfer {
 public:
  // StateChanged: runs when a request moves on (icRequesting when it starts,
  // icResponseReceived when its headers are in, icResponseCompleted at the end of its body,
  // icError when it fails), inside the call that noticed it. It must not start or cancel a
  // request.
  std::function<void(int State)> StateChanged;

  InetTransfer();
  ~InetTransfer();
  InetTransfer(const InetTransfer&) = delete;
  InetTransfer& operator=(const InetTransfer&) = delete;

  void set_url(std::string_view url);
  const std::string& url() const { return url_; }

  void set_request_timeout(int seconds) { timeout_s_ = seconds; }
  int request_timeout() const { return timeout_s_; }

  // Execute URL, "GET" with extra request-header text (lines separated by CR LF, such as
  // "Range:bytes=100-"). Returns at once; a request still open is cancelled first. False
  // when the URL cannot be used (the error code says why; nothing is executing then).
  bool execute_get(std::string_view extra_headers = {});

  // True while the request waits for its response headers. Drives the transfer without
  // blocking; false once the headers are in, the request failed, or none was started.
  bool still_executing();
  // Waits up to max_ms of real time for the request's connection to move (an answer, a
  // failure); at once when it already has.
  void wait_activity(int max_ms) { pump(max_ms); }

  // Drives the transfer without waiting; true when get_chunk(max_bytes) would return at
  // once: that many bytes of the body are in, or the body ended or failed, or no request
  // runs.
  bool body_ready(size_t max_bytes);

  // Ends the request as failed: the connection is closed, the rest of the body dropped;
  // the header block stays readable, get_chunk gives an empty piece and response_code()
  // the code given. The caller's bounds (a body too large, a server too slow) end a
  // transfer this way.
  void abort_request(int code, std::string_view text);

  // One response header by name (without regard to case), its value trimmed; "" when the
  // response has none. Without a name: the whole header block as received, status line
  // first ("HTTP/1.1 206 Partial Content\r\n...\r\n\r\n").
  std::string get_header(std::string_view name) const;
  std::string get_header() const;

  // The next piece of the body, at most max_bytes; waits for the network until it has
  // max_bytes, the body ends or the request fails. Empty at the end of the body, and after
  // a failure (a connection cut mid-body): test response_code() after the last piece. Only
  // a bounded amount of the body is ever held in memory.
  std::string get_chunk(size_t max_bytes = 1024);
  // The same into a text the caller keeps, whose memory a loop of reads then reuses; out is
  // empty at the end of the body.
  void get_chunk(size_t max_bytes, std::string& out);

  // Error code of the request, 0 for none, and its description.
  int response_code() const { return error_; }
  const std::string& response_info() const { return error_text_; }

  // Ends the request and forgets its response.
  void cancel();

  // OpenURL: fetches the whole body at once (any HTTP status, the body of an error page
  // included). nullopt when the transfer failed; response_code() tells why (a body beyond
  // kInetHeldBodyMaxBytes: kInetBadServerResponse). The header block stays readable until
  // the next request.
  std::optional<std::string> open_url(std::string_view url);

 private:
  friend class InternetSession;
  struct Impl;
  void fail(int code, std::string text);
  void pump(int wait_ms);
  void state_changed(int state) {
    if (StateChanged) StateChanged(state);
  }

  std::string url_;
  std::string agent_;  // the User-Agent of a session's requests; the control sends none
  int timeout_s_ = kInetRequestTimeoutSeconds;
  int error_ = 0;
  std::string error_text_;
  std::unique_ptr<Impl> impl_;
};

// A plain page read in the manner of InternetOpen / InternetOpenUrl / InternetReadFile /
// InternetCloseHandle: a session with an agent name and direct access, a request opened on
// an address without writing any cache (there is none), reads until 0 bytes, close.
class InternetSession {
 public:
  explicit InternetSession(std::string_view agent) : agent_(agent) {}

  class Request {
   public:
    ~Request();
    // InternetReadFile: up to max_bytes; empty at the end of the body or after a failure.
    std::string read(size_t max_bytes);
    // The HTTP status of the answer.
    int status() const { return status_; }
    bool failed() const;

   private:
    friend class InternetSession;
    Request() = default;
    InetTransfer inet_;
    int status_ = 0;
  };

  // InternetOpenUrl: waits for the answer's headers; nullptr when the address cannot be
  // used or reached. Any HTTP status opens (the page of a 404 can be read).
  std::unique_ptr<Request> open_url(std::string_view url) const;

  const std::string& agent() const { return agent_; }

 private:
  std::string agent_;
};

}  // namespace plat
