#include "tools/skins/skins.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextStream>
#include <cmath>
#include <memory>

namespace skins {

namespace {

// Radius of a window's rounded corners; the corner squares that the windows test are 7
// pixels, so the key colour fills their outer part.
constexpr double kCornerRadius = 7.0;

struct Entry {
  QString file, kind;
  int width = 0, height = 0;
  QString text[2];  // Korean, English
};

const QColor kKey(kKeyRed, kKeyGreen, kKeyBlue);
const QColor kBody(kBodyRed, kBodyGreen, kBodyBlue);
const QColor kBand(kBandRed, kBandGreen, kBandBlue);
const QColor kShadow(kShadowRed, kShadowGreen, kShadowBlue);

QFont skin_font(int pixels, bool bold) {
  QFont f;
  f.setFamilies({QStringLiteral("NanumGothic"), QStringLiteral("DejaVu Sans")});
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QPainterPath rounded(const QRectF& r, double radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

QImage draw_window(const Entry& e, const QString& text, bool close_mark, bool minimise_mark = false) {
  QImage img(e.width, e.height, QImage::Format_RGB32);
  img.fill(kKey);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QPainterPath body = rounded(QRectF(0, 0, e.width, e.height), kCornerRadius);
  p.fillPath(body, QColor(150, 160, 185));
  p.fillPath(rounded(QRectF(1, 1, e.width - 2, e.height - 2), kCornerRadius - 1), kBody);
  p.save();
  p.setClipPath(rounded(QRectF(1, 1, e.width - 2, e.height - 2), kCornerRadius - 1));
  QLinearGradient band(0, 0, 0, kBandHeight);
  band.setColorAt(0, QColor(30, 60, 160));
  band.setColorAt(1, kBand);
  p.fillRect(QRect(0, 0, e.width, kBandHeight), band);
  p.restore();
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setPen(Qt::white);
  p.setFont(skin_font(13, true));
  p.drawText(QRect(14, 0, e.width - 60, kBandHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
  if (!close_mark) return img;
  // The close mark at the top right, where the windows put their close spot.
  p.setPen(QPen(Qt::white, 2));
  const int cx = e.width - 22, cy = kBandHeight / 2;
  p.drawLine(cx - 5, cy - 5, cx + 5, cy + 5);
  p.drawLine(cx - 5, cy + 5, cx + 5, cy - 5);
  // The main window's minimise mark left of it, where its minimise button lies.
  if (minimise_mark) p.drawLine(cx - 22, cy + 4, cx - 12, cy + 4);
  return img;
}

QImage draw_backdrop(const Entry& e) {
  QImage img(e.width, e.height, QImage::Format_RGB32);
  img.fill(kKey);
  QPainter p(&img);
  p.fillPath(rounded(QRectF(0, 0, e.width, e.height), kCornerRadius + 2), kShadow);
  return img;
}

QImage draw_button(const Entry& e, const QString& text, bool hover) {
  QImage img(e.width, e.height, QImage::Format_RGB32);
  img.fill(kBody);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient g(0, 0, 0, e.height);
  g.setColorAt(0, hover ? QColor(90, 140, 235) : QColor(50, 95, 200));
  g.setColorAt(1, hover ? QColor(40, 85, 190) : QColor(10, 40, 140));
  p.setPen(QColor(0, 5, 112));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0.5, 0.5, e.width - 1, e.height - 1), 4, 4);
  p.setPen(Qt::white);
  p.setFont(skin_font(12, true));
  p.drawText(img.rect(), Qt::AlignCenter, text);
  return img;
}

QImage draw_frame(const Entry& e, int frame) {
  QImage img(e.width, e.height, QImage::Format_RGB32);
  img.fill(kBody);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QPointF c(e.width / 2.0, e.height / 2.0);
  const double r = std::min(e.width, e.height) / 2.0 - 5;
  p.setPen(QPen(QColor(190, 200, 220), 3));
  p.drawEllipse(c, r, r);
  // A dot that goes round a quarter per frame.
  const double angle = (frame - 1) * M_PI / 2 - M_PI / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(kBand);
  p.drawEllipse(QPointF(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle)), 4.5, 4.5);
  return img;
}

// A bar of the main window (top bar, bottom bar): the title colour's gradient, the text on
// its left.
QImage draw_bar(const Entry& e, const QString& text) {
  QImage img(e.width, e.height, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, e.height);
  g.setColorAt(0, QColor(30, 60, 160));
  g.setColorAt(1, kBand);
  p.fillRect(img.rect(), g);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setPen(Qt::white);
  p.setFont(skin_font(12, false));
  p.drawText(img.rect().adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
  return img;
}

// The main window's top bar: the bar with its buttons in their normal look, one for each
// "/"-separated text, where the window places its top buttons.
QImage draw_tabbar(const Entry& e, const QString& texts) {
  QImage img = draw_bar(e, QString());
  QPainter p(&img);
  const QStringList names = texts.split('/');
  constexpr int kLeft = 23, kStep = 119, kTop = 10, kWidth = 118, kHeight = 48;
  for (int i = 0; i < names.size(); ++i) {
    Entry b = e;
    b.width = kWidth;
    b.height = kHeight;
    p.drawImage(kLeft + kStep * i, kTop, draw_button(b, names[i].trimmed(), false));
  }
  return img;
}

// A plain panel in the body colour with a thin edge (the menu panels, the right border).
QImage draw_plain(const Entry& e) {
  QImage img(e.width, e.height, QImage::Format_RGB32);
  img.fill(kBody);
  QPainter p(&img);
  p.setPen(QColor(150, 160, 185));
  p.drawRect(0, 0, e.width - 1, e.height - 1);
  return img;
}

// A left menu drawn whole on its panel (the options page's): the plain panel with an item
// for each "/"-separated text where the window places its menu images, 35 pixels apart, the
// item numbered `selected` (from 1) in its selected look.
QImage draw_menu(const Entry& e, const QString& texts, int selected) {
  QImage img = draw_plain(e);
  QPainter p(&img);
  const QStringList names = texts.split('/');
  constexpr int kLeft = 4, kTop = 12, kStep = 35, kWidth = 135, kHeight = 33;
  for (int i = 0; i < names.size(); ++i) {
    Entry b = e;
    b.width = kWidth;
    b.height = kHeight;
    p.drawImage(kLeft, kTop + kStep * i, draw_button(b, names[i].trimmed(), i + 1 == selected));
  }
  return img;
}

bool read_table(const QString& path, std::vector<Entry>& out, std::string& error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    error = "cannot read " + path.toStdString();
    return false;
  }
  QTextStream in(&f);
  int line_no = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    ++line_no;
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList parts = line.split('|');
    const QStringList head = parts[0].simplified().split(' ');
    Entry e;
    bool ok_w = false, ok_h = false;
    if (head.size() == 4) {
      e.file = head[0];
      e.kind = head[1];
      e.width = head[2].toInt(&ok_w);
      e.height = head[3].toInt(&ok_h);
    }
    if (!ok_w || !ok_h || e.width <= 0 || e.height <= 0 || e.width > 4096 || e.height > 4096 || e.file.contains('/') ||
        e.file.startsWith('.')) {
      error = path.toStdString() + ":" + std::to_string(line_no) + ": not a picture line";
      return false;
    }
    e.text[0] = parts.size() > 1 ? parts[1].trimmed() : QString();
    e.text[1] = parts.size() > 2 ? parts[2].trimmed() : e.text[0];
    out.push_back(e);
  }
  return true;
}

}  // namespace

bool write_skins(const std::string& out, std::string& error, const std::string& table) {
  // Text needs a GUI application; a program without one gets an offscreen one for the drawing.
  std::unique_ptr<QGuiApplication> app;
  if (!QGuiApplication::instance()) {
    static int argc = 1;
    static char name[] = "ncuskins";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  std::vector<Entry> entries;
  const QString table_path = QString::fromStdString(table.empty() ? std::string(NCU_SKIN_TABLE) : table);
  if (!read_table(table_path, entries, error)) return false;
  const char* sets[2] = {"kor", "eng"};
  for (int lang = 0; lang < 2; ++lang) {
    const QString dir = QString::fromStdString(out) + "/" + sets[lang];
    if (!QDir().mkpath(dir)) {
      error = "cannot make " + dir.toStdString();
      return false;
    }
    for (const Entry& e : entries) {
      QImage img;
      if (e.kind == "window") img = draw_window(e, e.text[lang], true);
      if (e.kind == "mainwindow") img = draw_window(e, e.text[lang], true, true);
      if (e.kind == "panel") img = draw_window(e, e.text[lang], false);
      if (e.kind == "backdrop") img = draw_backdrop(e);
      if (e.kind == "button") img = draw_button(e, e.text[lang], false);
      if (e.kind == "hover") img = draw_button(e, e.text[lang], true);
      if (e.kind == "frame") img = draw_frame(e, e.text[lang].toInt());
      if (e.kind == "bar") img = draw_bar(e, e.text[lang]);
      if (e.kind == "tabbar") img = draw_tabbar(e, e.text[lang]);
      if (e.kind == "plain") img = draw_plain(e);
      if (e.kind.startsWith("menu") && e.kind.mid(4).toInt() > 0)
        img = draw_menu(e, e.text[lang], e.kind.mid(4).toInt());
      if (img.isNull()) {
        error = "unknown kind " + e.kind.toStdString() + " of " + e.file.toStdString();
        return false;
      }
      const bool jpeg = e.file.endsWith(".jpg", Qt::CaseInsensitive);
      if (!img.save(dir + "/" + e.file, jpeg ? "JPG" : "BMP", jpeg ? 95 : -1)) {
        error = "cannot write " + (dir + "/" + e.file).toStdString();
        return false;
      }
    }
  }
  return true;
}

}  // namespace skins
