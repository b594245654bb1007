/*
 * Resolves names, answers echo requests and fetches pages over HTTP with libcurl, with the
 * machine's [network] facts consulted before the host's resolver. A transfer has no thread of its
 * own: execute_get starts it, and it moves on only inside pump, which the waiting and reading
 * calls run for the caller. During pump the library calls on_header and on_body, which fill the
 * Impl; pump then reports the state changes, and get_chunk empties the buffer. InternetSession
 * wraps one such transfer for each page read.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace plat {

// ---- names and addresses ---------------------------------------------------------------

namespace {

// A C API sees a name up to its first NUL.
std::string c_text(std::string_view s) {
  const size_t nul = s.find('\0');
  return std::string(nul == std::string_view::npos ? s : s.substr(0, nul));
}

// Looks for "host.<name>" in [network]. A missing, blank or unreadable entry gives nothing, so
// lookup_host goes on to the resolver.
std::optional<Ipv4> table_address(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const std::string v = trim(machine_fact("network", "host." + name));
  return v.empty() ? std::nullopt : parse_ipv4(v);
}

}  // namespace

std::optional<Ipv4> parse_ipv4(std::string_view text) {
  const std::string s = c_text(text);
  if (s.empty()) return std::nullopt;
  in_addr a{};
  // inet_aton also takes the short forms: "10.1" reads as 10.0.0.1.
  if (::inet_aton(s.c_str(), &a) == 0) return std::nullopt;
  Ipv4 out;
  std::memcpy(out.data(), &a.s_addr, 4);  // network order: first byte first
  return out;
}

std::string ipv4_text(const Ipv4& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

// A literal address comes first, then the machine's table, then the host's resolver; the first
// that knows the name decides. An empty result means that none did.
std::vector<Ipv4> lookup_host(std::string_view name_in) {
  const std::string name = c_text(name_in);
  if (name.empty()) return {};
  if (auto a = parse_ipv4(name)) return {*a};
  if (auto a = table_address(name)) return {*a};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // With one socket type named, the resolver does not repeat each address for stream, datagram and
  // raw sockets.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return {};
  std::vector<Ipv4> out;
  for (addrinfo* p = res; p; p = p->ai_next) {
    if (p->ai_family != AF_INET || !p->ai_addr) continue;
    Ipv4 a;
    std::memcpy(a.data(), &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr, 4);
    if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  }
  ::freeaddrinfo(res);
  return out;
}

// ---- ICMP echo -------------------------------------------------------------------------

int icmp_send_echo(const Ipv4& to, std::string_view payload, int ttl, size_t reply_buffer_size, uint32_t timeout_ms,
                   EchoReply* reply) {
  // No packet leaves the host: the facts in machine.ini decide whether the address answers.
  EchoReply r;
  r.address = to;
  const std::string addr = ipv4_text(to);
  bool answered = false;
  // The caller's buffer must hold the payload and the reply's overhead, or the echo counts as
  // unanswered whatever the facts say.
  if (reply_buffer_size >= payload.size() + kEchoReplyOverhead && ttl > 0) {
    const std::string own = trim(machine_fact("network", "echo." + addr));
    // The address's own fact wins over the general one: with "echo=1" and "echo.10.0.0.1=0" every
    // address answers but 10.0.0.1.
    answered = own.empty() ? machine_fact_flag("network", "echo", false) : machine_fact_flag("network", "echo." + addr);
  }
  log_event("icmp_echo", {{"address", addr},
                          {"ttl", std::to_string(ttl)},
                          {"timeout_ms", std::to_string(timeout_ms)},
                          {"bytes", std::to_string(payload.size())},
                          {"answered", answered ? "1" : "0"}});
  if (answered) {
    r.status = kEchoSuccess;
    r.data = std::string(payload);
  }
  // The reply is filled in without an answer too; it then has the address but no data.
  if (reply) *reply = r;
  return answered ? 1 : 0;
}

// ---- HTTP --------------------------------------------------------------------------------

namespace {

// A request holds about this much of a body that the caller has not read yet (at most one
// delivery of the library more); the transfer is paused while it is full.
constexpr size_t kMaxBuffered = 256 * 1024;
// What one read from the connection takes at most: a body arrives in a few large reads
// instead of many small ones (each a system call).
constexpr long kReceiveBufferBytes = 128 * 1024;
// The eleventh redirect ends the request with kInetBadServerResponse (see error_of).
constexpr int kMaxRedirects = 10;

// The library's global set-up must come before its first handle and run once, even when two
// threads start requests together.
void curl_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Codes not listed become kInetInternalError, among them the write error that follows when on_body
// refuses data; open_url puts a clearer error in its place.
int error_of(CURLcode c) {
  switch (c) {
    case CURLE_OK: return kInetOk;
    case CURLE_URL_MALFORMAT: return kInetInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL: return kInetBadScheme;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kInetNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kInetCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return kInetTimeout;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR: return kInetConnectionAborted;
    case CURLE_RECV_ERROR: return kInetConnectionReset;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_TOO_MANY_REDIRECTS: return kInetBadServerResponse;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return kInetSecureFailure;
    default: return kInetInternalError;
  }
}

}  // namespace

struct InetTransfer::Impl {
  CURLM* multi = nullptr;  // kept across requests: it holds the connection cache

  // The current request.
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* resolve = nullptr;
  bool https = false;
  // Raw header lines of the latest response, its status line included.
  std::string header_block;
  int status = 0;
  bool has_location = false;
  // Set at the blank line that ends the final response's headers, or at the first body bytes.
  bool headers_done = false;
  bool headers_told = false;  // icResponseReceived was reported
  bool done = false;
  bool paused = false;
  bool keep_all = false;   // OpenURL: the whole body is wanted at once
  bool too_large = false;  // OpenURL: the body passed what it holds
  std::string body;
  // Bytes of body before this offset were already handed to the reader.
  size_t body_off = 0;
  char errbuf[CURL_ERROR_SIZE] = {};

  // The easy handle must leave the multi handle before that is destroyed.
  ~Impl() {
    end_request();
    if (multi) curl_multi_cleanup(multi);
  }

  size_t buffered() const { return body.size() - body_off; }

  // The lists are freed after the easy handle, which uses them without copying. Status, headers
  // and body stay, so a caller can still read them once the request is gone.
  void end_request() {
    if (easy) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      easy = nullptr;
    }
    curl_slist_free_all(headers);
    headers = nullptr;
    curl_slist_free_all(resolve);
    resolve = nullptr;
  }

  void reset_response() {
    header_block.clear();
    status = 0;
    has_location = false;
    headers_done = false;
    headers_told = false;
    done = false;
    paused = false;
    keep_all = false;
    too_large = false;
    body.clear();
    body_off = 0;
    errbuf[0] = 0;
  }

  static size_t on_header(char* p, size_t size, size_t n, void* ud) {
    auto* self = static_cast<Impl*>(ud);
    const std::string_view line(p, size * n);
    if (line.starts_with("HTTP/")) {
      // A new response (after 100 Continue or a redirect) replaces the block.
      self->header_block.clear();
      self->has_location = false;
      self->status = 0;
      const size_t sp = line.find(' ');
      if (sp != std::string_view::npos) {
        int code = 0;
        // Takes at most three digits after the first blank: "HTTP/1.1 404 Not Found" gives 404.
        for (size_t i = sp + 1; i < line.size() && i < sp + 4 && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
          code = code * 10 + (line[i] - '0');
        self->status = code;
      }
    } else if (istarts_with(line, "location:")) {
      self->has_location = true;
    }
    self->header_block.append(line);
    // A blank line ends a header block, but only the final one counts. A 100 is followed by the
    // real answer, and a 302 with a Location is followed by the library; a 304 without one is
    // final.
    if (line == "\r\n" || line == "\n") {
      const bool interim = self->status >= 100 && self->status < 200;
      const bool redirect = self->status >= 300 && self->status < 400 && self->has_location;
      if (!interim && !redirect) self->headers_done = true;
    }
    return size * n;
  }

  static size_t on_body(char* p, size_t size, size_t n, void* ud) {
    auto* self = static_cast<Impl*>(ud);
    // The read part is dropped only when it makes up at least half of the buffer, so each erase
    // moves no more bytes than it frees. With 100 KB of 150 KB read, 50 KB move; with 10 KB read,
    // nothing does yet.
    if (self->body_off > 0 && self->body_off >= self->body.size() / 2) {
      self->body.erase(0, self->body_off);
      self->body_off = 0;
    }
    // Checked before the append, so a held body never grows past the limit.
    if (self->keep_all && static_cast<int64_t>(self->body.size() + size * n) > kInetHeldBodyMaxBytes) {
      self->too_large = true;
      return 0;  // refused: the library ends the transfer with a write error
    }
    self->body.append(p, size * n);
    self->headers_done = true;
    // Full: the connection rests until the reader took half of it. The bytes in hand are
    // taken first, since a refused write would have the library keep a copy of them.
    if (!self->keep_all && self->buffered() >= kMaxBuffered && !self->paused) {
      // pump lifts the pause once the reader has made room.
      self->paused = true;
      curl_easy_pause(self->easy, CURLPAUSE_RECV);
    }
    return size * n;
  }
};

InetTransfer::InetTransfer() : impl_(std::make_unique<Impl>()) {}
InetTransfer::~InetTransfer() = default;

void InetTransfer::set_url(std::string_view url) { url_ = std::string(url); }

// Only records the error; telling icError is left to pump.
void InetTransfer::fail(int code, std::string text) {
  error_ = code;
  error_text_ = std::move(text);
}

// True means that the request was started, not that it was answered: later errors come out of
// pump. The checks that fail before the start return false without a state change.
bool InetTransfer::execute_get(std::string_view extra_headers) {
  curl_init_once();
  // Ends the request before this one and clears its answer; the multi handle stays, and with it
  // the open connections.
  cancel();
  error_ = 0;
  error_text_.clear();
  Impl& r = *impl_;
  const std::string url = trim(url_);
  if (url.empty()) {
    fail(kInetInvalidUrl, "no URL");
    return false;
  }
  // Only http and https, checked before anything leaves the machine.
  CURLU* u = curl_url();
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  const std::string scheme_s = ok ? ascii_lower(scheme) : "";
  const bool web = scheme_s == "http" || scheme_s == "https";
  // Host and port are asked of web addresses only, so that another scheme is reported as a bad
  // scheme and not as an invalid URL. The default port is filled in (80 or 443) because the
  // resolve entry below needs a number.
  ok = ok && (!web || (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                       curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK));
  // Copied before curl_free releases the library's strings.
  const std::string host_s = ok && host ? host : "";
  const std::string port_s = ok && port ? port : "";
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(u);
  if (!ok) {
    fail(kInetInvalidUrl, "the URL is not valid");
    return false;
  }
  if (!web) {
    fail(kInetBadScheme, "only http and https addresses are supported");
    return false;
  }
  if (!r.multi) r.multi = curl_multi_init();
  r.easy = curl_easy_init();
  if (!r.multi || !r.easy) {
    fail(kInetInternalError, "cannot create a request");
    r.end_request();
    return false;
  }
  r.https = scheme_s == "https";
  CURL* e = r.easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  // A request begun over https may not be redirected to plain http; one begun over http may move
  // to https.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, r.https ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_PROXY, "");  // direct access
  // Keeps the library from using signals for its timeouts, which would disturb a program with
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout_s_));
  // Ends a transfer that stays below one byte a second for timeout_s_ seconds. There is no limit
  // on the whole time, so a long download that keeps moving is not cut off.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout_s_));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  // The buffer must outlive the easy handle, so it is a member of the Impl.
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.errbuf);
  if (!agent_.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, agent_.c_str());
  // The machine's hosts table decides where its names lead.
  if (!parse_ipv4(host_s)) {
    if (auto a = table_address(host_s)) {
      const std::string entry = host_s + ":" + port_s + ":" + ipv4_text(*a);
      r.resolve = curl_slist_append(nullptr, entry.c_str());
      curl_easy_setopt(e, CURLOPT_RESOLVE, r.resolve);
    }
  }
  std::string text(extra_headers);
  size_t start = 0;
  // One header a line, with or without a final line break. For "A: 1\r\nB: 2" the lines are "A: 1"
  // and "B: 2"; blank lines are skipped, since they are no headers.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = trim(std::string_view(text).substr(start, nl - start), "\r\n");
    if (!trim(line).empty()) r.headers = curl_slist_append(r.headers, line.c_str());
    start = nl + 1;
  }
  if (r.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headers);
  if (curl_multi_add_handle(r.multi, e) != CURLM_OK) {
    fail(kInetInternalError, "cannot start the request");
    r.end_request();
    return false;
  }
  // Told before the first pump, which may already report later states.
  state_changed(icRequesting);
  pump(0);
  return true;
}

// The one place where a transfer moves on. It does nothing without a request or after its end, so
// the end is told once.
void InetTransfer::pump(int wait_ms) {
  Impl& r = *impl_;
  if (!r.easy || r.done) return;
  // Reading resumes below half of the limit (128 KB of 256 KB), so that small reads do not pause
  // and resume the connection each time. With keep_all nobody reads before the end, so a pause set
  // before open_url turned it on must be lifted here.
  if (r.paused && (r.keep_all || r.buffered() < kMaxBuffered / 2)) {
    // Cleared before the call, because resuming may deliver data at once and on_body may need to
    // pause again.
    r.paused = false;
    curl_easy_pause(r.easy, CURLPAUSE_CONT);
  }
  // Waits at most wait_ms, less when the connection has something to do.
  if (wait_ms > 0) curl_multi_poll(r.multi, nullptr, 0, wait_ms, nullptr);
  int running = 0;
  curl_multi_perform(r.multi, &running);
  int left = 0;
  bool ended = false;
  while (CURLMsg* m = curl_multi_info_read(r.multi, &left)) {
    if (m->msg != CURLMSG_DONE || m->easy_handle != r.easy) continue;
    r.done = true;
    ended = true;
    const CURLcode c = m->data.result;
    // The library's own text for this request says more than the general text of its code, but may
    // be empty.
    if (c != CURLE_OK) fail(error_of(c), r.errbuf[0] ? r.errbuf : curl_easy_strerror(c));
  }
  // A short answer can arrive and end within one pump: its headers are then told first and its
  // completion after. A failed request goes straight to icError.
  if (r.headers_done && !r.headers_told && error_ == 0) {
    r.headers_told = true;
    state_changed(icResponseReceived);
  }
  if (ended) state_changed(error_ != 0 ? icError : icResponseCompleted);
}

// True when get_chunk with the same size would return without waiting: enough bytes are held, or
// no more will come.
bool InetTransfer::body_ready(size_t max_bytes) {
  Impl& r = *impl_;
  if (!r.easy || r.done || r.buffered() >= max_bytes) return true;
  pump(0);
  return r.done || r.buffered() >= max_bytes;
}

// Marks the request done after freeing it, so waiting loops stop. The unread body is dropped, but
// the headers received so far stay readable.
void InetTransfer::abort_request(int code, std::string_view text) {
  Impl& r = *impl_;
  r.end_request();
  r.done = true;
  r.body.clear();
  r.body_off = 0;
  fail(code, std::string(text));
}

// Covers the wait for the headers only; the body may still be on its way when this turns false. It
// pumps, so a loop on it makes progress.
bool InetTransfer::still_executing() {
  Impl& r = *impl_;
  if (!r.easy) return false;
  pump(0);
  return !r.done && !r.headers_done;
}

// Gives the first header of that name in the final response, without regard to case:
// "Content-Length: 42" gives "42" for "content-length". Empty until the headers are complete, and
// when there is no such header.
std::string InetTransfer::get_header(std::string_view name) const {
  const Impl& r = *impl_;
  if (!r.headers_done && !r.done) return {};
  size_t start = 0;
  const std::string& b = r.header_block;
  while (start < b.size()) {
    size_t nl = b.find('\n', start);
    if (nl == std::string::npos) nl = b.size();
    const std::string_view line = std::string_view(b).substr(start, nl - start);
    start = nl + 1;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.starts_with("HTTP/")) continue;
    if (iequals(trim(line.substr(0, colon)), name)) return trim(line.substr(colon + 1));
  }
  return {};
}

std::string InetTransfer::get_header() const {
  const Impl& r = *impl_;
  return r.headers_done || r.done ? r.header_block : std::string();
}

std::string InetTransfer::get_chunk(size_t max_bytes) {
  std::string out;
  get_chunk(max_bytes, out);
  return out;
}

// Waits until max_bytes are there or the transfer ends, so a short chunk is the last one: a body
// of 10 bytes read by 4 gives 4, 4, 2 and then nothing. Bytes that came before a failure are still
// handed out, so an empty chunk alone does not prove success.
void InetTransfer::get_chunk(size_t max_bytes, std::string& out) {
  out.clear();
  Impl& r = *impl_;
  if (!r.easy || max_bytes == 0) return;
  for (;;) {
    const size_t avail = r.buffered();
    if (avail >= max_bytes || (r.done && avail > 0)) {
      const size_t n = std::min(avail, max_bytes);
      out.assign(r.body, r.body_off, n);
      r.body_off += n;
      if (r.body_off == r.body.size()) {
        r.body.clear();
        r.body_off = 0;
      }
      return;
    }
    if (r.done) return;
    // Returns to the loop after 100 ms at the latest, to look at the buffer again.
    pump(100);
  }
}

void InetTransfer::cancel() {
  impl_->end_request();
  impl_->reset_response();
}

std::optional<std::string> InetTransfer::open_url(std::string_view url) {
  set_url(url);
  if (!execute_get()) return std::nullopt;
  Impl& r = *impl_;
  r.keep_all = true;
  while (!r.done) pump(100);
  // Replaces the internal error that pump recorded for the refused write.
  if (r.too_large) fail(kInetBadServerResponse, "The answer is larger than any file fetched whole");
  if (error_ != 0) return std::nullopt;
  std::string body = r.body.substr(r.body_off);
  r.body.clear();
  r.body_off = 0;
  // Frees the request but keeps the multi handle, so a next fetch from the same server can use the
  // connection again.
  r.end_request();
  return body;
}

// ---- page reads --------------------------------------------------------------------------

InternetSession::Request::~Request() { inet_.cancel(); }

std::string InternetSession::Request::read(size_t max_bytes) { return inet_.get_chunk(max_bytes); }

bool InternetSession::Request::failed() const { return inet_.response_code() != 0; }

// Returns once the headers are in; the body is then fetched piece by piece through read. Null when
// the request cannot start or fails before that.
std::unique_ptr<InternetSession::Request> InternetSession::open_url(std::string_view url) const {
  std::unique_ptr<Request> req(new Request);
  req->inet_.agent_ = agent_;
  req->inet_.set_url(url);
  if (!req->inet_.execute_get()) return nullptr;
  while (req->inet_.still_executing()) req->inet_.pump(100);
  if (req->inet_.response_code() != 0) return nullptr;
  // An HTTP error is no failed transfer: a 404 page gives a Request too, and the caller must look
  // at its status.
  req->status_ = req->inet_.impl_->status;
  return req;
}

}  // namespace plat
