#pragma once
// The base of every window of the program. A form is a QWidget of any kind (main window,
// dialog, plain window) that also derives from TBaseForm, listed after the Qt base:
//
//   class TRaceCourseForm : public QMainWindow, public TBaseForm { ... };
//   TRaceCourseForm::TRaceCourseForm(QWidget* parent) : QMainWindow(parent), TBaseForm(this) {...}
//
// It gives the form: its placement restored from the settings store when it is first shown
// (or at an explicit FormCreate) and stored when it is destroyed, scaling of designed pixel
// sizes to the user's text size (OnScale), the standard button icons, and the uniform look
// of read-only and disabled edits. The form's object name is its key in the store.

#include <QAbstractButton>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "ui/ManageWindowSize.h"

// Text height the program's windows are laid out for (9-point text on a 96 dpi screen).
constexpr int kDesignTextHeight = 16;

enum TBaseFormStateFlag { bfsCreate = 1, bfsFormCreate = 2, bfsScaleForm = 4 };
enum TManageWindowSizeState { msSetPosition, msHoldPosition, msNeedMove, msMoved };
enum TWindowManager { wmGnome, wmKDE, wmMSWindows, wmOSX, wmOther };

// Size limits of a form at the design text size (0: none); scaled with the form.
struct TBaseFormConstraints {
  int MaxHeight = 0;
  int MaxWidth = 0;
  int MinHeight = 0;
  int MinWidth = 0;
};

class TBaseForm {
 public:
  explicit TBaseForm(QWidget* form);
  virtual ~TBaseForm();
  TBaseForm(const TBaseForm&) = delete;
  TBaseForm& operator=(const TBaseForm&) = delete;

  QWidget* FormWidget() const { return fForm; }

  // Scales the form to the text size, wraps its edits and restores its placement. Runs by
  // itself when the form is first shown; a form may call it earlier (at the end of its
  // constructor). Runs once.
  void FormCreate();
  // Stores the placement. Runs by itself when the form is destroyed; runs once.
  void FormDestroy();
  bool IsCreated() const { return fBaseFormState & bfsFormCreate; }

  // Design text height (0: the form is not scaled). Set before FormCreate.
  int GetDesignFH() const { return fReadHeight; }
  void SetDesignFH(int height);
  // Design text height and average character width, when the width is known too.
  void SetDesignTextSize(int height, int width);
  // A designed length at the current text size, vertically and horizontally.
  int ScaleV(int a) const;
  int ScaleH(int a) const;
  // Whether the text size differs from the design one.
  bool IsScaled() const;

  TBaseFormConstraints& Constraints() { return fConstraints; }

  // Gives each button the icon of the same position in iconNames ("TICK", "CROSS",
  // "QUESTION", "HARD_DRIVE").
  void SetBtnIcons(const QList<QAbstractButton*>& btns, const QStringList& iconNames);

  // Wraps every edit-like control of the form not wrapped yet (FormCreate does it once;
  // forms that add controls later call it again).
  void RegisterEditControls();

  TManageWindowSize& ManageWindowSize() { return *fManageWindowSize; }
  IWindowSize& WindowSize() { return *fManageWindowSize; }
  TManageWindowSizeState ManagedState() const { return fManagedState; }
  TWindowManager WindowManager() const { return fWindowManager; }
  QPoint MonitorOffset() const { return fManageWindowSize->MonitorOffset(); }

 protected:
  // The vertical and horizontal scale as multiplier/divisor pairs, called once by
  // FormCreate when the text size differs from the design one.
  virtual void OnScale(int mv, int dv, int mh, int dh);

 private:
  class TWatcher;

  QWidget* fForm;
  int fReadHeight = kDesignTextHeight;
  int fReadWidth = 0;
  int fBaseFormState = bfsCreate | bfsScaleForm;
  bool fDestroyed = false;
  TBaseFormConstraints fConstraints;
  TManageWindowSizeState fManagedState = msSetPosition;
  TWindowManager fWindowManager;
  std::unique_ptr<TManageWindowSize> fManageWindowSize;
  std::unique_ptr<TWatcher> fWatcher;
};
