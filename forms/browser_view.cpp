#include "forms/browser_view.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include "objhost/host.h"
#include "platform/path.h"

namespace forms {

namespace {

// The page root as a full Windows path ending in "\"; empty without one.
std::string root_folder() {
  std::string root = plat::win_full_path(objhost::page_root());
  if (root.empty()) return {};
  // The closing separator lets pages_url_of cut the root off by length and pages_path_of append
  // the parts directly.
  if (root.back() != '\\') root += '\\';
  return root;
}

// A part of a page's path that names a file or folder of its own: not empty, not "." or
// "..", no separator, drive, stream or control character.
bool plain_part(const QString& part) {
  if (part.isEmpty() || part == "." || part == "..") return false;
  for (const QChar c : part)
    if (c == '\\' || c == '/' || c == ':' || c.unicode() < 0x20) return false;
  return true;
}

}  // namespace

std::string pages_url_of(std::string_view win_path) {
  const std::string root = root_folder();
  const std::string full = plat::win_full_path(win_path);
  if (root.empty() || full.empty() || !objhost::path_below(root, full)) return {};
  const QString rel = QString::fromStdString(full.substr(root.size()));
  QStringList parts;
  for (const QString& part : rel.split('\\')) {
    if (!plain_part(part)) return {};
    parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
  }
  return std::string(kPagesOrigin) + "/" + parts.join('/').toStdString();
}

bool opens_outside(std::string_view url) {
  const QUrl u(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  if (!u.isValid() || u.isRelative()) return false;
  const QString scheme = u.scheme().toLower();
  return (scheme == "http" || scheme == "https") && !u.host(QUrl::FullyDecoded).isEmpty();
}

std::string pages_path_of(std::string_view url) {
  const std::string root = root_folder();
  if (root.empty()) return {};
  const QUrl u(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  if (!u.isValid() || u.scheme() != kPagesScheme || u.host(QUrl::FullyDecoded) != kPagesHost ||
      !u.userInfo().isEmpty() || u.port() != -1)
    return {};
  // Decoding comes before the split and the check, so an escaped "%2e%2e" or "%5C" is judged as
  // ".." or "\" and refused.
  const QString path = u.path(QUrl::FullyDecoded);
  if (!path.startsWith('/')) return {};
  QStringList parts;
  for (const QString& part : path.mid(1).split('/')) {
    if (!plain_part(part)) return {};
    parts << part;
  }
  const std::string win = root + parts.join('\\').toStdString();
  return objhost::path_below(root, win) ? win : std::string();
}

}  // namespace forms
