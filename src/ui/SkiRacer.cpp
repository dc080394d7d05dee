/*
 * A racer panel with a skier drawing or picture on the left, a bib patch on its chest and name and
 * time lines to the right. Layout derives every rectangle from the widget's size and runs after
 * each resize and bib size change; painting only reads those rectangles. Dragging begins armed on
 * a left press or BeginDrag and starts once the cursor passes the threshold or at once, grabbing
 * mouse and keyboard; release drops, Escape cancels, and a release before starting counts as a
 * click. The drag image is the panel painted into a transparent pixmap.
 */
#include "ui/SkiRacer.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The skier is drawn in a box of 40 x 60 units.
constexpr double kSkierW = 40.0;
constexpr double kSkierH = 60.0;
// The bib patch in skier units, scaled with the skier.
const QRectF kBibUnits(8.5, 19.0, 13.5, 12.0);

}  // namespace

// Family and pitch change only when set; the size is at least 1 point.
QFont TTextRectangle::Font(const QFont& base, int pointSize) const {
  QFont f = base;
  if (!trFontName.isEmpty()) f.setFamily(trFontName);
  if (trFontPitch) f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(trFontPitch);
  f.setWeight(trFontStyle);
  f.setPointSize(std::max(1, pointSize));
  return f;
}

TSkiRacer::TSkiRacer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SkiRacer"));
  setAttribute(Qt::WA_Hover);
  // Without mouse tracking, move events arrive only while a button is held.
  setMouseTracking(false);
  setFocusPolicy(Qt::NoFocus);
  // Font heights are point sizes.
  fBib.trFontHeight = 8;
  fBib.trFontStyle = QFont::Bold;
  fRacerName.trFontHeight = 9;
  fRacerName.trFontStyle = QFont::DemiBold;
  fElapsedTime.trFontHeight = 10;
  fElapsedTime.trFontPitch = true;
  // Sized to the hint before Layout so the rectangles fit the panel.
  resize(sizeHint());
  Layout();
}

TSkiRacer* TSkiRacer::CreatePos(QWidget* parent, int x, int y) {
  auto* racer = new TSkiRacer(parent);
  racer->move(x, y);
  return racer;
}

QSize TSkiRacer::sizeHint() const {
  const QFontMetrics fm(font());
  // At least 170 wide or the sample plus 50, and at least 60 high or four text lines.
  return QSize(std::max(170, fm.horizontalAdvance(QStringLiteral("Mmmmmmmmmmmmmmmm")) + 50),
               std::max(60, 4 * fm.height()));
}

void TSkiRacer::SetBib(const QString& bib) {
  fBib.trText = bib;
  update();
}

void TSkiRacer::SetRacerName(const QString& name) {
  fRacerName.trText = name;
  update();
}

void TSkiRacer::SetRacerTime(const QString& time) {
  fElapsedTime.trText = time;
  update();
}

void TSkiRacer::SetLargeBib(bool large) {
  // An unchanged value skips layout and repaint.
  if (fLargeBib == large) return;
  fLargeBib = large;
  Layout();
  update();
}

void TSkiRacer::SetPicture(const QPixmap& picture) {
  fSkiRacerImg = picture;
  update();
}

void TSkiRacer::Layout() {
  const double h = height();
  // The scale comes from the height alone: height 90 gives 1.5, a 60-wide skier and a bib at x
  // 14.75, y 28.5, sized 20.25 x 18.
  const double scale = h / kSkierH;
  fSkierRect = QRectF(2, 0, kSkierW * scale, h);
  const QRectF bib(fSkierRect.x() + kBibUnits.x() * scale, kBibUnits.y() * scale, kBibUnits.width() * scale,
                   kBibUnits.height() * scale);
  if (fLargeBib) {
    // Bigger and centred on the chest; it may stand out of the skier.
    const QPointF c = bib.center();
    // At scale 1 the 13.5 x 12 patch becomes 25.65 x 20.4; its left edge stays at least 1.
    const double w = bib.width() * 1.9, hh = bib.height() * 1.7;
    fBibRect = QRectF(std::max(1.0, c.x() - w / 2), c.y() - hh / 2, w, hh);
  } else {
    fBibRect = bib;
  }
  fBib.trRect = fBibRect.toAlignedRect();
  // The text column starts 6 pixels right of the skier and is at least 10 wide.
  const int x = static_cast<int>(fSkierRect.right()) + 6;
  const int w = std::max(10, width() - x - 4);
  // Name in the upper half, time in the lower half.
  fRacerName.trRect = QRect(x, 3, w, height() / 2 - 3);
  fElapsedTime.trRect = QRect(x, height() / 2, w, height() / 2 - 3);
}

void TSkiRacer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void TSkiRacer::PaintSkier(QPainter& p, const QRectF& rect) {
  // Saved and restored so the unit transform and brushes do not reach the caller.
  p.save();
  p.translate(rect.topLeft());
  // Maps the 40 x 60 units onto the rectangle, stretching when its aspect differs.
  p.scale(rect.width() / kSkierW, rect.height() / kSkierH);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor suit(0x1f, 0x4e, 0x9c), suitDark(0x17, 0x3a, 0x75), helmet(0xd2, 0x2b, 0x2b);
  auto stroke = [&](const QPainterPath& path, const QColor& c, double w) {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  };
  // Skis, tips turned up.
  QPainterPath skis;
  skis.moveTo(1, 50);
  skis.lineTo(36, 56.5);
  skis.quadTo(39.5, 57, 39, 54);
  skis.moveTo(3, 53);
  skis.lineTo(34, 58.5);
  skis.quadTo(37.5, 59, 37, 56);
  stroke(skis, QColor(0x30, 0x30, 0x30), 1.6);
  // Poles behind the body.
  QPainterPath poles;
  poles.moveTo(26, 27);
  poles.lineTo(37, 44);
  stroke(poles, QColor(0x80, 0x80, 0x88), 1.0);
  p.setPen(QPen(QColor(0x80, 0x80, 0x88), 0.8));
  p.drawEllipse(QPointF(36.4, 43.1), 1.6, 0.7);
  // Legs in a tuck, the far one darker.
  QPainterPath farLeg;
  farLeg.moveTo(19, 33);
  farLeg.lineTo(28, 42);
  farLeg.lineTo(23, 51);
  stroke(farLeg, suitDark, 5.0);
  QPainterPath nearLeg;
  nearLeg.moveTo(17, 33);
  nearLeg.lineTo(25.5, 41);
  nearLeg.lineTo(17, 49.5);
  stroke(nearLeg, suit, 5.5);
  // Boots.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x25, 0x25, 0x25));
  p.drawRoundedRect(QRectF(14, 47, 7, 4.5), 1.2, 1.2);
  p.drawRoundedRect(QRectF(20.5, 48.5, 6.5, 4), 1.2, 1.2);
  // Torso, leaning forward.
  QPainterPath torso;
  torso.moveTo(17.5, 32);
  torso.lineTo(15, 19);
  stroke(torso, suit, 10.0);
  // Arm reaching forward.
  QPainterPath arm;
  arm.moveTo(16, 20);
  arm.lineTo(22, 26.5);
  arm.lineTo(26, 27);
  stroke(arm, suitDark, 3.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x25, 0x25, 0x25));
  p.drawEllipse(QPointF(26.3, 27), 1.8, 1.8);
  // Head with helmet and goggles.
  p.setBrush(QColor(0xf1, 0xc2, 0x9c));
  p.drawEllipse(QPointF(14, 11.5), 5.2, 5.2);
  QPainterPath shell;
  shell.moveTo(8.6, 12);
  shell.arcTo(QRectF(8.6, 5.8, 11, 11), 180, -200);
  shell.closeSubpath();
  p.setBrush(helmet);
  p.drawPath(shell);
  p.setBrush(QColor(0xf0, 0xa0, 0x20));
  p.drawRoundedRect(QRectF(15.5, 11, 4.6, 2.6), 1, 1);
  p.restore();
}

void TSkiRacer::PaintPanel(QPainter& p, bool background) const {
  p.setRenderHint(QPainter::Antialiasing);
  // Half-pixel inset keeps the 1-pixel frame sharp.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (background) {
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(palette().color(QPalette::Base));
    p.drawRoundedRect(frame, 5, 5);
  }
  // A picture is stretched into the skier's rectangle.
  if (fSkiRacerImg.isNull()) PaintSkier(p, fSkierRect);
  else p.drawPixmap(fSkierRect.toRect(), fSkiRacerImg);

  // The bib on the chest.
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), fLargeBib ? 1.2 : 0.8));
  p.setBrush(Qt::white);
  p.drawRoundedRect(fBibRect, 1.5, 1.5);
  // A large bib starts at twice the point size.
  QFont bibFont = fBib.Font(font(), fLargeBib ? fBib.trFontHeight * 2 : fBib.trFontHeight);
  // Shrink until the bib text fits its patch.
  for (int pt = bibFont.pointSize(); pt > 4; --pt) {
    bibFont.setPointSize(pt);
    const QFontMetrics fm(bibFont);
    if (fm.horizontalAdvance(fBib.trText) <= fBibRect.width() - 2 && fm.ascent() <= fBibRect.height()) break;
  }
  p.setFont(bibFont);
  p.setPen(Qt::black);
  p.drawText(fBibRect, Qt::AlignCenter, fBib.trText);

  p.setPen(palette().color(QPalette::Text));
  p.setFont(fRacerName.Font(font(), fRacerName.trFontHeight));
  const QFontMetrics nameFm(p.font());
  p.drawText(fRacerName.trRect, Qt::AlignLeft | Qt::AlignVCenter,
             nameFm.elidedText(fRacerName.trText, Qt::ElideRight, fRacerName.trRect.width()));
  p.setFont(fElapsedTime.Font(font(), fElapsedTime.trFontHeight));
  p.drawText(fElapsedTime.trRect, Qt::AlignLeft | Qt::AlignVCenter, fElapsedTime.trText);
}

void TSkiRacer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPanel(p, true);
}

void TSkiRacer::CaptureDragBitmaps(QPixmap& dragBitmap, QBitmap& maskBitmap) const {
  const qreal dpr = devicePixelRatioF();
  // Scaled by the device pixel ratio so the image is sharp on high-density screens.
  QPixmap pm(size() * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    PaintPanel(p, true);
  }
  dragBitmap = pm;
  // The mask follows the transparent pixels, leaving the rounded corners out.
  maskBitmap = pm.mask();
}

void TSkiRacer::BeginDrag(bool immediate, int threshold) {
  // A negative threshold keeps the current one; the hot spot is where the cursor is now.
  if (threshold >= 0) fThreshold = threshold;
  fDownPoint = mapFromGlobal(QCursor::pos());
  if (immediate) StartDrag();
  else fArmed = true;
}

void TSkiRacer::StartDrag() {
  fArmed = false;
  fDragging = true;
  fDragObject = TRacerDragObject();
  CaptureDragBitmaps(fDragObject.DragImage, fDragObject.Mask);
  fDragObject.HotSpot = fDownPoint;
  fDragObject.Racer = this;
  // Grabs so moves and release reach the panel outside its bounds.
  grabMouse();
  grabKeyboard();  // Escape cancels
  emit DragStarted(this);
}

void TSkiRacer::CancelDrag() {
  fArmed = false;
  // The armed flag is cleared even when no drag runs.
  if (!fDragging) return;
  fDragging = false;
  releaseMouse();
  releaseKeyboard();
  emit DragCancelled(this);
}

void TSkiRacer::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A press only arms; the drag or click is decided later.
    fDownPoint = event->position().toPoint();
    fArmed = true;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TSkiRacer::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (fDragging) {
    emit DragMoved(this, event->globalPosition().toPoint());
  } else if (fArmed && (event->buttons() & Qt::LeftButton) &&
             (pos - fDownPoint).manhattanLength() >= fThreshold) {
    StartDrag();
    emit DragMoved(this, event->globalPosition().toPoint());
  }
  QWidget::mouseMoveEvent(event);
}

void TSkiRacer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (fDragging) {
      fDragging = false;
      releaseMouse();
      releaseKeyboard();
      emit DragDropped(this, event->globalPosition().toPoint());
    } else if (fArmed) {
      // A release that never reached the threshold is a click.
      emit Clicked(this);
    }
    fArmed = false;
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TSkiRacer::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only during a drag; other keys go to QWidget.
  if (fDragging && event->key() == Qt::Key_Escape) {
    CancelDrag();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TSkiRacer::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // Enter and leave arrive through the hover attribute.
  emit MouseEntered(this);
}

void TSkiRacer::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  emit MouseLeft(this);
}
