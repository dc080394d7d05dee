#pragma once
// One per form: what the settings store needs to keep the form's placement. It follows the
// form's moves and resizes to know its normal (not maximised) rectangle, applies a stored
// placement under the placement rules, and reports the placement to store.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "app/settings/PersistenceServer.h"

class TManageWindowSize : public QObject, public IWindowSize {
  Q_OBJECT
 public:
  explicit TManageWindowSize(QWidget* form);
  ~TManageWindowSize() override;

  // Text size the form was designed with (0: not known, no scaling) and now.
  void SetDesignTextSize(int height, int width);
  int DgnTextHeight() const { return fDgnTextHeight; }
  int DgnTextWidth() const { return fDgnTextWidth; }
  int NewTextHeight() const { return fNewTextHeight; }
  int NewTextWidth() const { return fNewTextWidth; }
  // Measures the form's text again (after a font change).
  void MeasureText();

  // Forms that are never to be stored (splash screens) turn this off.
  void SetStorePlacement(bool store) { fStorePlacement = store; }

  QRect NormalSize() const { return fNormalSize; }
  int LoadState() const { return fLoadState; }
  bool SizeLoaded() const { return fSizeLoaded; }
  bool Moved() const { return fMoved; }
  // Bounding rectangle of all monitors.
  QRect ScreenSize() const { return fScreenSize; }
  // Origin of the monitor the form is on.
  QPoint MonitorOffset() const;

  // IWindowSize. Rectangles are left, top, right, bottom with right and bottom exclusive
  // (right - left is the width), relative to the monitor origin.
  QString WindowName() const override;
  void GetNormalBounds(int& left, int& top, int& right, int& bottom) const override;
  void SetNormalBounds(int left, int top, int right, int bottom) override;
  int WindowState() const override;
  void SetWindowState(int state) override;
  bool StoreState() const override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  int DesignTextHeight() const override { return fDgnTextHeight; }
  int CurrentTextHeight() const override { return fNewTextHeight; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsNormalState() const;

  QWidget* fForm;
  int fDgnTextHeight = 0;
  int fDgnTextWidth = 0;
  int fNewTextHeight = 0;
  int fNewTextWidth = 0;
  bool fMoved = false;
  bool fApplying = false;
  bool fShown = false;
  bool fStorePlacement = true;
  bool fSizeLoaded = false;
  int fLoadState = -1;
  QRect fNormalSize;
  QRect fScreenSize;
};
