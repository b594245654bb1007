#pragma once
// What the page on show in another process's browser holds, read through the page engine's
// debugging port (the program is started with QTWEBENGINE_REMOTE_DEBUGGING set to the port):
// an expression evaluated in the page, its value back as text. Only for tools and tests that
// follow a program; the program itself knows nothing of it.

#include <QTcpSocket>
#include <string>
#include <string_view>

namespace screen {

class Page_Probe {
 public:
  explicit Page_Probe(int port) : port_(port) {}
  // A free port of 127.0.0.1 for the engine to listen on.
  static int free_port();
  // The expression's value as text ("" for none); nullopt-like "" with ok false when the page
  // could not be reached in timeout_ms.
  std::string eval(std::string_view js, bool* ok = nullptr, int timeout_ms = 5000);

 private:
  bool connect(int timeout_ms);
  bool send_text(const QByteArray& payload);
  bool read_message(QByteArray& out, int timeout_ms);
  bool read_exact(char* to, qint64 n, int timeout_ms);

  int port_;
  QTcpSocket socket_;
  int next_id_ = 1;
};

}  // namespace screen
