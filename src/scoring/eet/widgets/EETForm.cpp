/*
 * Runs the worksheet window: ten sample rows and a missed-impulse row, header fields, and a
 * precision choice. Each edit, precision change or change of the missing impulse rebuilds a
 * TEETSheet from the controls through Sheet and runs ComputeEETFigures. The differences go into
 * the grid's last column and the other figures into read-only fields; the form keeps no figures of
 * its own. A time cell is rewritten at the chosen precision when it holds a time. A cell that does
 * not is held by the grid and keeps the selection, tracked by fCheckSt with fLastRow and fLastCol,
 * until it does. Preview hands the same sheet to the report job.
 */
#include "scoring/eet/widgets/EETForm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "common/Format.h"
#include "common/Prompt.h"
#include "scoring/eet/EETReport.h"
#include "scoring/eet/widgets/EETControls.h"
#include "scoring/eet/widgets/EETGrid.h"
#include "scoring/reports/ReportJob.h"
#include "ui/RadioGroup.h"

namespace {

// Figure fields are read-only and take no focus, so tabbing passes them by.
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
  auto* e = EETNamed(new QLineEdit(parent), name);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

QLabel* Label(TMsg text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(MsgText(text), parent);
  l->setBuddy(buddy);
  return l;
}

}  // namespace

TEETForm::TEETForm(QWidget* parent) : TCheckDialog(parent) {
  setObjectName(QStringLiteral("EETForm"));
  setWindowTitle(MsgText(TMsg::EETWorksheetCaption));
  BuildControls();
  // Sample rows may be edited from the bib through System B; the missed row only in its bib and
  // System B cells, since its System A cell holds a fixed text.
  fGrid->SetEditable([](int row, int col) {
    if (row < kEETSamples) return col >= kColBib && col <= kColSystemB;
    return col == kColBib || col == kColSystemB;
  });
  connect(fGrid, &TEETGrid::CellEdited, this, &TEETForm::CellEdited);
  // A recheck request is handled like an edit, so a held cell is checked again.
  connect(fGrid, &TEETGrid::RecheckRequested, this, &TEETForm::CellEdited);
  connect(fGrid, &QTableWidget::currentCellChanged, this, &TEETForm::CurrentCellChanged);
  connect(fPrecision, &QComboBox::currentIndexChanged, this, [this] { PrecisionChanged(); });
  connect(fToDMissing, &TRadioGroup::ItemIndexChanged, this, [this] { Recompute(); });
  connect(fPreviewBtn, &QPushButton::clicked, this, [this] { Preview(); });
  Recompute();
}

TEETForm::~TEETForm() {
  // The grid goes with the dialog's children, after this object: it must not call back.
  for (QObject* control : std::initializer_list<QObject*>{fGrid, fPrecision, fToDMissing})
    control->disconnect(this);
}

void TEETForm::BuildControls() {
  fDate = EETNamed(new QDateEdit(QDate::currentDate(), this), "DateTimePicker");
  fDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  fDate->setCalendarPopup(true);
  fEvent = EETNamed(new QLineEdit(this), "EventEdit");
  fChiefTC = EETNamed(new QLineEdit(this), "ChiefTCEdit");
  // Index -1 means no gender is chosen; Sheet turns that into Both.
  fGender = EETRadioGroup(this, "GenderRadioGroup", TMsg::EETGenderGroup,
                          {MsgText(TMsg::EETWomen), MsgText(TMsg::EETMen)}, -1);
  fRun =
      EETRadioGroup(this, "RunRadioGroup", TMsg::EETRunGroup, {QStringLiteral("1"), QStringLiteral("2")}, 0);
  fToDMissing = EETRadioGroup(this, "ToDMissingRadioGroup", TMsg::EETToDMissingGroup,
                              {MsgText(TMsg::EETStart), MsgText(TMsg::EETFinish)}, 1);

  const QStringList headings = {MsgText(TMsg::EETColSample), MsgText(TMsg::EETColBib),
                                MsgText(TMsg::EETColSystemA), MsgText(TMsg::EETColSystemB),
                                MsgText(TMsg::EETColDifference)};
  fGrid = EETNamed(new TEETGrid(kEETSamples + 1, headings, kEETSamples, this), "EETStringGrid");
  for (int r = 0; r < kEETSamples; ++r) fGrid->SetText(r, kColSample, QString::number(r + 1));
  // These fixed texts of the missed row stay, because Recompute writes differences only into the
  // sample rows.
  fGrid->SetText(kMissedRow, kColSample, MsgText(TMsg::EETRowMissed));
  fGrid->SetText(kMissedRow, kColSystemA, MsgText(TMsg::EETCellMissing));
  fGrid->SetText(kMissedRow, kColDifference, MsgText(TMsg::EETNotAvailable));

  fPrecision = EETNamed(new QComboBox(this), "PrecisionComboBox");
  fPrecision->addItems({MsgText(TMsg::EETPrecision0), MsgText(TMsg::EETPrecision1),
                        MsgText(TMsg::EETPrecision2), MsgText(TMsg::EETPrecision3)});
  // Index 1 is four decimals; SetSheet replaces it with the sheet's own precision.
  fPrecision->setCurrentIndex(1);
  auto* note = EETNamed(new QLabel(MsgText(TMsg::EETPrecisionNote), this), "PrecisionNoteLabel");
  note->setWordWrap(true);

  fDifference = ReadOnlyEdit(this, "DifferenceEdit");
  fCorrection = ReadOnlyEdit(this, "CorrectionEdit");
  fReplacement = ReadOnlyEdit(this, "ReplacementToDEdit");
  fCalculatedNet = ReadOnlyEdit(this, "CalculatedNetEdit");
  fCalculatedNetLabel = Label(TMsg::EETCalculatedNet, fCalculatedNet, this);

  fPreviewBtn = EETNamed(new QPushButton(MsgText(TMsg::EETPreview), this), "PreviewBtn");
  fPreviewBtn->setToolTip(MsgText(TMsg::EETPreviewHint));
  QDialogButtonBox* buttons = MakeButtonBox(true);
  // The worksheet computes and prints; there is nothing to cancel.
  QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  buttons->removeButton(cancel);
  delete cancel;

  auto* fields = new QGridLayout;
  fields->addWidget(Label(TMsg::EETDateLabel, fDate, this), 0, 0);
  fields->addWidget(fDate, 0, 1);
  fields->addWidget(Label(TMsg::EETEventLabel, fEvent, this), 0, 2);
  fields->addWidget(fEvent, 0, 3);
  fields->addWidget(Label(TMsg::EETChiefTCLabel, fChiefTC, this), 1, 0);
  fields->addWidget(fChiefTC, 1, 1, 1, 3);
  auto* groups = new QHBoxLayout;
  groups->addWidget(fGender);
  groups->addWidget(fRun);
  groups->addWidget(fToDMissing);
  groups->addStretch();

  auto* precision = new QHBoxLayout;
  precision->addWidget(Label(TMsg::EETPrecisionLabel, fPrecision, this));
  precision->addWidget(fPrecision);
  precision->addWidget(note, 1);

  auto* figures = new QGridLayout;
  figures->addWidget(Label(TMsg::EETDifferenceLabel, fDifference, this), 0, 0);
  figures->addWidget(fDifference, 0, 1);
  figures->addWidget(Label(TMsg::EETCorrectionLabel, fCorrection, this), 0, 2);
  figures->addWidget(fCorrection, 0, 3);
  figures->addWidget(Label(TMsg::EETReplacementToD, fReplacement, this), 1, 0);
  figures->addWidget(fReplacement, 1, 1);
  figures->addWidget(fCalculatedNetLabel, 1, 2);
  figures->addWidget(fCalculatedNet, 1, 3);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(fPreviewBtn);
  bottom->addStretch();
  bottom->addWidget(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(groups);
  layout->addWidget(fGrid, 1);
  layout->addLayout(precision);
  layout->addLayout(figures);
  layout->addLayout(bottom);
  resize(640, 560);
}

int TEETForm::Precision() const {
  // currentIndex is -1 for an empty combo box; that is read as precision 0.
  return std::max(0, fPrecision->currentIndex());
}

void TEETForm::SetPrecision(int precision) {
  // Picking the index already shown emits no currentIndexChanged, so PrecisionChanged is called
  // directly; either way every time cell is rewritten and the figures recomputed.
  if (precision == Precision())
    PrecisionChanged();
  else
    fPrecision->setCurrentIndex(precision);
}

void TEETForm::SetExistingToD(TDateTime tod) {
  fExists = tod;
  Recompute();
}

void TEETForm::SetMainFrm(bool mainFrm) {
  // In main-frame mode the OK and Help buttons, found by object name, are hidden, together with
  // the calculated net time and its label.
  fMainFrm = mainFrm;
  for (const char* name : {"OKBtn", "HelpBtn"})
    if (auto* b = findChild<QPushButton*>(QString::fromLatin1(name))) b->setVisible(!mainFrm);
  fCalculatedNet->setVisible(!mainFrm);
  fCalculatedNetLabel->setVisible(!mainFrm);
}

TEETSheet TEETForm::Sheet() const {
  TEETSheet s;
  s.precision = Precision();
  s.header.date = DateToDateTime(fDate->date());
  s.header.event = fEvent->text();
  const int gender = fGender->ItemIndex();
  // Index 0 gives Women, 1 gives Men, and no choice gives Both; SetSheet maps these back the same
  // way.
  s.header.gender = gender == 0 ? Women : gender == 1 ? Men : Both;
  s.header.run = fRun->ItemIndex() == 1 ? 2 : 1;
  s.header.chiefTC = fChiefTC->text();
  s.header.missing = fToDMissing->ItemIndex() == 0 ? TEETMissing::Start : TEETMissing::Finish;
  for (int r = 0; r < kEETSamples; ++r)
    s.samples[r] = {fGrid->Text(r, kColBib), fGrid->Text(r, kColSystemA), fGrid->Text(r, kColSystemB)};
  s.missedBib = fGrid->Text(kMissedRow, kColBib);
  s.missedSystemB = fGrid->Text(kMissedRow, kColSystemB);
  s.existing = fExists;
  return s;
}

void TEETForm::SetSheet(const TEETSheet& sheet) {
  const TEETHeader& h = sheet.header;
  // A date <= 0, such as NoTime, shows today.
  fDate->setDate(h.date > 0 ? DateTimeToDate(h.date) : QDate::currentDate());
  fEvent->setText(h.event);
  fGender->SetItemIndex(h.gender == Women ? 0 : h.gender == Men ? 1 : -1);
  fRun->SetItemIndex(h.run == 2 ? 1 : 0);
  fChiefTC->setText(h.chiefTC);
  fToDMissing->SetItemIndex(h.missing == TEETMissing::Start ? 0 : 1);
  for (int r = 0; r < kEETSamples; ++r) {
    fGrid->SetText(r, kColBib, sheet.samples[r].bib);
    fGrid->SetText(r, kColSystemA, sheet.samples[r].systemA);
    fGrid->SetText(r, kColSystemB, sheet.samples[r].systemB);
  }
  fGrid->SetText(kMissedRow, kColBib, sheet.missedBib);
  fGrid->SetText(kMissedRow, kColSystemB, sheet.missedSystemB);
  // fExists is set before SetPrecision because the recompute that SetPrecision ends in uses it for
  // the net time.
  fExists = sheet.existing;
  SetPrecision(std::clamp(sheet.precision, 0, kEETMaxPrecision));
}

bool TEETForm::IsTimeCell(int row, int col) const {
  // Time cells are System A in the sample rows and System B in every row, the missed row included.
  return (col == kColSystemA && row < kEETSamples) || col == kColSystemB;
}

void TEETForm::PrecisionChanged() {
  const int p = Precision();
  for (int r = 0; r <= kMissedRow; ++r)
    for (int c : {kColSystemA, kColSystemB}) {
      if (!IsTimeCell(r, c)) continue;
      // A cell that is not a time is left as typed; NormalizeEETTime keeps an empty cell empty.
      if (const auto shown = NormalizeEETTime(fGrid->Text(r, c), p)) fGrid->SetText(r, c, *shown);
    }
  Recompute();
}

void TEETForm::Recompute() {
  const TEETFigures f = ComputeEETFigures(Sheet());
  for (int r = 0; r < kEETSamples; ++r) fGrid->SetText(r, kColDifference, f.differences[r]);
  fDifference->setText(f.total);
  fCorrection->setText(f.correction);
  fReplacement->setText(f.replacement);
  fCalculatedNet->setText(f.netTime);
}

void TEETForm::CellEdited(int row, int col) {
  if (IsTimeCell(row, col)) {
    const QString text = fGrid->Text(row, col);
    // A valid time is rewritten at the current precision; if it is the held cell in error, the
    // error state ends and the grid releases the cell.
    if (const auto shown = NormalizeEETTime(text, Precision())) {
      fGrid->SetText(row, col, *shown);
      if (fCheckSt == TEETGrid::csError && row == fLastRow && col == fLastCol) {
        fCheckSt = TEETGrid::csIdle;
        fGrid->ReleaseCell();
      }
    } else if (fCheckSt != TEETGrid::csError || (row == fLastRow && col == fLastCol)) {
      fCheckSt = TEETGrid::csError;
      fLastRow = row;
      fLastCol = col;
      fGrid->HoldCell(row, col);
      // Shown once the grid has finished with the edit that ended here.
      QTimer::singleShot(0, this, &TEETForm::ShowCellError);
    }
  }
  // Figures are recomputed even after an error; a row without a valid time gets an empty
  // difference.
  Recompute();
}

void TEETForm::ShowCellError() {
  // The deferred call may run after the cell was already corrected; then nothing is shown.
  if (fCheckSt != TEETGrid::csError) return;
  SelectCell(fLastRow, fLastCol);
  Prompt().Show(TMsgType::Error,
                FormatMsg(TMsg::EETCellNotValidTime, {fGrid->Text(fLastRow, fLastCol).trimmed()}));
  // The cell is selected again after the message, so the held cell is current once the prompt is
  // gone.
  SelectCell(fLastRow, fLastCol);
  if (!fGrid->Editing()) fGrid->setFocus();
}

void TEETForm::SelectCell(int row, int col) {
  // csInSelect makes CurrentCellChanged ignore the move this causes; the earlier state is put
  // back, so an error state survives.
  const TEETGrid::TCheckState state = fCheckSt;
  fCheckSt = TEETGrid::csInSelect;
  fGrid->setCurrentCell(row, col);
  fCheckSt = state;
}

void TEETForm::CurrentCellChanged(int row, int col, int, int) {
  if (fCheckSt == TEETGrid::csInSelect || row < 0 || col < 0) return;
  if (fCheckSt == TEETGrid::csError) {
    // The cell in error keeps the selection until it holds a time.
    if (row != fLastRow || col != fLastCol)
      QTimer::singleShot(0, this, [this] { SelectCell(fLastRow, fLastCol); });
    return;
  }
  // Only moves made while idle are recorded as the last cell.
  fLastRow = row;
  fLastCol = col;
}

void TEETForm::Preview() {
  try {
    // Errors from building or running the report are shown as a prompt, and the worksheet stays
    // open.
    RunReport(EETWorksheetJob(Sheet()));
  } catch (const EGatelogError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
  }
}

void TEETForm::HelpClicked() {
  if (fShowHelp) fShowHelp(this, kHelpContext);
}
