#pragma once
// The uniform look of edit-like controls: a read-only or disabled edit takes its parent's
// background colour so that it no longer looks editable, and a disabled one grey text.

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>

class TEditControl : public QObject {
  Q_OBJECT
 public:
  // Follows the control's read-only and enabled state from now on; the control owns this
  // object.
  explicit TEditControl(QWidget* editControl);

  QWidget* Control() const { return fEditControl; }
  // Puts the look in line with the control's current state.
  void Apply();

  // Whether a widget is one of the edit-like controls that get this look.
  static bool IsEditLike(const QWidget* w);
  // Whether the control is read-only (controls without that notion never are).
  static bool IsReadOnly(const QWidget* w);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> fEditControl;
  QPalette fOriginal;
  bool fHadOwnPalette;
  bool fApplying = false;
};

// Enables or disables a container and every control inside it, including those disabled on
// their own before.
void EnableContainer(QWidget* container, bool enabled);
