/*
 * Builds the creator dialog and keeps its cells in step with the event's timer log. A change of
 * run, missing impulse or timer choice goes through OptionsChanged. It re-reads the log into fLog,
 * refills the timer-B drop-down and fills both time columns of every sample row again. Editing a
 * bib cell refreshes only that row, and leaving the bib field refreshes only the other time of
 * day. The drop-down's delegate asks the form for each item's text, colour and weight, which come
 * from the owner bib stored on the item. MakeSheet gathers the fields into a TEETSheet, and
 * ShowEETCreator passes it to the worksheet once the dialog is accepted.
 */
#include "scoring/eet/widgets/EETCreatorForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "app/settings/PersistenceServer.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/eet/widgets/EETControls.h"
#include "scoring/eet/widgets/EETGrid.h"
#include "ui/RadioGroup.h"
#include "timing/protocols/Timers.h"

namespace {

// FillMissingList stores this on each item; the ListItem methods compare it with the typed bib
// after NormalizedBib.
constexpr int kOwnerRole = Qt::UserRole + 1;  // the bib of the impulse's racer ("" nobody's)

const QColor kNobodysColor(0x00, 0x80, 0x00);
const QColor kMissedColor(0x00, 0x00, 0x00);
const QColor kOthersColor(0xff, 0x00, 0x00);

// The drop-down of the timer-B list: each time in its owner's colour, another racer's bib after it.
class TMissingListDelegate : public QStyledItemDelegate {
 public:
  TMissingListDelegate(const TEETCreatorForm& form, QObject* parent)
      : QStyledItemDelegate(parent), fForm(form) {}

 protected:
  // Only the text, colour and bold weight are replaced; everything else comes from the default
  // style option for the item.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = fForm.ListItemText(index.row());
    option->palette.setColor(QPalette::Text, fForm.ListItemColor(index.row()));
    option->font.setBold(fForm.ListItemBold(index.row()));
  }

 private:
  const TEETCreatorForm& fForm;
};

}  // namespace

TEETCreatorForm::TEETCreatorForm(TSkiRacerStream& skiFile, QWidget* parent)
    : TBaseDialog(parent), fSkiFile(skiFile) {
  setObjectName(QStringLiteral("EETCreatorForm"));
  setWindowTitle(MsgText(TMsg::EETCreatorCaption));
  // Without a persistence server the precision is index 1, that is four decimals.
  fPrecision = HasPersistenceServer() ? ConfiguredTimersMicroDigits() : 1;

  fBibMissing = EETNamed(new QLineEdit(this), "BibMissingEdit");
  fMissingToD = EETNamed(new QComboBox(this), "MissingToDComboBox");
  // Editable with NoInsert: the user may type a hand time, which is never added to the list;
  // MakeSheet and FillInBibs read it through currentText.
  fMissingToD->setEditable(true);
  fMissingToD->setInsertPolicy(QComboBox::NoInsert);
  fMissingToD->setItemDelegate(new TMissingListDelegate(*this, fMissingToD));
  // The popup is widened to the widest expected item text plus four average characters, because
  // the delegate appends another racer's bib to some times.
  fMissingToD->view()->setMinimumWidth(
      fMissingToD->view()->fontMetrics().horizontalAdvance(MsgText(TMsg::EETListWidest)) +
      4 * fMissingToD->view()->fontMetrics().averageCharWidth());
  fExistingToD = EETNamed(new QLineEdit(this), "ExistingToDEdit");
  fExistingToD->setReadOnly(true);
  fExistingToD->setFocusPolicy(Qt::NoFocus);
  fExistingLabel = EETNamed(new QLabel(MsgText(TMsg::EETExistingToDLabel), this), "ExistingToDLabel");
  fExistingLabel->setBuddy(fExistingToD);

  // Clamped so that an unset or out-of-range run still picks an item; for example, 0 becomes run
  // 1, which is item 0.
  const int run = std::clamp(fSkiFile.RunNumber(), 1, kRunCount);
  fRunNumber = EETRadioGroup(this, "RunNumberRadioGroup", TMsg::EETRunGroup,
                             {QStringLiteral("1"), QStringLiteral("2")}, run - 1);
  fStartFinish = EETRadioGroup(this, "StartFinishRadioGroup", TMsg::EETMissingGroup,
                               {MsgText(TMsg::EETStart), MsgText(TMsg::EETFinish)}, 1);
  fReplaceUsing = EETRadioGroup(this, "ReplaceUsingRadioGroup", TMsg::EETReplaceUsingGroup,
                                {MsgText(TMsg::EETTimerB), MsgText(TMsg::EETHandTimes)}, 0);
  fFillInBtn = EETNamed(new QPushButton(MsgText(TMsg::EETFillInBibs), this), "FillInBtn");

  const QStringList headings = {MsgText(TMsg::EETColSample), MsgText(TMsg::EETColBib),
                                MsgText(TMsg::EETColSystemA), MsgText(TMsg::EETColSystemB)};
  fGrid = EETNamed(new TEETGrid(kEETSamples, headings, kEETSamples, this), "FillInStringGrid");
  for (int r = 0; r < kEETSamples; ++r) fGrid->SetText(r, kColSample, QString::number(r + 1));
  // Only bibs are typed here; both time columns are filled from the log.
  fGrid->SetEditable([](int, int col) { return col == kColBib; });

  QDialogButtonBox* buttons = MakeButtonBox(true);
  // Enter in the bib field ends the field; it does not create the worksheet.
  buttons->button(QDialogButtonBox::Ok)->setText(MsgText(TMsg::EETCreate));
  buttons->button(QDialogButtonBox::Ok)->setDefault(false);
  // Auto-default is also cleared on every push button, because a focused auto-default button would
  // otherwise take Enter.
  for (QAbstractButton* b : buttons->buttons())
    if (auto* pb = qobject_cast<QPushButton*>(b)) pb->setAutoDefault(false);
  buttons->button(QDialogButtonBox::Cancel)->setText(MsgText(TMsg::EETCancel));

  auto* fields = new QGridLayout;
  auto* bibLabel = new QLabel(MsgText(TMsg::EETBibMissingLabel), this);
  bibLabel->setBuddy(fBibMissing);
  auto* todLabel = new QLabel(MsgText(TMsg::EETMissingToDLabel), this);
  todLabel->setBuddy(fMissingToD);
  fields->addWidget(bibLabel, 0, 0);
  fields->addWidget(fBibMissing, 0, 1);
  fields->addWidget(todLabel, 1, 0);
  fields->addWidget(fMissingToD, 1, 1);
  fields->addWidget(fExistingLabel, 2, 0);
  fields->addWidget(fExistingToD, 2, 1);
  auto* groups = new QHBoxLayout;
  groups->addWidget(fRunNumber);
  groups->addWidget(fStartFinish);
  groups->addWidget(fReplaceUsing);
  auto* top = new QHBoxLayout;
  top->addLayout(fields, 1);
  top->addLayout(groups);
  auto* fillIn = new QHBoxLayout;
  fillIn->addWidget(fFillInBtn);
  fillIn->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(fillIn);
  layout->addWidget(fGrid, 1);
  layout->addWidget(buttons);
  resize(620, 520);

  // editingFinished fires both on Enter and on losing focus, so BibLeft may run more than once for
  // the same bib; fWarnedBib keeps the warning to one.
  connect(fBibMissing, &QLineEdit::editingFinished, this, [this] { BibLeft(); });
  for (TRadioGroup* g : {fRunNumber, fStartFinish, fReplaceUsing})
    connect(g, &TRadioGroup::ItemIndexChanged, this, [this] { OptionsChanged(); });
  connect(fFillInBtn, &QPushButton::clicked, this, [this] { FillInBibs(); });
  connect(fGrid, &TEETGrid::CellEdited, this, &TEETCreatorForm::CellEdited);
  connect(fGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
    // Moves made while fCheckSt is not idle, as during FillInBibs, are not recorded, and neither
    // is the row -1 reported when the grid has no current cell.
    if (fCheckSt != TEETGrid::csIdle || row < 0) return;
    fLastRow = row;
    fLastCol = col;
  });
  // Runs last because it reads every control built above; it sets the label, the existing time,
  // the log, the list and the rows for the initial choices.
  OptionsChanged();
}

TEETCreatorForm::~TEETCreatorForm() {
  // The controls go with the dialog's children, after this object: they must not call back.
  for (QObject* control :
       std::initializer_list<QObject*>{fGrid, fBibMissing, fRunNumber, fStartFinish, fReplaceUsing})
    control->disconnect(this);
}

QString TEETCreatorForm::Bib() const {
  return fBibMissing->text().trimmed();
}

void TEETCreatorForm::SetBib(const QString& bib) {
  fBibMissing->setText(bib);
  UpdateExisting(false);
}

int TEETCreatorForm::Run() const {
  // Index 1 gives run 2; any other index, including -1 for no choice, gives run 1.
  return fRunNumber->ItemIndex() == 1 ? 2 : 1;
}

TEETMissing TEETCreatorForm::Missing() const {
  return fStartFinish->ItemIndex() == 0 ? TEETMissing::Start : TEETMissing::Finish;
}

bool TEETCreatorForm::UseTimerB() const {
  // Any index but 1, including no choice, counts as timer B.
  return fReplaceUsing->ItemIndex() != 1;
}

void TEETCreatorForm::BibLeft() {
  UpdateExisting(true);
  // The missed racer's own impulse is marked in the drop-down.
  fMissingToD->view()->viewport()->update();
}

void TEETCreatorForm::UpdateExisting(bool warn) {
  // Everything is cleared first, so an error, an unknown bib or a bib without the other impulse
  // all leave the field empty.
  fExists = NoTime;
  fExistingToD->clear();
  const QString bib = Bib();
  std::optional<TDateTime> existing;
  try {
    existing = EETExistingToD(fSkiFile.SkiRacerDB(), bib, Run(), Missing());
  } catch (const EGatelogError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
    return;
  }
  if (!existing) {
    // Warns only when asked to, for a non-empty bib that differs from the one last warned about; a
    // found bib clears the memory below, so the same unknown bib warns again after a known one.
    if (warn && !bib.isEmpty() && bib != fWarnedBib) {
      fWarnedBib = bib;
      Prompt().Show(TMsgType::Warning, FormatMsg(TMsg::EETBibNotInRace, {bib}));
    }
    return;
  }
  fWarnedBib.clear();
  fExists = *existing;
  // A racer in the race without the other impulse gives a value <= 0: fExists keeps it, but the
  // field stays empty.
  if (fExists > 0) fExistingToD->setText(EETTimeText(fExists, fPrecision));
}

void TEETCreatorForm::OptionsChanged() {
  fExistingLabel->setText(
      MsgText(Missing() == TEETMissing::Start ? TMsg::EETExistingFinishLabel : TMsg::EETExistingStartLabel));
  UpdateExisting(false);
  // ReadLog must come before the two fills below, since both read fLog.
  ReadLog();
  FillMissingList();
  FillAllRowTimes();
}

void TEETCreatorForm::ReadLog() {
  try {
    fLog = ReadEETRunLog(fSkiFile.SkiRacerDB(), Run(), Missing());
  } catch (const EGatelogError& e) {
    // On error the log is emptied, so the list and the rows come out empty rather than stale.
    fLog = TEETRunLog();
    Prompt().Show(TMsgType::Error, e.Message());
  }
}

void TEETCreatorForm::FillMissingList() {
  // clear() wipes the edit text, so the typed or picked time is saved and written back with no
  // item selected; a typed hand time survives a change of options. With hand times chosen, the
  // list stays empty.
  const QString typed = fMissingToD->currentText();
  fMissingToD->clear();
  if (UseTimerB()) {
    for (const TLoggedImpulse& i : fLog.timerB) {
      fMissingToD->addItem(EETTimeText(i.tod, fPrecision));
      fMissingToD->setItemData(fMissingToD->count() - 1, i.bib, kOwnerRole);
    }
  }
  fMissingToD->setCurrentIndex(-1);
  fMissingToD->setEditText(typed);
}

int TEETCreatorForm::ListCount() const {
  return fMissingToD->count();
}

QString TEETCreatorForm::ListItemText(int index) const {
  const QString owner = fMissingToD->itemData(index, kOwnerRole).toString();
  const QString time = fMissingToD->itemText(index);
  // Nobody's impulse and the missed racer's own impulse show the bare time; any other racer's
  // impulse gets that racer's bib appended.
  if (owner.isEmpty() || owner == NormalizedBib(Bib())) return time;
  return time + MsgText(TMsg::EETListBib) + owner;
}

QColor TEETCreatorForm::ListItemColor(int index) const {
  const QString owner = fMissingToD->itemData(index, kOwnerRole).toString();
  if (owner.isEmpty()) return kNobodysColor;
  return owner == NormalizedBib(Bib()) ? kMissedColor : kOthersColor;
}

bool TEETCreatorForm::ListItemBold(int index) const {
  const QString owner = fMissingToD->itemData(index, kOwnerRole).toString();
  return !owner.isEmpty() && owner == NormalizedBib(Bib());
}

void TEETCreatorForm::FillRowTimes(int row) {
  const QString bib = fGrid->Text(row, kColBib).trimmed();
  // An empty bib clears both time cells; otherwise EETSampleRow looks the bib up in fLog at the
  // sheet's precision.
  const TEETRow times = bib.isEmpty() ? TEETRow() : EETSampleRow(fLog, bib, fPrecision, UseTimerB());
  fGrid->SetText(row, kColSystemA, times.systemA);
  fGrid->SetText(row, kColSystemB, times.systemB);
}

void TEETCreatorForm::FillAllRowTimes() {
  for (int r = 0; r < kEETSamples; ++r) FillRowTimes(r);
}

void TEETCreatorForm::CellEdited(int row, int col) {
  if (col == kColBib) FillRowTimes(row);
}

void TEETCreatorForm::FillInBibs() {
  QStringList bibs;
  try {
    // Takes the log, the chosen or typed System B time of the missed impulse, and the missed bib.
    bibs = FillInEETBibs(fLog, fMissingToD->currentText(), Bib());
  } catch (const EGatelogError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
    return;
  }
  // Writing the bibs under csInSelect keeps the current-cell handler from recording these moves.
  // Rows past the returned list keep what they held, and the time columns of all ten rows are then
  // filled again.
  fCheckSt = TEETGrid::csInSelect;
  for (int r = 0; r < bibs.size(); ++r) fGrid->SetText(r, kColBib, bibs[r]);
  fCheckSt = TEETGrid::csIdle;
  FillAllRowTimes();
}

TEETSheet TEETCreatorForm::MakeSheet() {
  TEETSheet s;
  TSkiRacerDB& db = fSkiFile.SkiRacerDB();
  const QString bib = Bib();
  const std::optional<TSkiRacerRecord> racer = db.FindLiveRacer(bib);
  // A bib not found among live racers leaves the gender as Both, which the sheet treats as not
  // known.
  const TGender gender = racer ? racer->srGender : Both;
  s.header = EETHeaderOfRace(fSkiFile.FISRaceInfo(), fSkiFile.RaceCode(), Run(), Missing(), gender);
  s.precision = fPrecision;
  for (int r = 0; r < kEETSamples; ++r)
    s.samples[r] = {fGrid->Text(r, kColBib), fGrid->Text(r, kColSystemA), fGrid->Text(r, kColSystemB)};
  s.missedBib = bib;
  s.missedSystemB = fMissingToD->currentText().trimmed();
  // NoTime and any other non-positive value become 0, which the sheet reads as no existing
  // impulse.
  s.existing = fExists > 0 ? fExists : 0;
  return s;
}

void TEETCreatorForm::HelpClicked() {
  if (fShowHelp) fShowHelp(this, kHelpContext);
}

void ShowEETCreator(QWidget* owner, TSkiRacerStream& skiFile, int bib,
                    std::function<void(QWidget*, int)> showHelp) {
  // Both dialogs live on the stack, so they are gone when this returns; MakeSheet runs after exec,
  // while the creator still exists.
  TEETCreatorForm creator(skiFile, owner);
  creator.SetHelp(showHelp);
  // SetBib fills in the existing time without a warning, because only leaving the field warns.
  if (bib > 0) creator.SetBib(QString::number(bib));
  if (creator.exec() != QDialog::Accepted) return;
  TEETForm sheet(owner);
  sheet.SetHelp(showHelp);
  sheet.SetSheet(creator.MakeSheet());
  sheet.exec();
}
