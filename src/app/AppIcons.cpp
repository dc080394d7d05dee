/*
 * Draws each of the program's icons with QPainter in unit coordinates: every painting function
 * gets the side s of a square and multiplies fractions of it, so one drawing serves every pixel
 * size. PainterOf maps a TAppIcon to its painting function. AppPixmap runs that function on a
 * transparent, antialiased pixmap. AppIcon collects pixmaps of several sizes into a QIcon and adds
 * faded copies as the disabled look. The helpers Page, Lines, Badge and Flag are combined by the
 * icon painters, and later shapes paint over earlier ones, so the order of calls sets what covers
 * what.
 */
#include "app/AppIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/ButtonIcons.h"

namespace {

// Shared colours of the pictures; outlines and shading use darker() or lighter() variants of them
// instead of further constants.
const QColor kInk(0x2b, 0x3a, 0x4a);
const QColor kPaper(0xfd, 0xfe, 0xff);
const QColor kGreen(0x2e, 0x9e, 0x4f);
const QColor kRed(0xd2, 0x3a, 0x32);
const QColor kBlue(0x2f, 0x74, 0xd0);
const QColor kAmber(0xf2, 0xb3, 0x3d);

// The pen width grows with the icon at 5.5% of the side but never drops under one pixel: at s = 16
// the 0.88 becomes 1, at s = 128 it is about 7.04. Round caps and joins keep the corners soft at
// large sizes.
QPen Outline(double s, const QColor& c = kInk) {
  return QPen(c, std::max(1.0, 0.055 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with a folded corner in the rectangle x, y, w, h (unit fractions).
void Page(QPainter& p, double s, double x, double y, double w, double h, const QColor& fill = kPaper) {
  // f is the fold's size, 28% of the page width; the outline cuts f off the top-right corner on
  // both axes, and the fold triangle is drawn over that cut afterwards with the same pen still
  // set.
  const double f = 0.28 * w;
  QPainterPath path;
  path.moveTo(x * s, y * s);
  path.lineTo((x + w - f) * s, y * s);
  path.lineTo((x + w) * s, (y + f) * s);
  path.lineTo((x + w) * s, (y + h) * s);
  path.lineTo(x * s, (y + h) * s);
  path.closeSubpath();
  p.setPen(Outline(s));
  p.setBrush(fill);
  p.drawPath(path);
  QPainterPath fold;
  fold.moveTo((x + w - f) * s, y * s);
  fold.lineTo((x + w - f) * s, (y + f) * s);
  fold.lineTo((x + w) * s, (y + f) * s);
  // Only the brush changes here; the fold reuses the outline pen set above, so its edges match the
  // page's.
  p.setBrush(QColor(0xd8, 0xe0, 0xe8));
  p.drawPath(fold);
}

// Draws n lines spaced 0.12 of the side apart, starting at y: for n = 3 at y = 0.36 they sit at
// 0.36, 0.48 and 0.60. Only the pen is set, so the caller's brush stays in place.
void Lines(QPainter& p, double s, double x, double y, double w, int n) {
  p.setPen(QPen(QColor(0x9a, 0xa8, 0xb6), std::max(1.0, 0.045 * s), Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < n; ++i)
    p.drawLine(QPointF(x * s, (y + i * 0.12) * s), QPointF((x + w) * s, (y + i * 0.12) * s));
}

// A badge in the lower right corner: a disc with a plus or a cross.
void Badge(QPainter& p, double s, const QColor& c, bool plus) {
  // A disc of radius 0.24 around 0.74 spans 0.50 to 0.98 of the side, so the badge stays inside
  // the square while covering the lower right quarter.
  const QPointF centre(0.74 * s, 0.74 * s);
  p.setPen(QPen(Qt::white, std::max(1.0, 0.05 * s)));
  p.setBrush(c);
  p.drawEllipse(centre, 0.24 * s, 0.24 * s);
  // The sign's pen has a floor of 1.5 pixels instead of 1, so the plus or cross stays readable on
  // the smallest sizes.
  p.setPen(QPen(Qt::white, std::max(1.5, 0.085 * s), Qt::SolidLine, Qt::RoundCap));
  const double a = 0.11 * s;
  if (plus) {
    p.drawLine(centre + QPointF(-a, 0), centre + QPointF(a, 0));
    p.drawLine(centre + QPointF(0, -a), centre + QPointF(0, a));
  } else {
    // The diagonals use 0.8·a, so each is 1.6·√2·a ≈ 2.26·a long, close to the plus's 2·a arms.
    p.drawLine(centre + QPointF(-a * 0.8, -a * 0.8), centre + QPointF(a * 0.8, a * 0.8));
    p.drawLine(centre + QPointF(a * 0.8, -a * 0.8), centre + QPointF(-a * 0.8, a * 0.8));
  }
}

// A slalom gate flag: pole and a panel of the given colour.
void Flag(QPainter& p, double s, double x, double y, double h, const QColor& c) {
  // The pole runs from y to y + h, but the panel has a fixed size: it is always 0.36 wide and
  // hangs from just below the pole's top, whatever h is.
  p.setPen(QPen(kInk, std::max(1.0, 0.06 * s), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(x * s, y * s), QPointF(x * s, (y + h) * s));
  QPainterPath panel;
  panel.moveTo(x * s, (y + 0.02) * s);
  panel.lineTo((x + 0.36) * s, (y + 0.06) * s);
  panel.lineTo((x + 0.36) * s, (y + 0.34) * s);
  panel.lineTo(x * s, (y + 0.30) * s);
  panel.closeSubpath();
  p.setPen(Outline(s, c.darker(140)));
  p.setBrush(c);
  p.drawPath(panel);
}

void PaintProgram(QPainter& p, double s) {
  // The gradient runs top to bottom over the full side; the rounded square inside it starts at
  // 0.03 and is 0.94 wide, leaving a small transparent margin.
  QLinearGradient sky(0, 0, 0, s);
  sky.setColorAt(0, QColor(0x3d, 0x8f, 0xe0));
  sky.setColorAt(1, QColor(0x1b, 0x4f, 0x9c));
  // No pen here: the background, mountain and shade are filled shapes without outlines.
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRoundedRect(QRectF(0.03 * s, 0.03 * s, 0.94 * s, 0.94 * s), 0.2 * s, 0.2 * s);
  QPainterPath mountain;
  mountain.moveTo(0.08 * s, 0.86 * s);
  mountain.lineTo(0.42 * s, 0.30 * s);
  mountain.lineTo(0.58 * s, 0.52 * s);
  mountain.lineTo(0.70 * s, 0.40 * s);
  mountain.lineTo(0.93 * s, 0.86 * s);
  mountain.closeSubpath();
  p.setBrush(QColor(0xf4, 0xf8, 0xfc));
  p.drawPath(mountain);
  QPainterPath shade;
  shade.moveTo(0.42 * s, 0.30 * s);
  shade.lineTo(0.58 * s, 0.52 * s);
  shade.lineTo(0.50 * s, 0.86 * s);
  shade.lineTo(0.36 * s, 0.86 * s);
  shade.closeSubpath();
  p.setBrush(QColor(0xc9, 0xd8, 0xe8));
  p.drawPath(shade);
  // Two gates on the slope.
  auto gate = [&](double x, double y, const QColor& c) {
    // Each gate is a pole 0.2 long with a 0.12 by 0.09 panel at its top, on the right of the pole;
    // the pen is cleared before the panel so that it has no outline.
    p.setPen(QPen(QColor(0x22, 0x2a, 0x33), std::max(1.0, 0.035 * s)));
    p.drawLine(QPointF(x * s, y * s), QPointF(x * s, (y + 0.2) * s));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(x * s, y * s, 0.12 * s, 0.09 * s));
  };
  gate(0.24, 0.58, kRed);
  gate(0.62, 0.62, kBlue);
  // The stopwatch tick of timing.
  p.setPen(QPen(QColor(0xff, 0xd4, 0x4d), std::max(1.0, 0.05 * s), Qt::SolidLine, Qt::RoundCap));
  // Qt measures arc angles in sixteenths of a degree: the arc starts at the top (90°) and runs
  // 270° clockwise, leaving the upper right quarter open.
  p.drawArc(QRectF(0.64 * s, 0.10 * s, 0.24 * s, 0.24 * s), 90 * 16, -270 * 16);
  // The hand starts at the arc rectangle's centre, (0.64 + 0.12, 0.10 + 0.12) = (0.76, 0.22), and
  // points straight up.
  p.drawLine(QPointF(0.76 * s, 0.22 * s), QPointF(0.76 * s, 0.15 * s));
}

void PaintNew(QPainter& p, double s) {
  Page(p, s, 0.16, 0.06, 0.58, 0.80);
  Lines(p, s, 0.26, 0.36, 0.32, 3);
  Badge(p, s, kGreen, true);
}

void PaintOpen(QPainter& p, double s) {
  p.setPen(Outline(s, kAmber.darker(160)));
  p.setBrush(kAmber.darker(115));
  QPainterPath back;
  back.moveTo(0.06 * s, 0.22 * s);
  back.lineTo(0.36 * s, 0.22 * s);
  back.lineTo(0.44 * s, 0.30 * s);
  back.lineTo(0.86 * s, 0.30 * s);
  back.lineTo(0.86 * s, 0.82 * s);
  back.lineTo(0.06 * s, 0.82 * s);
  back.closeSubpath();
  p.drawPath(back);
  // The page is drawn between the back and the front of the folder, so the front covers the page's
  // lower part and the page seems to stand inside.
  Page(p, s, 0.20, 0.14, 0.52, 0.50);
  QPainterPath front;
  front.moveTo(0.16 * s, 0.44 * s);
  front.lineTo(0.96 * s, 0.44 * s);
  front.lineTo(0.84 * s, 0.82 * s);
  front.lineTo(0.06 * s, 0.82 * s);
  front.closeSubpath();
  p.setPen(Outline(s, kAmber.darker(160)));
  p.setBrush(kAmber);
  p.drawPath(front);
}

void PaintSave(QPainter& p, double s) {
  p.setPen(Outline(s, kBlue.darker(170)));
  p.setBrush(kBlue);
  QPainterPath disk;
  disk.moveTo(0.10 * s, 0.10 * s);
  disk.lineTo(0.74 * s, 0.10 * s);
  disk.lineTo(0.90 * s, 0.26 * s);
  disk.lineTo(0.90 * s, 0.90 * s);
  disk.lineTo(0.10 * s, 0.90 * s);
  disk.closeSubpath();
  p.drawPath(disk);
  p.setBrush(kPaper);
  p.drawRect(QRectF(0.24 * s, 0.52 * s, 0.52 * s, 0.38 * s));
  p.setBrush(QColor(0xd8, 0xe3, 0xf2));
  p.drawRect(QRectF(0.28 * s, 0.10 * s, 0.40 * s, 0.24 * s));
  // The slot of the shutter is drawn without a pen, so it reads as a hole rather than a framed
  // box.
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue.darker(150));
  p.drawRect(QRectF(0.54 * s, 0.14 * s, 0.09 * s, 0.16 * s));
  Lines(p, s, 0.32, 0.64, 0.36, 2);
}

void PaintSaveAs(QPainter& p, double s) {
  p.save();
  // Scaling is about the origin, so the disk shrinks toward the top-left corner: its far edge
  // moves from 0.90 to about 0.74 of the side, which frees the lower right for the pencil.
  // save/restore keeps the pencil at full scale.
  p.scale(0.82, 0.82);
  PaintSave(p, s);
  p.restore();
  // A pencil across the corner.
  p.setPen(Outline(s, QColor(0x6b, 0x4a, 0x12)));
  p.setBrush(kAmber);
  QPainterPath pencil;
  pencil.moveTo(0.92 * s, 0.48 * s);
  pencil.lineTo(0.98 * s, 0.54 * s);
  pencil.lineTo(0.62 * s, 0.90 * s);
  pencil.lineTo(0.52 * s, 0.96 * s);
  pencil.lineTo(0.56 * s, 0.84 * s);
  pencil.closeSubpath();
  p.drawPath(pencil);
}

// A results page with an arrow leaving it: results sent to the federation.
void PaintExportResults(QPainter& p, double s) {
  // The page sits left of centre so that the arrow can reach past its right edge to 0.92.
  Page(p, s, 0.08, 0.06, 0.58, 0.80);
  Lines(p, s, 0.18, 0.30, 0.36, 4);
  p.setPen(QPen(kGreen.darker(130), std::max(1.5, 0.09 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(0.50 * s, 0.72 * s), QPointF(0.92 * s, 0.72 * s));
  p.drawLine(QPointF(0.78 * s, 0.58 * s), QPointF(0.92 * s, 0.72 * s));
  p.drawLine(QPointF(0.78 * s, 0.86 * s), QPointF(0.92 * s, 0.72 * s));
}

void PaintExit(QPainter& p, double s) {
  p.setPen(Outline(s));
  // The frame is drawn first, and the door's slanted outline is painted over its left part as the
  // opened leaf.
  p.setBrush(QColor(0xb9, 0x7a, 0x4a));
  p.drawRect(QRectF(0.14 * s, 0.08 * s, 0.46 * s, 0.84 * s));
  p.setBrush(QColor(0x8c, 0x55, 0x2e));
  QPainterPath door;
  door.moveTo(0.14 * s, 0.08 * s);
  door.lineTo(0.42 * s, 0.18 * s);
  door.lineTo(0.42 * s, 0.98 * s);
  door.lineTo(0.14 * s, 0.92 * s);
  door.closeSubpath();
  p.drawPath(door);
  p.setPen(QPen(kRed, std::max(1.5, 0.1 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(0.54 * s, 0.52 * s), QPointF(0.92 * s, 0.52 * s));
  p.drawLine(QPointF(0.78 * s, 0.38 * s), QPointF(0.92 * s, 0.52 * s));
  p.drawLine(QPointF(0.78 * s, 0.66 * s), QPointF(0.92 * s, 0.52 * s));
}

void PaintRaceAdd(QPainter& p, double s) {
  Flag(p, s, 0.20, 0.08, 0.80, kRed);
  Badge(p, s, kGreen, true);
}

void PaintRaceDelete(QPainter& p, double s) {
  Flag(p, s, 0.20, 0.08, 0.80, kBlue);
  Badge(p, s, kRed, false);
}

void PaintRaceCopy(QPainter& p, double s) {
  // The back page gets a tinted fill and the front page the default fill; the front one is drawn
  // second, so it overlaps the first.
  Page(p, s, 0.08, 0.06, 0.54, 0.66, QColor(0xe4, 0xee, 0xfa));
  Page(p, s, 0.36, 0.28, 0.54, 0.66);
  Flag(p, s, 0.50, 0.42, 0.44, kRed);
}

// A racer's start bib: a white panel with two ties and a number band, struck out.
void PaintRacerDelete(QPainter& p, double s) {
  p.setPen(Outline(s));
  p.setBrush(kPaper);
  p.drawRoundedRect(QRectF(0.10 * s, 0.12 * s, 0.60 * s, 0.66 * s), 0.08 * s, 0.08 * s);
  p.setBrush(kAmber);
  p.drawRect(QRectF(0.18 * s, 0.32 * s, 0.44 * s, 0.26 * s));
  p.setBrush(kInk);
  p.drawEllipse(QPointF(0.20 * s, 0.20 * s), 0.03 * s, 0.03 * s);
  p.drawEllipse(QPointF(0.60 * s, 0.20 * s), 0.03 * s, 0.03 * s);
  Badge(p, s, kRed, false);
}

void PaintDisc(QPainter& p, double s, const QColor& c) {
  // The gradient spans the full side from a lighter to a darker shade of c, and the disc is drawn
  // without a pen.
  QLinearGradient g(0, 0, 0, s);
  g.setColorAt(0, c.lighter(125));
  g.setColorAt(1, c.darker(115));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(QRectF(0.06 * s, 0.06 * s, 0.88 * s, 0.88 * s));
}

void PaintAbout(QPainter& p, double s) {
  PaintDisc(p, s, kBlue);
  p.setBrush(Qt::white);
  // A white dot and a rounded bar over the disc, both filled without an outline because PaintDisc
  // left the pen cleared.
  p.drawEllipse(QPointF(0.5 * s, 0.29 * s), 0.075 * s, 0.075 * s);
  p.drawRoundedRect(QRectF(0.43 * s, 0.42 * s, 0.14 * s, 0.36 * s), 0.04 * s, 0.04 * s);
}

// A stopwatch: the dial, its crown and a hand.
void PaintTimeRun(QPainter& p, double s) {
  p.setPen(Outline(s));
  p.setBrush(kInk);
  // The crown is drawn before the dial, so the dial's outline covers the crown's lower edge.
  p.drawRoundedRect(QRectF(0.42 * s, 0.04 * s, 0.16 * s, 0.12 * s), 0.03 * s, 0.03 * s);
  p.setBrush(kPaper);
  p.drawEllipse(QPointF(0.5 * s, 0.56 * s), 0.38 * s, 0.38 * s);
  p.setPen(QPen(kRed, std::max(1.5, 0.08 * s), Qt::SolidLine, Qt::RoundCap));
  // The hand and the hub share the dial's centre (0.5, 0.56); the hub is drawn last so it covers
  // the hand's root.
  p.drawLine(QPointF(0.5 * s, 0.56 * s), QPointF(0.68 * s, 0.36 * s));
  p.setPen(Outline(s));
  p.setBrush(kInk);
  p.drawEllipse(QPointF(0.5 * s, 0.56 * s), 0.05 * s, 0.05 * s);
}

void PaintHelp(QPainter& p, double s) {
  PaintDisc(p, s, kGreen);
  PaintQuestionMark(p, s, 0.76);
}

using TPaint = void (*)(QPainter&, double);

TPaint PainterOf(TAppIcon which) {
  // Each enumerator has its own case; a value outside the enumeration, such as one cast from an
  // int, falls through to the program icon.
  switch (which) {
    case TAppIcon::Program:
      return PaintProgram;
    case TAppIcon::New:
      return PaintNew;
    case TAppIcon::Open:
      return PaintOpen;
    case TAppIcon::Save:
      return PaintSave;
    case TAppIcon::SaveAs:
      return PaintSaveAs;
    case TAppIcon::ExportResults:
      return PaintExportResults;
    case TAppIcon::Exit:
      return PaintExit;
    case TAppIcon::RaceAdd:
      return PaintRaceAdd;
    case TAppIcon::RaceCopy:
      return PaintRaceCopy;
    case TAppIcon::RaceDelete:
      return PaintRaceDelete;
    case TAppIcon::RacerDelete:
      return PaintRacerDelete;
    case TAppIcon::TimeRun:
      return PaintTimeRun;
    case TAppIcon::About:
      return PaintAbout;
    case TAppIcon::Help:
      return PaintHelp;
  }
  return PaintProgram;
}

}  // namespace

QPixmap AppPixmap(TAppIcon which, int size) {
  // A new QPixmap has undefined content, so it is filled with transparency before painting;
  // without that the corners around the shapes would show garbage.
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The size is passed as a double, so every fraction in the painters is computed without integer
  // rounding.
  PainterOf(which)(p, size);
  // The painter is ended before the pixmap is returned, so all painting is finished on it.
  p.end();
  return pm;
}

QIcon AppIcon(TAppIcon which) {
  QIcon icon;
  // QIcon chooses the nearest of these sizes for each use, so tool bars, menus and window icons
  // each get a picture drawn at their own size rather than a scaled one.
  for (int size : {16, 20, 24, 32, 48, 64, 128}) icon.addPixmap(AppPixmap(which, size));
  // The disabled look: the same picture, faded.
  for (int size : {16, 24, 32, 48}) {
    QPixmap faded(size, size);
    faded.fill(Qt::transparent);
    QPainter p(&faded);
    // The faded copies paint the normal picture at 35% opacity onto transparency; the disabled
    // mode gets only four sizes, and QIcon scales from those for the others.
    p.setOpacity(0.35);
    p.drawPixmap(0, 0, AppPixmap(which, size));
    p.end();
    icon.addPixmap(faded, QIcon::Disabled);
  }
  return icon;
}
