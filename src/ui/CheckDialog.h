#pragma once
// A dialog whose fields are checked when the user leaves them. A wrong field shows its
// message in a box just below it (or where the dialog says), takes the focus back, turns the
// status bar (if any) red and keeps OK disabled until it is fixed. Leaving a wrong field for
// the OK button holds the message until OK is clicked; leaving it for Cancel drops the
// message; OK and Enter re-run the checks, and the dialog closes with OK only when no field
// is wrong.
//
// A descendant registers each checked field with its check, usually one of the Add…Check
// helpers:
//
//   AddIntegerCheck(fAgeEdit, "Age must be between %d and %d.", 1, 99);
//   AddFieldCheck(fNameEdit, [this] { SetErrorStatus(fNameEdit, fNameEdit->text().isEmpty() ? kNeedName : QString()); });

#include <QAbstractButton>
#include <QColor>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "common/Exception.h"
#include "common/Prompt.h"
#include "ui/BaseDialog.h"
#include "ui/logic/CheckRules.h"

GL_EXCEPTION(ECheckDialog, EGatelogError);

class TCheckDialog : public TBaseDialog {
  Q_OBJECT
 public:
  using TLeaveHandler = std::function<void()>;
  using TClickHandler = std::function<void()>;

  explicit TCheckDialog(QWidget* parent = nullptr);
  ~TCheckDialog() override;

  // Registers a field and the handler that checks it when the focus leaves it (and again
  // when the dialog closes with OK). The handler reports through SetErrorStatus, directly
  // or through one of the Check…Control functions. Fields are checked again in the order of
  // registration.
  void AddFieldCheck(QWidget* ctrl, TLeaveHandler onLeave);
  void AddIntegerCheck(QWidget* ctrl, const QString& errStr, int64_t lowVal, int64_t highVal,
                       bool allowBlank = false, std::optional<QPoint> pos = {}, TStrToIntFunc convert = {});
  void AddCurrencyCheck(QWidget* ctrl, const QString& errStr, int64_t lowVal, int64_t highVal,
                        bool allowBlank = false, bool showSymbol = false, std::optional<QPoint> pos = {},
                        TStrToCurrFunc convert = {});
  void AddTimeCheck(QWidget* ctrl, const QString& errStr, TDateTime lowVal, TDateTime highVal,
                    bool allowBlank = false, std::optional<QPoint> pos = {}, TStrToTimeFunc convert = {});

  // The checks: trim the control's text (writing it back when it changed), test it and
  // report through SetErrorStatus. pos is where the message box goes, in dialog coordinates
  // (default: just below the control). They return whether the field is valid. A control
  // without a text raises ECheckDialog.
  bool CheckIntegerControl(QWidget* ctrl, const QString& errStr, int64_t lowVal, int64_t highVal,
                           std::optional<QPoint> pos = {}, bool allowBlank = false,
                           const TStrToIntFunc& convert = {});
  bool CheckCurrencyControl(QWidget* ctrl, const QString& errStr, int64_t lowVal, int64_t highVal,
                            std::optional<QPoint> pos = {}, bool allowBlank = false, bool showSymbol = false,
                            const TStrToCurrFunc& convert = {});
  bool CheckTimeControl(QWidget* ctrl, const QString& errStr, TDateTime lowVal, TDateTime highVal,
                        std::optional<QPoint> pos = {}, bool allowBlank = false, const TStrToTimeFunc& convert = {});

  // A non-empty message puts the control in error (and shows the message when it was not
  // already the control in error, with the cursor at cursorPos and, when given, restoreText
  // put back into the field afterwards); an empty one clears the error of this control,
  // checks the other fields again, and when none is wrong enables OK.
  void SetErrorStatus(QWidget* ctrl, const QString& errStr, std::optional<QPoint> pos = {}, int cursorPos = -1,
                      std::optional<QString> restoreText = {});
  // Shows an error of a control, unless the user is leaving it for OK (held until OK is
  // clicked) or Cancel (dropped). Afterwards the focus returns to the control with the
  // cursor at cursorPos (or the end); restoreText, when given, replaces its text first.
  void DisplayError(QWidget* ctrl, const QString& msg, std::optional<QPoint> pos = {}, int cursorPos = -1,
                    std::optional<QString> restoreText = {});
  // The checks of closing with OK: the active field's, then every other field's. True when
  // no field is wrong.
  bool CloseQuery();

  QWidget* ErrorControl() const { return fErrCtrl; }
  const QString& ErrorMessage() const { return fErrMsg; }
  bool HasError() const { return fErrCtrl != nullptr; }
  // The text the active field had when it got the focus.
  const QString& OriginalValue() const { return fOrigValue; }

  // Buttons. Buttons of a QDialogButtonBox are known by their role (accept: OK, reject:
  // Cancel); others can be named here. All buttons are mapped when the dialog is first shown.
  void SetOKButton(QAbstractButton* btn);
  void SetCancelButton(QAbstractButton* btn);
  QAbstractButton* OKButton() const { return fOKBtn; }
  // A button's own handler, run when it is clicked before a held error is shown.
  TClickHandler GetButtonOnClick(QAbstractButton* btn) const;
  void SetButtonOnClick(QAbstractButton* btn, TClickHandler onClick);
  void MapButtons();

  // A status bar (any widget) that turns red while a field is wrong and green otherwise.
  void SetStatusBar(QWidget* bar);
  virtual bool HasStatusBar() const { return fStatusBar != nullptr; }
  // Data-aware controls do not exist in this program's dialogs.
  virtual bool IsDBControl(QWidget*) const { return false; }
  QWidget* FindNextControl(QWidget* ctrl, bool forward = true) const;

  // Type of the error boxes (error by default).
  void SetErrDlgType(TMsgType type) { fErrDlgType = type; }
  // Closing with OK skips the checks while set.
  void SetBypassQuery(bool bypass) { fBypassQuery = bypass; }

  // The text of an edit-like control; ECheckDialog when it has none.
  static QString ControlText(QWidget* ctrl);
  static void SetControlText(QWidget* ctrl, const QString& text);

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TField {
    QPointer<QWidget> ctrl;
    TLeaveHandler onLeave;
    bool checked = false;
  };
  struct TButtonMap {
    QPointer<QAbstractButton> fButton;
    bool fCancel = false;
    bool fOKBtn = false;
    TClickHandler fOnClick;
  };

  TField* FieldOf(QWidget* ctrl);
  void RunCheck(TField& field);
  void FieldLeft(TField& field, QWidget* target, bool tabKey);
  void ShowError(QWidget* ctrl, const QString& msg, std::optional<QPoint> pos, int cursorPos,
                 std::optional<QString> restoreText);
  void QueueError(QWidget* ctrl, const QString& msg, std::optional<QPoint> pos, int cursorPos,
                  std::optional<QString> restoreText);
  void ShowPendingError();
  void SetOKEnabled(bool enabled);
  void PaintStatus(bool error);
  void ButtonClicked(QAbstractButton* btn);
  const TButtonMap* ButtonMapOf(const QWidget* w) const;

  std::vector<TField> fFields;
  std::map<QAbstractButton*, TButtonMap> fButtonList;
  QPointer<QAbstractButton> fOKBtn;
  QPointer<QAbstractButton> fCancelBtn;
  QPointer<QWidget> fStatusBar;
  QPointer<QWidget> fActiveField;
  QPointer<QWidget> fErrCtrl;
  QPointer<QWidget> fLeaveTarget;
  QString fErrMsg;
  QString fOrigValue;
  std::optional<QPoint> fErrPos;
  int fErrCursor = -1;
  QColor fFillColor = QColor(0x2e, 0xa0, 0x43);
  TMsgType fErrDlgType = TMsgType::Error;
  bool fErrShown = false;
  bool fPendingErr = false;
  bool fLeaving = false;
  bool fTabKey = false;
  bool fInCloseQuery = false;
  bool fChecking = false;
  bool fRechecking = false;
  bool fDisplayQueued = false;
  bool fInDisplay = false;
  bool fSettingFocus = false;
  bool fBypassQuery = false;
  bool fMapped = false;
};
