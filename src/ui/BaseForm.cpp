/*
 * Gives any QWidget form the set-up that the program's windows share. When the form is first
 * shown, an event filter calls FormCreate. FormCreate measures the text, scales the form's size
 * and constraints from the design text size, wraps edit-like controls in TEditControl and loads
 * the stored placement. The destructor calls FormDestroy, which stores the placement. ScaleV and
 * ScaleH pass designed lengths to ScaleToCurrent only while IsScaled holds. The bfsFormCreate bit
 * and fDestroyed make each of the two steps run at most once.
 */
#include "ui/BaseForm.h"

#include "app/settings/WindowPosition.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

#include "common/Exception.h"
#include "common/Prompt.h"
#include "ui/ButtonIcons.h"
#include "ui/EditControl.h"
#include "ui/logic/WindowPlacement.h"

// Runs FormCreate when the form is first shown.
class TBaseForm::TWatcher : public QObject {
 public:
  explicit TWatcher(TBaseForm& owner) : fOwner(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only a Show of the form itself counts. Once FormCreate has run, IsCreated turns later shows
    // into no-ops, and the event is always passed on rather than swallowed.
    if (event->type() == QEvent::Show && watched == fOwner.fForm && !fOwner.IsCreated()) fOwner.FormCreate();
    return QObject::eventFilter(watched, event);
  }

 private:
  TBaseForm& fOwner;
};

namespace {

// The names "windows" and "cocoa" are Qt platform names. Elsewhere the desktop variable is
// upper-cased before the match, so "ubuntu:GNOME" gives wmGnome, and an unset variable gives
// wmOther.
TWindowManager DetectWindowManager() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("windows")) return wmMSWindows;
  if (platform == QLatin1String("cocoa")) return wmOSX;
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
  if (desktop.contains(QLatin1String("GNOME"))) return wmGnome;
  if (desktop.contains(QLatin1String("KDE"))) return wmKDE;
  return wmOther;
}

}  // namespace

TBaseForm::TBaseForm(QWidget* form)
    : fForm(form),
      fWindowManager(DetectWindowManager()),
      fManageWindowSize(std::make_unique<TManageWindowSize>(form)),
      fWatcher(std::make_unique<TWatcher>(*this)) {
  // The size manager gets the defaults (kDesignTextHeight and width 0) before any
  // SetDesignTextSize call replaces them.
  fManageWindowSize->SetDesignTextSize(fReadHeight, fReadWidth);
  form->installEventFilter(fWatcher.get());
}

TBaseForm::~TBaseForm() {
  // The form's own QWidget part is still alive here (TBaseForm is listed after it).
  FormDestroy();
  // The watcher and the size manager are deleted with this part after the body runs, while the
  // widget still lives; taking them off its filter list first stops events reaching them.
  fForm->removeEventFilter(fWatcher.get());
  fForm->removeEventFilter(fManageWindowSize.get());
}

void TBaseForm::SetDesignFH(int height) { SetDesignTextSize(height, 0); }

void TBaseForm::SetDesignTextSize(int height, int width) {
  fReadHeight = height;
  fReadWidth = width;
  fManageWindowSize->SetDesignTextSize(height, width);
}

bool TBaseForm::IsScaled() const {
  const auto& m = *fManageWindowSize;
  // Not scaled when the scaling bit is off or the design height is 0 or less. Otherwise it is
  // scaled when the measured height differs, or, with a design width, when the measured width
  // differs. For example, design 16 and measured 20 gives true.
  if (!(fBaseFormState & bfsScaleForm) || fReadHeight <= 0) return false;
  return m.NewTextHeight() != fReadHeight || (fReadWidth > 0 && m.NewTextWidth() != fReadWidth);
}

int TBaseForm::ScaleV(int a) const {
  if (!IsScaled()) return a;
  // With design 16 and measured 20, ScaleV(100) becomes ScaleToCurrent(100, 16, 20).
  return ScaleToCurrent(a, fReadHeight, fManageWindowSize->NewTextHeight());
}

int TBaseForm::ScaleH(int a) const {
  if (!IsScaled()) return a;
  // Without a design width the text is taken to have kept its proportions.
  if (fReadWidth <= 0) return ScaleToCurrent(a, fReadHeight, fManageWindowSize->NewTextHeight());
  return ScaleToCurrent(a, fReadWidth, fManageWindowSize->NewTextWidth());
}

void TBaseForm::OnScale(int, int, int, int) {}

void TBaseForm::FormCreate() {
  if (fBaseFormState & bfsFormCreate) return;
  fBaseFormState |= bfsFormCreate;
  // The text must be measured before IsScaled is asked, because IsScaled compares the measured
  // size with the design size.
  fManageWindowSize->MeasureText();

  if (IsScaled()) {
    const int mv = fManageWindowSize->NewTextHeight();
    const int dv = fReadHeight;
    // Without a design width the horizontal pair falls back to the vertical one, the same choice
    // ScaleH makes.
    const int mh = fReadWidth > 0 ? fManageWindowSize->NewTextWidth() : mv;
    const int dh = fReadWidth > 0 ? fReadWidth : dv;
    // The form's current size is taken as its designed size and scaled on both axes.
    fForm->resize(ScaleH(fForm->width()), ScaleV(fForm->height()));
    OnScale(mv, dv, mh, dh);
  }
  auto& c = fConstraints;
  // A 0 limit means no limit. Setting either minimum sets both, and the unset one is passed as
  // ScaleH or ScaleV of 0.
  if (c.MinWidth > 0 || c.MinHeight > 0) fForm->setMinimumSize(ScaleH(c.MinWidth), ScaleV(c.MinHeight));
  if (c.MaxWidth > 0) fForm->setMaximumWidth(ScaleH(c.MaxWidth));
  if (c.MaxHeight > 0) fForm->setMaximumHeight(ScaleV(c.MaxHeight));

  RegisterEditControls();

  // The state is msHoldPosition while the placement loads, then msMoved when a stored size was
  // loaded, otherwise msSetPosition.
  fManagedState = msHoldPosition;
  // The object name is the key in the store, so an unnamed form is neither loaded here nor stored
  // by FormDestroy.
  if (HasPersistenceServer() && !fForm->objectName().isEmpty()) {
    try {
      PersistenceServer().LoadWindowPosition(*fManageWindowSize);
    } catch (const EGatelogError&) {
      // A corrupt stored value: the form keeps its design position and the next store
      // replaces the value.
    }
  }
  fManagedState = fManageWindowSize->SizeLoaded() ? msMoved : msSetPosition;
}

void TBaseForm::FormDestroy() {
  if (fDestroyed) return;
  fDestroyed = true;
  if (!(fBaseFormState & bfsFormCreate)) return;  // never set up: nothing was placed
  if (!HasPersistenceServer() || fForm->objectName().isEmpty()) return;
  try {
    PersistenceServer().SaveWindowPosition(*fManageWindowSize);
  } catch (const std::exception& e) {
    // Never let a failure escape a destructor.
    Prompt().Show(TMsgType::Error, QString::fromUtf8(e.what()));
  }
}

void TBaseForm::SetBtnIcons(const QList<QAbstractButton*>& btns, const QStringList& iconNames) {
  // Pairs are made by position up to the shorter list; a null button skips its name.
  for (int i = 0; i < btns.size() && i < iconNames.size(); ++i)
    if (btns[i]) btns[i]->setIcon(ButtonIcon(iconNames[i]));
}

void TBaseForm::RegisterEditControls() {
  // findChildren searches the whole tree. A control that already has a direct TEditControl child
  // is skipped, so later calls wrap only the controls added since.
  for (QWidget* w : fForm->findChildren<QWidget*>()) {
    if (!TEditControl::IsEditLike(w)) continue;
    // The edit inside a spin box or combo box belongs to its owner's wrapper.
    if (w->parentWidget() && TEditControl::IsEditLike(w->parentWidget())) continue;
    if (w->findChild<TEditControl*>(QString(), Qt::FindDirectChildrenOnly)) continue;
    new TEditControl(w);
  }
}
