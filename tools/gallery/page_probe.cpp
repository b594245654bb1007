// The page engine's debugging port: its list of pages over HTTP, then one web socket to the
// page, on which an expression is evaluated in the page's main world.
#include "tools/gallery/page_probe.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>

namespace screen {

// Port 0 lets the system pick one. The listener closes before the return, so that the engine can
// bind the port itself; 0 means that none could be had.
int Page_Probe::free_port() {
  QTcpServer s;
  if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
  const int port = s.serverPort();
  s.close();
  return port;
}

// One deadline covers the whole read, however many pieces it comes in. After false, part of the
// bytes may already be taken, so the stream is out of step and the connection has to be dropped,
// as connect and eval do.
bool Page_Probe::read_exact(char* to, qint64 n, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  qint64 got = 0;
  while (got < n) {
    if (socket_.bytesAvailable() == 0 &&
        !socket_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
      return false;
    const qint64 r = socket_.read(to + got, n - got);
    if (r < 0) return false;
    got += r;
    if (deadline.hasExpired() && got < n) return false;
  }
  return true;
}

bool Page_Probe::connect(int timeout_ms) {
  // An open socket is reused, so the page list and the handshake are gone through again only after
  // an abort or a disconnect.
  if (socket_.state() == QAbstractSocket::ConnectedState) return true;
  socket_.abort();
  // The list of pages: the first of kind "page" is the browser's.
  QTcpSocket http;
  http.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
  if (!http.waitForConnected(timeout_ms)) return false;
  http.write("GET /json/list HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  http.flush();
  QByteArray reply;
  QDeadlineTimer deadline(timeout_ms);
  // Reading ends once the body has its announced length, or once the server has closed and nothing
  // is left. With the header ending at offset 100 and a Content-Length of 312, that is at 416
  // bytes: 100, the 4 of the blank line and 312.
  while (!deadline.hasExpired()) {
    if (http.waitForReadyRead(100)) reply += http.readAll();
    const int head = reply.indexOf("\r\n\r\n");
    if (head >= 0) {
      const int at = reply.toLower().indexOf("content-length:");
      if (at >= 0 && at < head) {
        const int len = reply.mid(at + 15, reply.indexOf("\r\n", at) - at - 15).trimmed().toInt();
        if (reply.size() - head - 4 >= len) break;
      }
    }
    if (http.state() != QAbstractSocket::ConnectedState && http.bytesAvailable() == 0) break;
  }
  const int head = reply.indexOf("\r\n\r\n");
  if (head < 0) return false;
  QString path;
  for (const auto& v : QJsonDocument::fromJson(reply.mid(head + 4)).array()) {
    const QJsonObject o = v.toObject();
    if (o.value("type").toString() == "page") {
      path = QUrl(o.value("webSocketDebuggerUrl").toString()).path();
      break;
    }
  }
  if (path.isEmpty()) return false;
  socket_.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
  if (!socket_.waitForConnected(timeout_ms)) return false;
  const QByteArray key = QByteArray::number(QRandomGenerator::global()->generate64()).toBase64();
  socket_.write("GET " + path.toUtf8() +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: " +
                key + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
  socket_.flush();
  QByteArray answer;
  // Read byte by byte, so that nothing past the blank line is taken: read_message would miss any
  // byte of the first frame swallowed here.
  while (!answer.endsWith("\r\n\r\n")) {
    char c = 0;
    if (!read_exact(&c, 1, timeout_ms)) {
      socket_.abort();
      return false;
    }
    answer += c;
  }
  if (!answer.startsWith("HTTP/1.1 101")) {
    socket_.abort();
    return false;
  }
  return true;
}

bool Page_Probe::send_text(const QByteArray& payload) {
  QByteArray frame;
  frame += char(0x81);  // the whole message, as text
  const qint64 n = payload.size();
  // The length takes one, three or nine bytes: 5 goes out as 0x85, 300 as 0xFE 0x01 0x2C, and from
  // 65536 on eight bytes follow 0xFF, highest first. The 0x80 bit marks the payload as masked,
  // which the web socket standard demands of a client.
  if (n < 126) {
    frame += char(0x80 | n);
  } else if (n < 65536) {
    frame += char(0x80 | 126);
    frame += char((n >> 8) & 0xff);
    frame += char(n & 0xff);
  } else {
    frame += char(0x80 | 127);
    for (int i = 7; i >= 0; --i) frame += char((n >> (8 * i)) & 0xff);
  }
  const quint32 mask = QRandomGenerator::global()->generate();
  char m[4] = {char(mask >> 24), char(mask >> 16), char(mask >> 8), char(mask)};
  frame.append(m, 4);
  for (qint64 i = 0; i < n; ++i) frame += char(payload[i] ^ m[i % 4]);
  return socket_.write(frame) == frame.size() && socket_.flush();
}

// Joins the payloads of frames until one has the final bit, 0x80 of its first byte. timeout_ms
// counts anew for each read.
bool Page_Probe::read_message(QByteArray& out, int timeout_ms) {
  out.clear();
  for (;;) {
    unsigned char h[2];
    if (!read_exact(reinterpret_cast<char*>(h), 2, timeout_ms)) return false;
    quint64 n = h[1] & 0x7f;
    if (n == 126 || n == 127) {
      unsigned char ext[8];
      const int k = n == 126 ? 2 : 8;
      if (!read_exact(reinterpret_cast<char*>(ext), k, timeout_ms)) return false;
      n = 0;
      for (int i = 0; i < k; ++i) n = (n << 8) | ext[i];
    }
    if (h[1] & 0x80) {  // a server does not mask; skip a mask if there is one
      char m[4];
      if (!read_exact(m, 4, timeout_ms)) return false;
    }
    QByteArray part(static_cast<qsizetype>(n), 0);
    if (n && !read_exact(part.data(), static_cast<qint64>(n), timeout_ms)) return false;
    const int opcode = h[0] & 0x0f;
    if (opcode == 0x8) return false;  // closed
    // Ping and pong may come between the parts of a message. Their payload is already read, so
    // skipping them here keeps the stream in step and the text whole.
    if (opcode == 0x9 || opcode == 0xA) continue;
    out += part;
    if (h[0] & 0x80) return true;
  }
}

std::string Page_Probe::eval(std::string_view js, bool* ok, int timeout_ms) {
  if (ok) *ok = false;
  if (!connect(timeout_ms)) return {};
  const int id = next_id_++;
  QJsonObject params{{"expression", QString::fromUtf8(js.data(), static_cast<qsizetype>(js.size()))},
                     {"returnByValue", true}};
  const QJsonObject call{{"id", id}, {"method", "Runtime.evaluate"}, {"params", params}};
  if (!send_text(QJsonDocument(call).toJson(QJsonDocument::Compact))) {
    socket_.abort();
    return {};
  }
  QDeadlineTimer deadline(timeout_ms);
  QByteArray msg;
  while (read_message(msg, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
    const QJsonObject o = QJsonDocument::fromJson(msg).object();
    // A message without an id reads as 0, which cannot match since next_id_ starts at 1.
    if (o.value("id").toInt() != id) continue;
    const QJsonObject result = o.value("result").toObject().value("result").toObject();
    if (ok) *ok = !o.value("result").toObject().contains("exceptionDetails");
    const QJsonValue v = result.value("value");
    if (v.isString()) return v.toString().toStdString();
    if (v.isDouble()) return QString::number(v.toDouble()).toStdString();
    if (v.isBool()) return v.toBool() ? "true" : "false";
    // An object, null or undefined ends here as ""; ok tells it apart from a script that threw.
    return {};
  }
  // A late reply or a half-read frame would upset the next eval, so the socket is dropped and that
  // call connects anew.
  socket_.abort();
  return {};
}

}  // namespace screen
