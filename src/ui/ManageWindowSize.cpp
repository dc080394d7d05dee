/*
 * An event filter on the form keeps its normal rectangle up to date, and a guard flag makes
 * geometry and state changes done here count as no user move. The moved flag records changes since
 * the last stored placement was applied. Bounds are reported through PlacementToSave relative to
 * the form's monitor, and stored bounds are placed on the primary monitor and checked by
 * PlacementToApply against the union of all monitors. Text metrics are taken at construction and
 * after each font change so design and current text sizes can be compared.
 */
#include "ui/ManageWindowSize.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "ui/logic/WindowPlacement.h"

namespace {

// An empty rectangle when there are no screens.
QRect AllMonitors() {
  QRect r;
  for (QScreen* s : QGuiApplication::screens()) r = r.united(s->geometry());
  return r;
}

QPoint PrimaryOrigin() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().topLeft() : QPoint();
}

// The width of an average character of the form's text.
int TextWidthOf(const QFontMetrics& fm) {
  static const QString kSample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // A rounded average over 52 letters: an advance of 390 gives (390 + 26) / 52 = 8, where 7.5
  // would otherwise be truncated.
  return (fm.horizontalAdvance(kSample) + kSample.size() / 2) / kSample.size();
}

}  // namespace

TManageWindowSize::TManageWindowSize(QWidget* form) : fForm(form) {
  setObjectName(QStringLiteral("ManageWindowSize"));
  fScreenSize = AllMonitors();
  // The starting normal rectangle is the form's geometry at construction.
  fNormalSize = form->geometry();
  MeasureText();
  form->installEventFilter(this);
}

TManageWindowSize::~TManageWindowSize() = default;

void TManageWindowSize::SetDesignTextSize(int height, int width) {
  fDgnTextHeight = height;
  fDgnTextWidth = width;
}

void TManageWindowSize::MeasureText() {
  const QFontMetrics fm(fForm->font());
  fNewTextHeight = fm.height();
  fNewTextWidth = TextWidthOf(fm);
}

QPoint TManageWindowSize::MonitorOffset() const {
  QScreen* s = fForm->screen();
  return s ? s->geometry().topLeft() : QPoint();
}

bool TManageWindowSize::IsNormalState() const {
  return !(fForm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

QString TManageWindowSize::WindowName() const { return fForm->objectName(); }

void TManageWindowSize::GetNormalBounds(int& left, int& top, int& right, int& bottom) const {
  // Derived from the tracked normal rectangle, the current geometry, the normal-state test, the
  // moved flag and the monitor origin, then turned into exclusive edges: x 100 with width 400
  // gives right 500.
  const QRect r = PlacementToSave(fNormalSize, fForm->geometry(), IsNormalState(), fMoved, MonitorOffset());
  left = r.x();
  top = r.y();
  right = r.x() + r.width();
  bottom = r.y() + r.height();
}

void TManageWindowSize::SetNormalBounds(int left, int top, int right, int bottom) {
  // Stored rectangles are relative to a monitor's origin; they come back on the primary one.
  const QRect stored = QRect(left, top, right - left, bottom - top).translated(PrimaryOrigin());
  fScreenSize = AllMonitors();
  const auto r = PlacementToApply(stored, fScreenSize);
  // With no usable rectangle the form keeps its placement and nothing counts as loaded.
  if (!r) return;
  fApplying = true;
  // Leaves minimised, maximised and full screen first so the geometry applies to the normal
  // rectangle.
  fForm->setWindowState(fForm->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  fForm->setGeometry(*r);
  fApplying = false;
  fNormalSize = *r;
  fSizeLoaded = true;
  // The applied rectangle becomes the normal one, and the form counts as unmoved.
  fMoved = false;
}

int TManageWindowSize::WindowState() const {
  const Qt::WindowStates s = fForm->windowState();
  // Checked first because window states can combine.
  if (s & Qt::WindowFullScreen) return 3;
  if (s & Qt::WindowMinimized) return wsMinimized;
  if (s & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TManageWindowSize::SetWindowState(int state) {
  fLoadState = state;
  // The requested state is always recorded, but only one that StateToApply turns into maximised
  // changes the form.
  if (StateToApply(state) == wsMaximized) {
    fApplying = true;
    fForm->setWindowState((fForm->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    fApplying = false;
  }
}

// Only with storing allowed and the form either shown once or given a loaded placement.
bool TManageWindowSize::StoreState() const {
  // A form that was never shown and got no placement has nothing worth keeping.
  return fStorePlacement && (fShown || fSizeLoaded);
}

int TManageWindowSize::ScreenWidth() const {
  QScreen* s = QGuiApplication::primaryScreen();
  // 0 when there is no primary screen.
  return s ? s->geometry().width() : 0;
}

int TManageWindowSize::ScreenHeight() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

bool TManageWindowSize::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fForm) {
    switch (event->type()) {
      case QEvent::Show:
        fShown = true;
        break;
      case QEvent::Move:
      case QEvent::Resize:
        // Later changes of bounds in the normal state update the normal size.
        if (!fApplying && IsNormalState()) {
          const QRect g = fForm->geometry();
          if (g != fNormalSize) {
            fNormalSize = g;
            fMoved = true;
          }
        }
        break;
      case QEvent::FontChange:
        MeasureText();
        break;
      default:
        break;
    }
  }
  // The form still receives every event.
  return QObject::eventFilter(watched, event);
}
