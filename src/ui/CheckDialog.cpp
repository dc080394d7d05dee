/*
 * Checks the text of registered dialog fields when focus leaves them and again when the dialog is
 * to close. It shows one error at a time in a message box placed by the field, and keeps OK
 * disabled and the status bar red while a field is wrong. Fields are registered with a leave
 * handler and watched through this dialog's event filter. FocusOut leads to FieldLeft, then
 * RunCheck runs the handler, whose Check*Control call feeds SetErrorStatus. Buttons are mapped on
 * first show, so a click on OK or Cancel decides whether an error is held, dropped or shown; OK
 * goes through accept and CloseQuery. fErrCtrl names the single field in error, and the reentrancy
 * flags keep the box and focus changes from starting more checks.
 */
#include "ui/CheckDialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "common/Assert.h"
#include "common/Format.h"
#include "ui/MessageBoxPrompt.h"

namespace {

// Returns the line edit of a QLineEdit, of an editable combo (lineEdit is null when the combo is
// not editable), or the direct child edit of a spin box; any other control gives null.
QLineEdit* LineEditOf(QWidget* ctrl) {
  if (auto* le = qobject_cast<QLineEdit*>(ctrl)) return le;
  if (auto* combo = qobject_cast<QComboBox*>(ctrl)) return combo->lineEdit();
  if (qobject_cast<QAbstractSpinBox*>(ctrl)) return ctrl->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
  return nullptr;
}

// Falls back to the class name when the control is unnamed, for the error message.
QString NameOf(const QObject* o) {
  return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// Used for the focus-in snapshot, where a control without text must give empty text instead of
// throwing.
QString ControlTextOrEmpty(QWidget* ctrl) {
  try {
    return TCheckDialog::ControlText(ctrl);
  } catch (const ECheckDialog&) {
    return QString();
  }
}

}  // namespace

TCheckDialog::TCheckDialog(QWidget* parent) : TBaseDialog(parent) {}

TCheckDialog::~TCheckDialog() {
  // The controls outlive this part of the dialog: nothing of theirs may call back into it.
  for (auto& [btn, map] : fButtonList)
    if (map.fButton) {
      map.fButton->removeEventFilter(this);
      disconnect(map.fButton, nullptr, this, nullptr);
    }
  for (auto& f : fFields)
    if (f.ctrl) f.ctrl->removeEventFilter(this);
}

// Text of the controls

QString TCheckDialog::ControlText(QWidget* ctrl) {
  if (auto* le = LineEditOf(ctrl)) return le->text();
  // Reached only for a combo without a line edit, that is, one that is not editable.
  if (auto* combo = qobject_cast<QComboBox*>(ctrl)) return combo->currentText();
  if (auto* pte = qobject_cast<QPlainTextEdit*>(ctrl)) return pte->toPlainText();
  // Any other widget needs a QString "text" property, such as QLabel's; anything else throws
  // ECheckDialog.
  const QVariant v = ctrl->property("text");
  if (v.metaType().id() != QMetaType::QString) throw ECheckDialog(TMsg::UiNoTextProperty, {NameOf(ctrl)});
  return v.toString();
}

void TCheckDialog::SetControlText(QWidget* ctrl, const QString& text) {
  if (auto* le = LineEditOf(ctrl)) return le->setText(text);
  if (auto* combo = qobject_cast<QComboBox*>(ctrl)) return combo->setCurrentText(text);
  if (auto* pte = qobject_cast<QPlainTextEdit*>(ctrl)) return pte->setPlainText(text);
  // setProperty returns false when the class declares no "text" property, and that is reported as
  // an error.
  if (!ctrl->setProperty("text", text)) throw ECheckDialog(TMsg::UiNoTextProperty, {NameOf(ctrl)});
}

// Registration

void TCheckDialog::AddFieldCheck(QWidget* ctrl, TLeaveHandler onLeave) {
  GL_ASSERT(ctrl != nullptr && onLeave);
  // One field per control is allowed.
  GL_ASSERT(FieldOf(ctrl) == nullptr);
  // checked starts false, so SetErrorStatus rechecks a field only after it has been left once, and
  // CloseQuery checks every field.
  fFields.push_back({ctrl, std::move(onLeave), false});
  ctrl->installEventFilter(this);
}

void TCheckDialog::AddIntegerCheck(QWidget* ctrl, const QString& errStr, int64_t lowVal, int64_t highVal,
                                   bool allowBlank, std::optional<QPoint> pos, TStrToIntFunc convert) {
  // The lambda copies every argument, so errStr and convert last as long as the field does.
  AddFieldCheck(ctrl, [=, this] { CheckIntegerControl(ctrl, errStr, lowVal, highVal, pos, allowBlank, convert); });
}

void TCheckDialog::AddCurrencyCheck(QWidget* ctrl, const QString& errStr, int64_t lowVal, int64_t highVal,
                                    bool allowBlank, bool showSymbol, std::optional<QPoint> pos,
                                    TStrToCurrFunc convert) {
  AddFieldCheck(ctrl, [=, this] {
    CheckCurrencyControl(ctrl, errStr, lowVal, highVal, pos, allowBlank, showSymbol, convert);
  });
}

void TCheckDialog::AddTimeCheck(QWidget* ctrl, const QString& errStr, TDateTime lowVal, TDateTime highVal,
                                bool allowBlank, std::optional<QPoint> pos, TStrToTimeFunc convert) {
  AddFieldCheck(ctrl, [=, this] { CheckTimeControl(ctrl, errStr, lowVal, highVal, pos, allowBlank, convert); });
}

TCheckDialog::TField* TCheckDialog::FieldOf(QWidget* ctrl) {
  for (auto& f : fFields)
    if (f.ctrl == ctrl) return &f;
  return nullptr;
}

// Checks

bool TCheckDialog::CheckIntegerControl(QWidget* ctrl, const QString& errStr, int64_t lowVal, int64_t highVal,
                                       std::optional<QPoint> pos, bool allowBlank, const TStrToIntFunc& convert) {
  const QString text = ControlText(ctrl);
  const TCheckResult r = CheckIntegerText(text, errStr, lowVal, highVal, allowBlank, convert);
  // The check may hand back a different text in r.text, which replaces the typed text only when
  // the two differ.
  if (r.text != text) SetControlText(ctrl, r.text);
  // An empty message clears this field's error.
  SetErrorStatus(ctrl, r.message, pos);
  return r.Valid();
}

bool TCheckDialog::CheckCurrencyControl(QWidget* ctrl, const QString& errStr, int64_t lowVal, int64_t highVal,
                                        std::optional<QPoint> pos, bool allowBlank, bool showSymbol,
                                        const TStrToCurrFunc& convert) {
  const QString text = ControlText(ctrl);
  const TCheckResult r = CheckCurrencyText(text, errStr, lowVal, highVal, allowBlank, showSymbol, convert);
  if (r.text != text) SetControlText(ctrl, r.text);
  // A text that is no amount is an error of the field like any other, so that OK cannot
  // accept it.
  SetErrorStatus(ctrl, r.message, pos);
  return r.Valid();
}

bool TCheckDialog::CheckTimeControl(QWidget* ctrl, const QString& errStr, TDateTime lowVal, TDateTime highVal,
                                    std::optional<QPoint> pos, bool allowBlank, const TStrToTimeFunc& convert) {
  const QString text = ControlText(ctrl);
  const TCheckResult r = CheckTimeText(text, errStr, lowVal, highVal, allowBlank, convert);
  if (r.text != text) SetControlText(ctrl, r.text);
  SetErrorStatus(ctrl, r.message, pos);
  return r.Valid();
}

void TCheckDialog::RunCheck(TField& field) {
  if (!field.ctrl) return;
  // checked is set before the run, so from now on the rechecks in SetErrorStatus include this
  // field.
  field.checked = true;
  // RunCheck nests, because SetErrorStatus rechecks other fields from inside a handler, so the
  // earlier flag is restored rather than cleared.
  const bool wasChecking = fChecking;
  fChecking = true;
  try {
    field.onLeave();
  } catch (const EGatelogError& e) {
    // Never let a failure cross the event loop; a programming fault shows as any other.
    fChecking = wasChecking;
    // A handler that throws shows a plain error box, and the field's error status stays as it was.
    MessageDlg(this, TMsgType::Error, e.Message());
    return;
  }
  fChecking = wasChecking;
}

void TCheckDialog::FieldLeft(TField& field, QWidget* target, bool tabKey) {
  // fLeaving, the target and the Tab flag tell DisplayError how focus is leaving. They are reset
  // afterwards so that later checks from OK or Enter do not count as leaving.
  fLeaving = true;
  fLeaveTarget = target;
  fTabKey = tabKey;
  RunCheck(field);
  fLeaving = false;
  fLeaveTarget = nullptr;
  fTabKey = false;
}

void TCheckDialog::SetErrorStatus(QWidget* ctrl, const QString& errStr, std::optional<QPoint> pos, int cursorPos,
                                  std::optional<QString> restoreText) {
  if (!errStr.isEmpty()) {
    PaintStatus(true);
    // A box is shown for a newly wrong field, or for the same field whose message has not been
    // shown yet. When the same field stays wrong after its message was shown, only OK is kept off.
    const bool display = fErrCtrl != ctrl || !fErrShown;
    if (fErrCtrl != ctrl) {
      fErrCtrl = ctrl;
      fErrShown = false;
      fPendingErr = false;
    }
    fErrMsg = errStr;
    fErrPos = pos;
    if (display) DisplayError(ctrl, errStr, pos, cursorPos, restoreText);
    else SetOKEnabled(false);
    return;
  }
  if (fErrCtrl && fErrCtrl != ctrl) return;  // another field is still wrong
  fErrCtrl = nullptr;
  fErrMsg.clear();
  fErrShown = false;
  fPendingErr = false;
  if (!fRechecking) {
    // Fixing one field may have made another one right or wrong: check the others again.
    fRechecking = true;
    for (auto& f : fFields) {
      // Only fields already left once are rechecked, or every field during CloseQuery. The first
      // new error stops the loop, so only one error is reported.
      if (f.ctrl == ctrl || !(f.checked || fInCloseQuery)) continue;
      RunCheck(f);
      if (fErrCtrl) break;
    }
    fRechecking = false;
  }
  if (!fErrCtrl) {
    PaintStatus(false);
    SetOKEnabled(true);
  }
}

void TCheckDialog::DisplayError(QWidget* ctrl, const QString& msg, std::optional<QPoint> pos, int cursorPos,
                                std::optional<QString> restoreText) {
  fErrCursor = cursorPos;
  // Focus left by mouse onto an enabled OK or Cancel. For example, with "abc" in an integer field,
  // clicking OK holds the error for accept to show, while clicking Cancel drops it. Tab and close
  // checks always report the error.
  if (fLeaving && !fTabKey && !fInCloseQuery && fLeaveTarget && fLeaveTarget->isEnabled()) {
    if (const TButtonMap* b = ButtonMapOf(fLeaveTarget)) {
      if (b->fOKBtn) {
        // Held until OK is clicked (or let go of elsewhere); OK stays clickable until then.
        fPendingErr = true;
        return;
      }
      if (b->fCancel) {
        SetOKEnabled(false);  // dropped: the user is leaving
        return;
      }
    }
  }
  SetOKEnabled(false);
  // While focus is leaving, the box is queued; from OK, Enter or a recheck it shows at once.
  if (fLeaving) QueueError(ctrl, msg, pos, cursorPos, restoreText);
  else ShowError(ctrl, msg, pos, cursorPos, restoreText);
}

void TCheckDialog::QueueError(QWidget* ctrl, const QString& msg, std::optional<QPoint> pos, int cursorPos,
                              std::optional<QString> restoreText) {
  // Not from inside the focus change: the box would open in the middle of it.
  fDisplayQueued = true;
  QPointer<QWidget> target = ctrl;
  // The box shows only if that control still exists, is still the one in error and the dialog is
  // visible; the QPointer turns a deleted control into null.
  QTimer::singleShot(0, this, [=, this] {
    fDisplayQueued = false;
    if (target && target == fErrCtrl && isVisible()) ShowError(target, msg, pos, cursorPos, restoreText);
  });
}

void TCheckDialog::ShowError(QWidget* ctrl, const QString& msg, std::optional<QPoint> pos, int cursorPos,
                             std::optional<QString> restoreText) {
  QPointer<QWidget> target = ctrl;
  // Without pos, the box opens under the control's bottom-left corner.
  const QPoint global = pos ? mapToGlobal(*pos) : ctrl->mapToGlobal(QPoint(0, ctrl->height()));
  fErrShown = true;
  fInDisplay = true;
  // While the modal box runs, fInDisplay makes accept and FocusOut ignore what happens.
  MessageDlgPos(this, fErrDlgType, msg, TButtons::OK, global);
  fInDisplay = false;
  // The control may have been deleted while the box ran.
  if (!target) return;
  if (restoreText) SetControlText(target, *restoreText);
  // fActiveField is set before setFocus, so the FocusIn that follows takes no new fOrigValue
  // snapshot, and fSettingFocus keeps the focus change from starting a check.
  fActiveField = target;
  fSettingFocus = true;
  target->setFocus(Qt::OtherFocusReason);
  fSettingFocus = false;
  if (QLineEdit* le = LineEditOf(target)) {
    const int end = static_cast<int>(le->text().size());
    // A cursorPos outside 0..length puts the cursor at the end: -1 with text "12" gives 2.
    le->setCursorPosition(cursorPos >= 0 && cursorPos <= end ? cursorPos : end);
  }
}

void TCheckDialog::ShowPendingError() {
  if (!fPendingErr || !fErrCtrl) return;
  fPendingErr = false;
  // OK stays disabled until the field is fixed.
  SetOKEnabled(false);
  ShowError(fErrCtrl, fErrMsg, fErrPos, fErrCursor, std::nullopt);
}

bool TCheckDialog::CloseQuery() {
  if (fBypassQuery) return true;
  fInCloseQuery = true;
  const bool wasShown = fErrShown;
  const QPointer<QWidget> errBefore = fErrCtrl;
  // The active field is checked first, so its error is the one reported when several fields are
  // wrong. Then the fields are checked in order until one fails, including fields never left.
  if (TField* active = FieldOf(fActiveField)) RunCheck(*active);
  for (auto& f : fFields) {
    if (fErrCtrl) break;
    RunCheck(f);
  }
  fInCloseQuery = false;
  if (!fErrCtrl) return true;
  // The user asked to close: say why not, even when the message was seen before.
  if (fErrCtrl == errBefore && wasShown && fErrShown) ShowError(fErrCtrl, fErrMsg, fErrPos, fErrCursor, std::nullopt);
  return false;
}

void TCheckDialog::accept() {
  // An accept that arrives while checks or the error box are running is ignored.
  if (fInCloseQuery || fInDisplay) return;
  if (fOKBtn) {
    // OK's own click handler runs before the checks.
    if (auto it = fButtonList.find(fOKBtn); it != fButtonList.end() && it->second.fOnClick) it->second.fOnClick();
  }
  // A held error from leaving a field onto OK is shown now, instead of closing.
  if (fPendingErr) {
    ShowPendingError();
    return;
  }
  if (CloseQuery()) QDialog::accept();
}

// Buttons

void TCheckDialog::SetOKButton(QAbstractButton* btn) {
  fOKBtn = btn;
  // Clearing fMapped makes the next show remap, so the OK and Cancel flags follow the new button.
  fMapped = false;
}

void TCheckDialog::SetCancelButton(QAbstractButton* btn) {
  fCancelBtn = btn;
  fMapped = false;
}

TCheckDialog::TClickHandler TCheckDialog::GetButtonOnClick(QAbstractButton* btn) const {
  auto it = fButtonList.find(btn);
  return it == fButtonList.end() ? TClickHandler() : it->second.fOnClick;
}

void TCheckDialog::SetButtonOnClick(QAbstractButton* btn, TClickHandler onClick) {
  MapButtons();
  // btn must be a button of this dialog that the mapping found.
  GL_ASSERT(fButtonList.count(btn) == 1);
  fButtonList[btn].fOnClick = std::move(onClick);
}

void TCheckDialog::MapButtons() {
  for (QAbstractButton* btn : findChildren<QAbstractButton*>()) {
    // A button already known only has its flags refreshed, so its filter and connections are made
    // once.
    if (fButtonList.count(btn)) {
      auto& m = fButtonList[btn];
      m.fOKBtn = btn == fOKBtn;
      m.fCancel = btn == fCancelBtn;
      continue;
    }
    TButtonMap m;
    m.fButton = btn;
    if (auto* box = qobject_cast<QDialogButtonBox*>(btn->parentWidget())) {
      const auto role = box->buttonRole(btn);
      // In a button box, the first accept or yes button becomes OK and the first reject or no
      // button becomes Cancel, unless they were set explicitly.
      if (!fOKBtn && (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole)) fOKBtn = btn;
      if (!fCancelBtn && (role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::NoRole)) fCancelBtn = btn;
    }
    m.fOKBtn = btn == fOKBtn;
    m.fCancel = btn == fCancelBtn;
    fButtonList[btn] = m;
    btn->installEventFilter(this);
    connect(btn, &QAbstractButton::clicked, this, [this, btn] { ButtonClicked(btn); });
    // The entry is erased when the button is destroyed, so the map holds no deleted button.
    connect(btn, &QObject::destroyed, this, [this, btn] { fButtonList.erase(btn); });
  }
  // A button outside a button box that is OK goes through the checks too.
  if (fOKBtn && !qobject_cast<QDialogButtonBox*>(fOKBtn->parentWidget())) {
    // Disconnecting first and then making a unique connection leaves exactly one connection,
    // however often the mapping runs.
    disconnect(fOKBtn, &QAbstractButton::clicked, this, &TCheckDialog::accept);
    connect(fOKBtn, &QAbstractButton::clicked, this, &TCheckDialog::accept, Qt::UniqueConnection);
  }
  fMapped = true;
}

const TCheckDialog::TButtonMap* TCheckDialog::ButtonMapOf(const QWidget* w) const {
  auto it = fButtonList.find(qobject_cast<QAbstractButton*>(const_cast<QWidget*>(w)));
  return it == fButtonList.end() ? nullptr : &it->second;
}

void TCheckDialog::ButtonClicked(QAbstractButton* btn) {
  auto it = fButtonList.find(btn);
  if (it == fButtonList.end() || it->second.fOKBtn) return;  // OK runs through accept()
  if (it->second.fOnClick) it->second.fOnClick();
  // Any other button runs its handler first, then shows a held error unless it is Cancel.
  if (!it->second.fCancel && fPendingErr) ShowPendingError();
}

void TCheckDialog::SetOKEnabled(bool enabled) {
  if (fOKBtn) fOKBtn->setEnabled(enabled);
}

void TCheckDialog::SetStatusBar(QWidget* bar) {
  fStatusBar = bar;
  if (bar) {
    bar->setAutoFillBackground(true);
    PaintStatus(HasError());
  }
}

void TCheckDialog::PaintStatus(bool error) {
  if (!fStatusBar) return;
  QPalette p = fStatusBar->palette();
  // The bar is red while a field is in error, otherwise it takes fFillColor.
  p.setColor(QPalette::Window, error ? QColor(Qt::red) : fFillColor);
  fStatusBar->setPalette(p);
}

// Walks the focus chain to the next visible, enabled widget that takes Tab focus. It returns null
// when the walk comes back to ctrl or the chain ends.
QWidget* TCheckDialog::FindNextControl(QWidget* ctrl, bool forward) const {
  QWidget* w = ctrl;
  do {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
  } while (w && w != ctrl && !(w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)));
  return w == ctrl ? nullptr : w;
}

// Events

void TCheckDialog::showEvent(QShowEvent* event) {
  TBaseDialog::showEvent(event);
  // Mapping on show includes the buttons created after construction.
  if (!fMapped) MapButtons();
}

void TCheckDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    bool defaultActive = false;
    for (auto* pb : findChildren<QPushButton*>())
      if ((pb->isDefault() || pb->hasFocus()) && pb->isVisible() && pb->isEnabled()) defaultActive = true;
    if (!defaultActive) {
      // No button takes the Enter: the key checks the field as closing would.
      fInCloseQuery = true;
      if (TField* active = FieldOf(fActiveField)) RunCheck(*active);
      fInCloseQuery = false;
      event->accept();
      return;
    }
  }
  TBaseDialog::keyPressEvent(event);
}

bool TCheckDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (auto* w = qobject_cast<QWidget*>(watched); w && FieldOf(w)) {
      // The snapshot is taken only when focus arrives from elsewhere, so a return to the field
      // after an error box keeps the first value.
      if (fActiveField != w) fOrigValue = ControlTextOrEmpty(w);
      fActiveField = w;
    }
  } else if (event->type() == QEvent::FocusOut) {
    auto* w = qobject_cast<QWidget*>(watched);
    TField* field = w ? FieldOf(w) : nullptr;
    if (field && isVisible()) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Focus lost to another window, to a popup such as a combo's list, or while checks, the box
      // or this dialog's own focus change are running, does not count as leaving.
      const bool ignore = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
                          reason == Qt::NoFocusReason || fSettingFocus || fDisplayQueued || fInDisplay ||
                          fChecking || fInCloseQuery;
      if (!ignore)
        FieldLeft(*field, QApplication::focusWidget(),
                  reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
    }
  } else if (event->type() == QEvent::MouseButtonRelease && watched == fOKBtn && fPendingErr) {
    // Let go of OK: a click runs accept() first; otherwise the held message shows now.
    QTimer::singleShot(0, this, [this] { ShowPendingError(); });
  }
  // Every event is passed on; none is filtered out.
  return TBaseDialog::eventFilter(watched, event);
}
