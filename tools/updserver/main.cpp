// ncu-updserver: the local update server. Serves a folder as the update site on 127.0.0.1,
// so that tests and scripts/demo can run the programs' downloads against real HTTP.
//
//   ncu-updserver --root DIR [--port N] [--port-file FILE] [--log FILE] [--faults FILE]
//
// --port 0 (the default) takes a free port. Once listening, the server prints its base
// address ("http://127.0.0.1:<port>") as one line on stdout and, with --port-file, writes
// the port number to that file (replaced atomically, so a reader never sees half of it).
//
// GET /a/b serves DIR/a/b (404 for anything else, ".." included). "Range: bytes=N-" (and
// "bytes=N-M") is answered with 206 and Content-Range; a start beyond the end with 416.
//
// --log FILE: one JSON object a line for every request, written before the answer goes
// out: "method", "path", "status", "fault" (the faults that applied) and every request
// header as "h:<Name>" (as the client spelled it).
//
// --faults FILE: read again for every request, so a test can change it between requests.
// One line per file: its URL path, then one or more faults separated by blanks; "#" starts
// a comment line.
//   /drvdata/check.dat  404        answer 404 whether or not the file exists
//   /drvdata/a/x.exe    cut=5000   announce the whole length, send 5000 bytes of the body,
//                                  then close the connection
//   /drvdata/a/y.exe    norange    ignore Range: answer 200 with the whole file
//   /drvdata/a/z.exe    slow=200   wait 200 ms before the answer and between the body's
//                                  blocks of 1,024 bytes
//   /drvdata/a/m.exe    503        answer 503 with an error page (a server in maintenance)
//   /drvdata/a/p.exe    html       answer 200 with an HTML page instead of the file (a
//                                  captive portal), Range or not
//   /drvdata/a/r.exe    badrange   answer a ranged request with 206 and the file from its
//                                  first byte, Content-Range saying so
//   /drvdata/a/l.exe    length=N   announce N as the Content-Length and send at most N
//                                  bytes; beyond the file's end the connection closes
//   /drvdata/a/c.exe    chunked    send the body chunked, without Content-Length
//   /drvdata/a/n.exe    nothttp    answer with a line that is not HTTP and close
//   /drvdata/a/e.exe    endless    send the file's bytes over and over without end: chunked,
//                                  or up to the length that "length=N" announces
//   /drvdata/a/d.exe    drip=MS    send the body one byte at a time, MS ms apart
//   /drvdata/a/q.exe    416        answer every ranged request with 416 (a file that changed
//                                  on the server since the part on disk was fetched)
// A file without a line is served normally.

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/events.h"
#include "platform/text.h"
#include "tools/cli.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path root;
  int port = 0;
  fs::path port_file;
  fs::path log;
  fs::path faults;
};

struct Fault {
  std::string tokens;  // the faults as written, for the log
  bool not_found = false;
  bool no_range = false;
  long long cut = -1;
  int slow_ms = 0;
  bool unavailable = false;
  bool html = false;
  bool bad_range = false;
  bool has_length = false;
  unsigned long long length = 0;
  bool chunked = false;
  bool not_http = false;
  bool endless = false;
  int drip_ms = 0;
  bool range_refused = false;
};

Fault fault_for(const Options& o, const std::string& path) {
  Fault f;
  if (o.faults.empty()) return f;
  std::ifstream in(o.faults);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#' || first != path) continue;
    std::string tok;
    while (words >> tok) {
      if (!f.tokens.empty()) f.tokens += ' ';
      f.tokens += tok;
      if (tok == "404") {
        f.not_found = true;
      } else if (tok == "416") {
        f.range_refused = true;
      } else if (tok == "norange") {
        f.no_range = true;
      } else if (tok.rfind("cut=", 0) == 0) {
        f.cut = plat::parse_int(tok.substr(4)).value_or(0);
      } else if (tok.rfind("slow=", 0) == 0) {
        f.slow_ms = static_cast<int>(plat::parse_int(tok.substr(5)).value_or(0));
      } else if (tok == "503") {
        f.unavailable = true;
      } else if (tok == "html") {
        f.html = true;
      } else if (tok == "badrange") {
        f.bad_range = true;
      } else if (tok.rfind("length=", 0) == 0) {
        f.has_length = true;
        f.length = static_cast<unsigned long long>(std::max(0LL, plat::parse_int(tok.substr(7)).value_or(0)));
      } else if (tok == "chunked") {
        f.chunked = true;
      } else if (tok == "nothttp") {
        f.not_http = true;
      } else if (tok == "endless") {
        f.endless = true;
      } else if (tok.rfind("drip=", 0) == 0) {
        f.drip_ms = static_cast<int>(plat::parse_int(tok.substr(5)).value_or(0));
      } else {
        std::cerr << "ncu-updserver: unknown fault '" << tok << "' for " << path << "\n";
      }
    }
  }
  return f;
}

class RequestLog {
 public:
  explicit RequestLog(fs::path p) : path_(std::move(p)) {}

  void write(const httplib::Request& req, int status, const Fault& f) {
    if (path_.empty()) return;
    std::string line = "{\"method\":\"" + plat::json_escape(req.method) + "\",\"path\":\"" +
                       plat::json_escape(req.path) + "\",\"status\":\"" + std::to_string(status) + "\",\"fault\":\"" +
                       plat::json_escape(f.tokens) + "\"";
    for (const auto& [k, v] : req.headers) {
      if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
      line += ",\"h:" + plat::json_escape(k) + "\":\"" + plat::json_escape(v) + "\"";
    }
    line += "}\n";
    std::lock_guard lock(mu_);
    // Opened for every line, so a test may truncate or remove the log between requests.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
  }

 private:
  fs::path path_;
  std::mutex mu_;
};

// DIR/<path> when the URL path names a regular file inside the site; empty otherwise.
fs::path site_file(const fs::path& root, const std::string& url_path) {
  fs::path p = root;
  std::string part;
  std::istringstream parts(url_path);
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    if (part == "." || part == ".." || part.find('\\') != std::string::npos || part.find('\0') != std::string::npos)
      return {};
    p /= part;
  }
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return {};
  return p;
}

std::string content_type(const fs::path& p) {
  std::string ext = p.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".htm" || ext == ".html") return "text/html";
  if (ext == ".xml") return "text/xml";
  if (ext == ".txt" || ext == ".ini" || ext == ".dat") return "text/plain";
  return "application/octet-stream";
}

// "bytes=N-" or "bytes=N-M" (blanks allowed): the first and last byte, or false.
bool parse_range(const std::string& v, long long size, long long& first, long long& last) {
  std::string s;
  for (char c : v)
    if (c != ' ' && c != '\t') s += c;
  if (s.rfind("bytes=", 0) != 0) return false;
  s = s.substr(6);
  const size_t dash = s.find('-');
  if (dash == std::string::npos || dash == 0 || s.find(',') != std::string::npos) return false;
  const std::string a = s.substr(0, dash), b = s.substr(dash + 1);
  for (char c : a + b)
    if (c < '0' || c > '9') return false;
  const auto from = plat::parse_int(a);
  const auto to = b.empty() ? std::optional<long long>(size - 1) : plat::parse_int(b);
  if (!from || !to) return false;  // more digits than a count holds
  first = *from;
  last = std::min(*to, size - 1);
  return b.empty() || *to >= first;
}

void sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* const kNotFoundPage = "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>";
const char* const kUnavailablePage =
    "<html><head><title>503 Service Unavailable</title></head><body>Down for maintenance</body></html>";
const char* const kPortalPage =
    "<html><head><title>Sign in</title></head><body>Sign in to use this network.</body></html>";

// The socket of the request's connection, found by its two ports; -1 when there is none.
int connection_socket(const httplib::Request& req) {
  const int local = static_cast<int>(plat::parse_int(req.get_header_value("LOCAL_PORT")).value_or(0));
  const int remote = static_cast<int>(plat::parse_int(req.get_header_value("REMOTE_PORT")).value_or(0));
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_in mine{}, peer{};
    socklen_t a = sizeof mine, b = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &a) != 0 || mine.sin_family != AF_INET) continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &b) != 0) continue;
    if (ntohs(mine.sin_port) == local && ntohs(peer.sin_port) == remote) return fd;
  }
  return -1;
}

// Answers on the connection itself with a line that is not HTTP and ends it; what the
// library writes afterwards goes nowhere.
void answer_not_http(const httplib::Request& req) {
  const int fd = connection_socket(req);
  if (fd < 0) return;
  const char line[] = "220 ready for something else\r\n";
  [[maybe_unused]] ssize_t n = ::send(fd, line, sizeof line - 1, MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_RDWR);
}

void serve(const Options& o, RequestLog& log, const httplib::Request& req, httplib::Response& res) {
  // The server decides ranges itself (and ignores them for "norange").
  const_cast<httplib::Request&>(req).ranges.clear();
  const Fault f = fault_for(o, req.path);
  sleep_ms(f.slow_ms);
  if (f.not_http) {
    log.write(req, 0, f);
    answer_not_http(req);
    return;
  }
  if (f.unavailable || f.html) {
    const int status = f.unavailable ? 503 : 200;
    log.write(req, status, f);
    res.status = status;
    res.set_content(f.unavailable ? kUnavailablePage : kPortalPage, "text/html");
    return;
  }
  const fs::path file = f.not_found ? fs::path() : site_file(o.root, req.path);
  if (file.empty()) {
    log.write(req, 404, f);
    res.status = 404;
    res.set_content(kNotFoundPage, "text/html");
    return;
  }
  std::error_code ec;
  const long long size = static_cast<long long>(fs::file_size(file, ec));
  long long first = 0, last = size - 1;
  int status = 200;
  if (!f.no_range && req.has_header("Range")) {
    if (parse_range(req.get_header_value("Range"), size, first, last)) {
      if (first >= size || f.range_refused) {
        log.write(req, 416, f);
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
      }
      status = 206;
      if (f.bad_range) {
        first = 0;
        last = size - 1;
      }
      res.set_header("Content-Range",
                     "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    } else {
      first = 0;
      last = size - 1;
    }
  }
  if (!f.no_range) res.set_header("Accept-Ranges", "bytes");
  log.write(req, status, f);
  res.status = status;
  const long long length = last - first + 1;
  if (length <= 0) {
    res.set_content("", content_type(file));
    return;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    res.status = 404;
    res.set_content(kNotFoundPage, "text/html");
    return;
  }
  auto handle = std::shared_ptr<int>(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
  const size_t block = f.drip_ms > 0 ? 1 : f.slow_ms > 0 ? 1024 : 64 * 1024;
  if (f.endless) {
    // The file's bytes again and again, read once; the answer ends only when the client goes.
    std::string bytes(static_cast<size_t>(length), '\0');
    if (::pread(*handle, bytes.data(), bytes.size(), static_cast<off_t>(first)) != static_cast<ssize_t>(bytes.size()))
      bytes.assign(static_cast<size_t>(length), 'x');
    auto repeat = [bytes = std::move(bytes), block, f](size_t offset, httplib::DataSink& sink) {
      if (offset > 0) sleep_ms(f.drip_ms);
      std::string out;
      while (out.size() < block) out.append(bytes, (offset + out.size()) % bytes.size(), block - out.size());
      return sink.write(out.data(), out.size());
    };
    if (f.has_length)
      res.set_content_provider(static_cast<size_t>(f.length), content_type(file),
                               [repeat](size_t offset, size_t, httplib::DataSink& sink) {
                                 return repeat(offset, sink);
                               });
    else
      res.set_chunked_content_provider(content_type(file), repeat);
    return;
  }
  if (f.chunked) {
    res.set_chunked_content_provider(content_type(file), [handle, first, length, block](size_t offset,
                                                                                        httplib::DataSink& sink) {
      if (static_cast<long long>(offset) >= length) {
        sink.done();
        return true;
      }
      std::vector<char> buf(std::min<size_t>(block, static_cast<size_t>(length - static_cast<long long>(offset))));
      const ssize_t got = ::pread(*handle, buf.data(), buf.size(),
                                  static_cast<off_t>(first + static_cast<long long>(offset)));
      return got > 0 && sink.write(buf.data(), static_cast<size_t>(got));
    });
    return;
  }
  // With a length of its own the answer announces it, and sends no more than it and no
  // more than the file holds.
  const size_t announced = f.has_length ? static_cast<size_t>(f.length) : static_cast<size_t>(length);
  const long long available = f.has_length
                                  ? static_cast<long long>(
                                        std::min<unsigned long long>(f.length, static_cast<unsigned long long>(length)))
                                  : length;
  res.set_content_provider(
      announced, content_type(file),
      [handle, first, block, f, available](size_t offset, size_t remaining, httplib::DataSink& sink) {
        if (static_cast<long long>(offset) >= available) return false;  // the file ends: close
        size_t n = std::min({block, remaining, static_cast<size_t>(available - static_cast<long long>(offset))});
        if (f.cut >= 0) {
          if (static_cast<long long>(offset) >= f.cut) return false;  // cut: close the connection
          n = std::min<size_t>(n, static_cast<size_t>(f.cut - static_cast<long long>(offset)));
        }
        if (offset > 0) sleep_ms(f.slow_ms + f.drip_ms);
        std::vector<char> buf(n);
        const ssize_t got = ::pread(*handle, buf.data(), n, static_cast<off_t>(first + static_cast<long long>(offset)));
        if (got <= 0) return false;
        return sink.write(buf.data(), static_cast<size_t>(got));
      });
}

bool write_port_file(const fs::path& p, int port) {
  const fs::path tmp = p.string() + ".tmp";
  {
    std::ofstream out(tmp);
    out << port << "\n";
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  return !ec;
}

int usage(bool asked = false) {
  return cli::usage("usage: ncu-updserver --root DIR [--port N] [--port-file FILE] [--log FILE] [--faults FILE]\n",
                    asked, 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (cli::help_asked(argc, argv)) return usage(true);
  // The server lives no longer than whoever started it: a test that dies on the way leaves
  // no server behind holding its output open.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) return 1;
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string v = argv[++i];
    if (a != "--port" && !cli::is_name(v)) return usage();
    if (a == "--root")
      o.root = v;
    else if (a == "--port")
      o.port = static_cast<int>(plat::parse_int(v).value_or(0));
    else if (a == "--port-file")
      o.port_file = v;
    else if (a == "--log")
      o.log = v;
    else if (a == "--faults")
      o.faults = v;
    else
      return usage();
  }
  std::error_code ec;
  if (o.root.empty() || !fs::is_directory(o.root, ec)) return usage();
  o.root = fs::absolute(o.root);
  ::signal(SIGPIPE, SIG_IGN);

  RequestLog log(o.log);
  httplib::Server server;
  // Answers go out as soon as they are written: without this, the header and the first
  // piece of a small body wait on the client's delayed acknowledgement (about 40 ms). Set on
  // the listening socket, the option passes to every accepted connection.
  server.set_tcp_nodelay(true);
  // A client may hold a transfer paused for a long time (the user pauses a download).
  server.set_write_timeout(3600, 0);
  server.set_read_timeout(60, 0);
  // One request a connection: the library looks at an idle kept-alive connection every
  // 10 ms, so the server would wake a hundred times a second for seconds after each answer
  // (and a test's virtual clock, which waits while the server works, would wait on it).
  server.set_keep_alive_max_count(1);
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) { serve(o, log, req, res); });

  int port = o.port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      std::cerr << "ncu-updserver: cannot bind a port on 127.0.0.1\n";
      return 1;
    }
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    std::cerr << "ncu-updserver: cannot bind 127.0.0.1:" << port << "\n";
    return 1;
  }
  if (!o.port_file.empty() && !write_port_file(o.port_file, port)) {
    std::cerr << "ncu-updserver: cannot write " << o.port_file << "\n";
    return 1;
  }
  std::cout << "http://127.0.0.1:" << port << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
