/*
 * Draws the standard button icons with QPainter from a table of names. ButtonIcon finds a name
 * without regard to case and renders its paint function at 16, 24, 32 and 48 pixels into one
 * QIcon. ButtonIconNames lists the names in the table. Each paint function draws in units of the
 * side s, so one drawing serves every size.
 */
#include "ui/ButtonIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "common/Exception.h"
#include "common/Format.h"

namespace {

using TPaint = void (*)(QPainter&, double);

// Coordinates are fractions of s: at s = 16 the tick starts at (2.4, 8.8).
void PaintTick(QPainter& p, double s) {
  QPainterPath path;
  path.moveTo(0.15 * s, 0.55 * s);
  path.lineTo(0.40 * s, 0.80 * s);
  path.lineTo(0.85 * s, 0.22 * s);
  p.setPen(QPen(QColor(0x1e, 0x8c, 0x2e), 0.16 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
}

void PaintCross(QPainter& p, double s) {
  p.setPen(QPen(QColor(0xc8, 0x23, 0x23), 0.16 * s, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(0.22 * s, 0.22 * s), QPointF(0.78 * s, 0.78 * s));
  p.drawLine(QPointF(0.78 * s, 0.22 * s), QPointF(0.22 * s, 0.78 * s));
}

void PaintQuestion(QPainter& p, double s) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x25, 0x5f, 0xb8));
  p.drawEllipse(QRectF(0.06 * s, 0.06 * s, 0.88 * s, 0.88 * s));
  // A dot at 0.75 s sits below the curve, which ends at 0.60 s.
  PaintQuestionMark(p, s, 0.75);
}

void PaintHardDrive(QPainter& p, double s) {
  p.setPen(QPen(QColor(0x40, 0x40, 0x48), 0.05 * s));
  p.setBrush(QColor(0xb4, 0xb8, 0xc0));
  p.drawRoundedRect(QRectF(0.08 * s, 0.30 * s, 0.84 * s, 0.42 * s), 0.08 * s, 0.08 * s);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2c, 0xb0, 0x3c));
  p.drawEllipse(QPointF(0.76 * s, 0.58 * s), 0.05 * s, 0.05 * s);
  p.setBrush(QColor(0x60, 0x64, 0x6c));
  p.drawRect(QRectF(0.18 * s, 0.54 * s, 0.40 * s, 0.06 * s));
}

struct TIconEntry {
  const char* name;
  TPaint paint;
};

// An entry added here becomes known to both ButtonIcon and ButtonIconNames.
constexpr TIconEntry kIcons[] = {
    {"TICK", PaintTick},
    {"CROSS", PaintCross},
    {"QUESTION", PaintQuestion},
    {"HARD_DRIVE", PaintHardDrive},
};

}  // namespace

QIcon ButtonIcon(const QString& name) {
  for (const auto& e : kIcons) {
    // The match ignores case, so "tick" finds TICK.
    if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) != 0) continue;
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
      QPixmap pm(size, size);
      // A new QPixmap's content is undefined, so it is cleared to transparent before drawing.
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      e.paint(p, size);
      // The painter is ended before the pixmap is added to the icon.
      p.end();
      icon.addPixmap(pm);
    }
    return icon;
  }
  // An unknown name throws instead of giving an empty icon.
  throw EGatelogError(TMsg::UiUnknownButtonIcon, {name});
}

QStringList ButtonIconNames() {
  QStringList out;
  for (const auto& e : kIcons) out << QString::fromLatin1(e.name);
  return out;
}

// The stem of the mark ends at 0.60 s, so callers pass a dotY below that.
void PaintQuestionMark(QPainter& p, double s, double dotY) {
  QPainterPath q;
  q.moveTo(0.36 * s, 0.38 * s);
  q.cubicTo(0.36 * s, 0.20 * s, 0.64 * s, 0.20 * s, 0.64 * s, 0.36 * s);
  q.cubicTo(0.64 * s, 0.48 * s, 0.50 * s, 0.48 * s, 0.50 * s, 0.60 * s);
  p.setPen(QPen(Qt::white, 0.11 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(q);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(0.50 * s, dotY * s), 0.065 * s, 0.065 * s);
}
