/*
 * Gives an edit-like widget the look of a read-only field while it is read-only or disabled: its
 * base colour becomes the parent's window colour and, when disabled, its text turns gray. The
 * widget's own palette comes back once it is editable again. The object is a child of the control,
 * so it is deleted with it. It keeps the look current through an event filter on the control, and
 * on a spin box's inner line edit as well. EnableContainer enables or disables a widget and
 * everything inside it.
 */
#include "ui/EditControl.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// Saves the control's palette and whether one was set explicitly, so Apply can restore exactly
// that state.
TEditControl::TEditControl(QWidget* editControl)
    : QObject(editControl),
      fEditControl(editControl),
      fOriginal(editControl->palette()),
      fHadOwnPalette(editControl->testAttribute(Qt::WA_SetPalette)) {
  setObjectName(QStringLiteral("EditControl"));
  editControl->installEventFilter(this);
  // A spin box reports its read-only change on its inner line edit.
  if (qobject_cast<QAbstractSpinBox*>(editControl))
    for (auto* le : editControl->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) le->installEventFilter(this);
  Apply();
}

bool TEditControl::IsEditLike(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w);
}

bool TEditControl::IsReadOnly(const QWidget* w) {
  // A widget without a readOnly property counts as editable.
  const QVariant ro = w->property("readOnly");
  return ro.isValid() && ro.toBool();
}

void TEditControl::Apply() {
  QWidget* w = fEditControl;
  if (!w || fApplying) return;
  // Makes a nested call, while the palette is being changed, do nothing.
  fApplying = true;
  const bool readOnly = IsReadOnly(w);
  const bool enabled = w->isEnabled();
  if (!readOnly && enabled) {
    // A control that had its own palette gets it back; one that had none is reset to the default.
    if (fHadOwnPalette) w->setPalette(fOriginal);
    else w->setPalette(QPalette());
  } else {
    // A control without a parent takes its colours from itself.
    QPalette p = fHadOwnPalette ? fOriginal : w->parentWidget() ? w->parentWidget()->palette() : w->palette();
    const QWidget* parent = w->parentWidget() ? w->parentWidget() : w;
    // All three colour groups are set, so the base colour does not change when the window loses
    // activation.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      p.setColor(group, QPalette::Base, parent->palette().color(group, QPalette::Window));
    if (!enabled) p.setColor(QPalette::Disabled, QPalette::Text, QColor(Qt::gray));
    w->setPalette(p);
  }
  fApplying = false;
}

bool TEditControl::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ReadOnlyChange:
    case QEvent::EnabledChange:
    case QEvent::ParentChange:
      Apply();
      break;
    default:
      break;
  }
  // Events are only watched, never consumed.
  return QObject::eventFilter(watched, event);
}

void EnableContainer(QWidget* container, bool enabled) {
  if (!container) return;
  container->setEnabled(enabled);
  // findChildren finds every descendant, not just direct children. Setting each one explicitly
  // also re-enables a child that was disabled on its own earlier.
  for (auto* child : container->findChildren<QWidget*>()) child->setEnabled(enabled);
}
