#pragma once
// The local update server (ncu-updserver) for a test: started on a free port of 127.0.0.1
// over an empty site in a temporary folder, stopped by its pid when the object goes.
// Files are put into the site by their URL paths; faults are set per file (see the server's
// --faults format: "404", "cut=N", "norange", "slow=MS", "503", "html", "badrange",
// "length=N", "chunked", "nothttp", "endless", "drip=MS", "416", several separated by blanks); the
// request log is read back as records.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ncutest {

namespace fs = std::filesystem;

struct ServerRequest {
  std::string method, path, status, fault;
  std::vector<std::pair<std::string, std::string>> headers;
  // A request header by name, without regard to case; "" when absent.
  std::string header(std::string_view name) const;
};

class UpdateServer {
 public:
  UpdateServer();
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  const fs::path& site() const { return site_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // "http://127.0.0.1:<port>", the site's base address.
  std::string url() const;

  // Writes a file of the site by its URL path ("/drvdata/check.dat").
  void put(std::string_view url_path, std::string_view bytes) const;
  // Sets the faults of one file ("" serves it normally again); applies to the next request.
  void set_fault(std::string_view url_path, std::string_view faults);

  // Every request logged so far, in order; those for one URL path.
  std::vector<ServerRequest> requests() const;
  std::vector<ServerRequest> requests(std::string_view url_path) const;
  void clear_log() const;

  // Ends the server process (the site stops answering) and starts it again on the same port.
  void stop();
  void start();

 private:
  void write_faults() const;

  fs::path dir_, site_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::map<std::string, std::string> faults_;
};

}  // namespace ncutest
