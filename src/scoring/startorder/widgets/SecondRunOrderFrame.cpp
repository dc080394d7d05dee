/*
 * Pairs a radio group of second-run orders with an editable drop-down for the Bibbo count, which
 * accepts at most two typed characters. The count is enabled only while the frame is enabled and
 * Bibbo is chosen. SetControls takes the Bibbo item out for an unscored race and puts it back at
 * its old index for a scored one. The count is checked by the nearest enclosing TCheckDialog,
 * looked up on first show, or else whenever focus leaves the count for anything but a Cancel
 * button; errors go to that dialog or to a message box.
 */
#include "scoring/startorder/widgets/SecondRunOrderFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

#include "common/Messages.h"
#include "scoring/startorder/AssignStartOrder.h"
#include "ui/CheckDialog.h"
#include "ui/MessageBoxPrompt.h"
#include "ui/RadioGroup.h"
#include "ui/logic/CheckRules.h"

namespace {

// How far left of the frame an error box starts when it is shown to its left.
constexpr int kMessageWidth = 260;

// Each item's list position must equal its TRunOrder value, since RunOrder and SetRunOrder pass
// the index through unchanged.
QStringList OrderItems() {
  return {MsgText(TMsg::SecondRunAsDisplayed), MsgText(TMsg::SecondRunReverse), MsgText(TMsg::SecondRunReverseByClass),
          MsgText(TMsg::SecondRunBibbo)};
}

// Cancel is recognised by the object name CancelBtn or by being a button with the reject role in a
// QDialogButtonBox; a null widget is not Cancel.
bool IsCancelButton(const QWidget* w) {
  if (!w) return false;
  if (w->objectName() == QLatin1String("CancelBtn")) return true;
  const auto* button = qobject_cast<const QAbstractButton*>(w);
  const auto* box = w->parentWidget() ? qobject_cast<const QDialogButtonBox*>(w->parentWidget()) : nullptr;
  return button && box && box->buttonRole(const_cast<QAbstractButton*>(button)) == QDialogButtonBox::RejectRole;
}

}  // namespace

TSecondRunOrderFrame::TSecondRunOrderFrame(QWidget* parent)
    : QFrame(parent), fRunOrderEdit(new TRadioGroup(this)), fTopSeedEdit(new QComboBox(this)) {
  setObjectName(QStringLiteral("SecondRunOrderFrame"));
  fRunOrderEdit->setObjectName(QStringLiteral("RunOrderEdit"));
  fRunOrderEdit->setTitle(MsgText(TMsg::SecondRunOrderCaption));
  fRunOrderEdit->SetItems(OrderItems());
  fRunOrderEdit->SetItemIndex(roReverseByClass);
  fTopSeedEdit->setObjectName(QStringLiteral("TopSeedEdit"));
  fTopSeedEdit->setEditable(true);
  fTopSeedEdit->lineEdit()->setMaxLength(2);
  fTopSeedEdit->addItems({QStringLiteral("15"), QStringLiteral("30")});
  fTopSeedEdit->setCurrentText(QStringLiteral("30"));
  // With NoInsert, a typed count is not added to the list.
  fTopSeedEdit->setInsertPolicy(QComboBox::NoInsert);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fRunOrderEdit);
  layout->addWidget(fTopSeedEdit, 0, Qt::AlignBottom);
  connect(fRunOrderEdit, &TRadioGroup::ItemIndexChanged, this, [this] { EnableCount(); });
  EnableCount();
}

bool TSecondRunOrderFrame::HasBibbo() const {
  return fRunOrderEdit->Items().contains(MsgText(TMsg::SecondRunBibbo));
}

void TSecondRunOrderFrame::SetControls(bool scoreRace, int bibboSeed) {
  fTopSeed = bibboSeed;
  QStringList items = fRunOrderEdit->Items();
  if (!scoreRace) {
    const int at = static_cast<int>(items.indexOf(MsgText(TMsg::SecondRunBibbo)));
    if (at >= 0) {
      const bool chosen = fRunOrderEdit->ItemIndex() == at;
      // Remembered so that a later scored race puts Bibbo back at the same index.
      fBibboPosition = at;
      items.removeAt(at);
      fRunOrderEdit->SetItems(items);
      if (chosen) fRunOrderEdit->SetItemIndex(roReverseByClass);
    }
    if (!CheckIntegerText(fTopSeedEdit->currentText(), {}, kBibboSeedCheck.low, kBibboSeedCheck.high, false).Valid())
      fTopSeedEdit->setCurrentText(QStringLiteral("30"));
    fTopSeedEdit->hide();
  } else {
    if (!HasBibbo()) {
      // Clamped to the list size, so if the list has become shorter, Bibbo goes to the end.
      items.insert(std::min<qsizetype>(fBibboPosition, items.size()), MsgText(TMsg::SecondRunBibbo));
      fRunOrderEdit->SetItems(items);
    }
    fTopSeedEdit->show();
  }
  EnableCount();
}

TRunOrder TSecondRunOrderFrame::RunOrder() const {
  const int i = fRunOrderEdit->ItemIndex();
  // Any index outside the order range, such as -1 for no selection, reads as As displayed.
  return i >= roAsDisplayed && i <= roBibbo ? static_cast<TRunOrder>(i) : roAsDisplayed;
}

void TSecondRunOrderFrame::SetRunOrder(TRunOrder order) {
  // A request for Bibbo while it is not offered becomes Reverse by class.
  fRunOrderEdit->SetItemIndex(order == roBibbo && !HasBibbo() ? roReverseByClass : order);
  EnableCount();
}

QString TSecondRunOrderFrame::BibboText() const {
  return fTopSeedEdit->currentText();
}

void TSecondRunOrderFrame::SetBibboText(const QString& text) {
  fTopSeedEdit->setCurrentText(text);
}

void TSecondRunOrderFrame::EnableCount() {
  fTopSeedEdit->setEnabled(isEnabled() && RunOrder() == roBibbo);
}

void TSecondRunOrderFrame::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // The count's enabled state depends on the frame's own, so it is recomputed whenever that
  // changes.
  if (event->type() == QEvent::EnabledChange) EnableCount();
}

// The optional caches the search result, nullptr included, so the ancestor walk and either the
// field check registration or the focus connection happen only on the first call.
TCheckDialog* TSecondRunOrderFrame::CheckDlg() {
  if (!fCheckDlg) {
    TCheckDialog* dlg = nullptr;
    for (QWidget* w = parentWidget(); w && !dlg; w = w->parentWidget()) dlg = qobject_cast<TCheckDialog*>(w);
    fCheckDlg = dlg;
    if (dlg) {
      dlg->AddFieldCheck(fTopSeedEdit, [this] { CheckBibbo(); });
    } else {
      // Outside a checked dialog the count is checked as the focus leaves it, unless for Cancel.
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if ((old == fTopSeedEdit || old == fTopSeedEdit->lineEdit()) && !IsCancelButton(now)) CheckBibbo();
      });
    }
  }
  return *fCheckDlg;
}

void TSecondRunOrderFrame::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // Looks up the check dialog once the frame is shown; from then on the count is checked.
  CheckDlg();
}

bool TSecondRunOrderFrame::CheckBibbo() {
  TCheckDialog* dlg = CheckDlg();
  const TCheckResult r = CheckIntegerText(fTopSeedEdit->currentText(), MsgText(kBibboSeedCheck.message),
                                          kBibboSeedCheck.low, kBibboSeedCheck.high, false);
  // A hidden frame or hidden count is never reported, and any earlier error is cleared.
  if (r.Valid() || !isVisible() || fTopSeedEdit->isHidden()) {
    fFoundError = false;
    if (dlg) dlg->SetErrorStatus(fTopSeedEdit, QString());
    return true;
  }
  fFoundError = true;
  if (dlg) {
    // In the dialog's coordinates, the message starts kMessageWidth left of the frame or at its
    // right edge.
    const QPoint pos = mapTo(dlg, fMsgToLeft ? QPoint(-kMessageWidth, 0) : QPoint(width(), 0));
    std::optional<QString> restore;
    // The seed is passed as the text to restore only when the dialog has no status bar.
    if (!dlg->HasStatusBar()) restore = QString::number(fTopSeed);
    dlg->SetErrorStatus(fTopSeedEdit, r.message, pos, -1, restore);
  } else {
    MessageDlg(this, TMsgType::Error, r.message);
    // The count goes back to the seed and keeps focus, so it must be corrected before leaving.
    fTopSeedEdit->setCurrentText(QString::number(fTopSeed));
    fTopSeedEdit->setFocus(Qt::OtherFocusReason);
  }
  return false;
}
