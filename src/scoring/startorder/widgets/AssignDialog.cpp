/*
 * Builds the Assign dialog, fills it from the race's stored run settings and the program's
 * first-bib and exclude-list settings, and keeps its captions and visibility in step with the
 * chosen run and the race's scored state through SetControls. Each field check registered with the
 * base dialog applies only to the run it belongs to and clears its error otherwise. On OK, done
 * reads the controls into choices, asks for confirmation, restores the fields of the run not
 * chosen, derives the run settings to save, and writes the program's settings before the dialog
 * closes.
 */
#include "scoring/startorder/widgets/AssignDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "app/settings/SettingsLinks.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/Prompt.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/startorder/widgets/ClassSortDialog.h"
#include "scoring/startorder/widgets/SecondRunOrderFrame.h"
#include "ui/RadioGroup.h"
#include "ui/logic/CheckRules.h"

namespace {

// Sets the object name and returns the widget, so a control can be made, named and stored in one
// expression.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The maximum length caps what a user can type and so what the checks later see.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
  auto* e = Named(new QLineEdit(parent), name);
  e->setMaxLength(maxLength);
  return e;
}

// The same message serves as both the tooltip and the status-bar tip.
void Hint(QWidget* w, TMsg hint) {
  w->setToolTip(MsgText(hint));
  w->setStatusTip(MsgText(hint));
}

// A whole number the way the dialog reads its fields on OK: def when the text is not one.
int NumberOr(const QString& text, int def) {
  const std::optional<int64_t> n = ParseInt(text.trimmed());
  // The value is parsed as 64-bit first, so a number outside int, such as 3000000000, gives def
  // instead of being cut down; surrounding spaces are trimmed, so " 12 " gives 12.
  return n && *n >= INT32_MIN && *n <= INT32_MAX ? static_cast<int>(*n) : def;
}

}  // namespace

TAssignDialog::TAssignDialog(TSkiRacerStream& stream, QWidget* parent)
    : TCheckDialog(parent), fRacerStream(stream), fSettingsLinks(new TSettingsLinkList(this)) {
  setObjectName(QStringLiteral("AssignDialog"));
  setWindowTitle(MsgText(TMsg::AssignCaption));
  fStored = stream.RunSettings();
  // fForerunners starts as the stored settings; until OK only its race state follows the run
  // choice.
  fForerunners = fStored;
  fTwoRuns = RaceTypeRuns(stream.RaceType()) == 2;

  fRunNumberEdit = Named(new TRadioGroup(this), "RunNumberEdit");
  fRunNumberEdit->setTitle(MsgText(TMsg::AssignRunNumber));
  fRunNumberEdit->SetItems({QStringLiteral("1"), QStringLiteral("2")});

  fFirstRunGroup = Named(new QGroupBox(MsgText(TMsg::AssignFirstRunGroup), this), "FirstRunGroup");
  fRandomizeBox = Named(new QCheckBox(fFirstRunGroup), "RandomizeBox");
  fSortByClassBox = Named(new QCheckBox(fFirstRunGroup), "SortByClassBox");
  fTopSeedComboBox = Named(new QComboBox(fFirstRunGroup), "TopSeedComboBox");
  fTopSeedComboBox->setEditable(true);
  fTopSeedComboBox->setInsertPolicy(QComboBox::NoInsert);
  // Only 15 and 30 are listed, but the text is editable up to two characters; NoInsert keeps typed
  // values out of the list.
  fTopSeedComboBox->lineEdit()->setMaxLength(2);
  fTopSeedComboBox->addItems({QStringLiteral("15"), QStringLiteral("30")});
  Hint(fTopSeedComboBox, TMsg::AssignTopSeedCountHint);
  fSetupBtn = Named(new QPushButton(MsgText(TMsg::AssignSetup), fFirstRunGroup), "SetupBtn");
  Hint(fSetupBtn, TMsg::AssignSetupHint);
  fAssignBibBox = Named(new QCheckBox(MsgText(TMsg::AssignBibs), fFirstRunGroup), "AssignBibBox");
  Hint(fAssignBibBox, TMsg::AssignBibsHint);
  fAssignSnowSeedBox = Named(new QCheckBox(MsgText(TMsg::AssignSnowSeed), fFirstRunGroup), "AssignSnowSeedBox");
  Hint(fAssignSnowSeedBox, TMsg::AssignSnowSeedHint);
  fSnowSeedEdit = Edit(fFirstRunGroup, "SnowSeedEdit", 2);
  fSnowSeedEdit->setText(QStringLiteral("6"));
  Hint(fSnowSeedEdit, TMsg::AssignSnowSeedCountHint);

  auto* group = new QGridLayout(fFirstRunGroup);
  group->addWidget(fRandomizeBox, 0, 0, 1, 2);
  group->addWidget(fSortByClassBox, 1, 0);
  group->addWidget(fTopSeedComboBox, 1, 1);
  // The Setup button shares the top-seed cell; SetControls shows only one of them, the combo for a
  // scored race and the button otherwise.
  group->addWidget(fSetupBtn, 1, 1);
  group->addWidget(fAssignBibBox, 2, 0, 1, 2);
  group->addWidget(fAssignSnowSeedBox, 3, 0);
  group->addWidget(fSnowSeedEdit, 3, 1);

  fFirstBibEdit = Edit(this, "FirstBibEdit", 5);
  fFirstBibEdit->setText(QStringLiteral("1"));
  Hint(fFirstBibEdit, TMsg::AssignFirstBibHint);
  fFirstBibLabel = new QLabel(MsgText(TMsg::AssignFirstBib), this);
  fFirstBibLabel->setBuddy(fFirstBibEdit);
  fExcludeBibsEdit = Edit(this, "ExcludeBibsEdit", 160);
  Hint(fExcludeBibsEdit, TMsg::AssignExcludeBibsHint);
  fExcludeBibsLabel = new QLabel(MsgText(TMsg::AssignExcludeBibs), this);
  fExcludeBibsLabel->setBuddy(fExcludeBibsEdit);
  fRun2CntEdit = Edit(this, "Run2CntEdit", 4);
  Hint(fRun2CntEdit, TMsg::AssignRun2CountHint);
  fRun2CntLabel = new QLabel(MsgText(TMsg::AssignRun2Count), this);
  fRun2CntLabel->setBuddy(fRun2CntEdit);
  fSecondRunOrderFrame = new TSecondRunOrderFrame(this);
  fSecondRunOrderFrame->SetMsgToLeft(true);

  auto* fields = new QGridLayout;
  fields->addWidget(fFirstBibLabel, 0, 0);
  fields->addWidget(fFirstBibEdit, 0, 1);
  fields->addWidget(fExcludeBibsLabel, 1, 0);
  fields->addWidget(fExcludeBibsEdit, 1, 1);
  fields->addWidget(fRun2CntLabel, 2, 0);
  fields->addWidget(fRun2CntEdit, 2, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(fRunNumberEdit, 0, Qt::AlignTop);
  top->addWidget(fFirstRunGroup);
  top->addWidget(fSecondRunOrderFrame);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(fields);
  layout->addWidget(MakeButtonBox());

  // The first bib and the exclude list are the program's settings.
  fSettingsLinks->Add(new TStringLink(fFirstBibEdit, "text", PersistenceServer(), Settings::AssignDialog::Section,
                                      Settings::AssignDialog::FirstBib.key));
  fSettingsLinks->Add(new TStringLink(fExcludeBibsEdit, "text", PersistenceServer(),
                                      Settings::AssignDialog::Section, Settings::AssignDialog::ExcludedBibs.key));
  fSettingsLinks->Load();

  // The race's run settings.
  const int topSeed = fStored.frTopSeed;
  fTopSeedComboBox->setCurrentText(
      QString::number(topSeed >= kTopSeedCheck.low && topSeed <= kTopSeedCheck.high ? topSeed : 15));
  fSecondRunOrderFrame->SetRunOrder(fStored.frRunOrder);
  fSecondRunOrderFrame->SetBibboText(QString::number(fStored.frBibboSeed));
  fSecondRunOrderFrame->SetControls(fStored.frScored, fStored.frBibboSeed);
  fRun2CntEdit->setText(QString::number(fStored.frRun2Count));
  // Run 2 is preselected only for a two-run race whose state is past rsLoadRun1; a one-run race
  // always opens on run 1.
  fRunNumberEdit->SetItemIndex(fTwoRuns && fStored.frRaceState != rsLoadRun1 ? 1 : 0);
  // Reads Run() after the radio group was set above, so the race state matches the preselected
  // run.
  fForerunners.frRaceState = Run() == 1 ? rsLoadRun1 : rsLoadRun2;

  // The checks, in the order OK runs them (the Bibbo count is the frame's, last).
  AddFieldCheck(fExcludeBibsEdit, [this] { CheckExcludeBibs(); });
  AddFieldCheck(fFirstBibEdit, [this] { CheckFirstBib(); });
  // The qualifier count is checked only for run 2 of a scored race; otherwise any error on it is
  // cleared.
  AddFieldCheck(fRun2CntEdit, [this] { CheckIf(fRun2CntEdit, Run() == 2 && RaceScored(), kRun2CountCheck); });
  AddFieldCheck(fSnowSeedEdit,
                [this] { CheckIf(fSnowSeedEdit, Run() == 1 && fAssignSnowSeedBox->isChecked(), kSnowSeedCheck); });
  AddFieldCheck(fTopSeedComboBox, [this] { CheckIf(fTopSeedComboBox, Run() == 1 && RaceScored(), kTopSeedCheck); });

  // The radio group's indexes 0 and 1 stand for runs 1 and 2.
  connect(fRunNumberEdit, &TRadioGroup::ItemIndexChanged, this, [this](int i) { RunSelected(i + 1); });
  for (QCheckBox* box : {fRandomizeBox, fSortByClassBox, fAssignBibBox, fAssignSnowSeedBox})
    connect(box, &QCheckBox::toggled, this, [this] { SetControls(); });
  connect(fSetupBtn, &QPushButton::clicked, this, [this] { Setup(); });
  // Called once after the connections so the first display already matches the preselected run and
  // boxes.
  SetControls();
}

TAssignDialog::~TAssignDialog() = default;

int TAssignDialog::Run() const {
  // Index 1 gives run 2; any other index, including none selected, gives run 1.
  return fRunNumberEdit->ItemIndex() == 1 ? 2 : 1;
}

void TAssignDialog::RunSelected(int run) {
  fForerunners.frRaceState = run == 1 ? rsLoadRun1 : rsLoadRun2;
  SetControls();
}

void TAssignDialog::SetControls() {
  // A nested call made while the controls are being updated returns at once.
  if (fInSetCntrls) return;
  fInSetCntrls = true;
  const bool scored = RaceScored();
  const bool run1 = Run() == 1;
  fRunNumberEdit->setEnabled(fTwoRuns);

  // The same two boxes mean different things: in a scored race, randomizing and top seeding by
  // points; otherwise, randomizing and sorting by class.
  fRandomizeBox->setText(MsgText(scored ? TMsg::AssignRandomizeScored : TMsg::AssignRandomize));
  Hint(fRandomizeBox, scored ? TMsg::AssignRandomizeScoredHint : TMsg::AssignRandomizeHint);
  fSortByClassBox->setText(MsgText(scored ? TMsg::AssignTopSeed : TMsg::AssignSortByClass));
  Hint(fSortByClassBox, scored ? TMsg::AssignTopSeedHint : TMsg::AssignSortByClassHint);
  fTopSeedComboBox->setVisible(scored);
  // The top-seed count can be edited only while the top-seed box is checked.
  fTopSeedComboBox->setEnabled(fSortByClassBox->isChecked());
  fSetupBtn->setVisible(!scored);

  // Run 1 shows the first-run group and the bib fields; run 2 shows the second-run frame and the
  // qualifier count instead.
  fFirstRunGroup->setVisible(run1);
  for (QWidget* w : std::initializer_list<QWidget*>{fFirstBibLabel, fFirstBibEdit, fExcludeBibsLabel, fExcludeBibsEdit})
    w->setVisible(run1);
  fFirstBibEdit->setEnabled(fAssignBibBox->isChecked());
  fExcludeBibsEdit->setEnabled(fAssignBibBox->isChecked());
  fSnowSeedEdit->setEnabled(fAssignSnowSeedBox->isChecked());

  fSecondRunOrderFrame->setVisible(!run1);
  fRun2CntLabel->setVisible(!run1);
  fRun2CntEdit->setVisible(!run1);
  // The qualifier count can be edited only in a FIS race, though it stays visible for run 2 of any
  // race.
  fRun2CntEdit->setEnabled(fStored.frIsFIS);
  fInSetCntrls = false;
}

void TAssignDialog::CheckExcludeBibs() {
  // The exclude list matters only when bibs are assigned in run 1; otherwise any earlier error is
  // cleared.
  if (Run() != 1 || !fAssignBibBox->isChecked()) {
    SetErrorStatus(fExcludeBibsEdit, QString());
    return;
  }
  const TExcludedBibsResult r = ParseExcludedBibs(fExcludeBibsEdit->text());
  // Position counts from 1 and the status takes a 0-based offset; -1 stands for no position when
  // the list is valid.
  SetErrorStatus(fExcludeBibsEdit, r.Ok ? QString() : r.Message, std::nullopt, r.Ok ? -1 : r.Position - 1);
}

void TAssignDialog::CheckFirstBib() {
  if (Run() != 1 || !fAssignBibBox->isChecked()) {
    SetErrorStatus(fFirstBibEdit, QString());
    return;
  }
  // Against the exclude list as it stands in its field.
  ParseExcludedBibs(fExcludeBibsEdit->text());
  SetErrorStatus(fFirstBibEdit, FirstBibError(fFirstBibEdit->text()));
}

void TAssignDialog::CheckIf(QWidget* field, bool applies, const TAssignCheck& check) {
  if (!applies) {
    SetErrorStatus(field, QString());
    return;
  }
  // The field must hold a whole number from check.low to check.high, or check.message is shown as
  // its error.
  CheckIntegerControl(field, MsgText(check.message), check.low, check.high);
}

void TAssignDialog::Setup() {
  // The dialog lives on the stack and is modal; fClassSortDlg points to it only while Execute
  // runs.
  TClassSortDialog dlg(this);
  fClassSortDlg = &dlg;
  dlg.Execute(false);
  fClassSortDlg = nullptr;
}

TAssignChoices TAssignDialog::ReadChoices() const {
  TAssignChoices c;
  c.run = Run();
  c.randomize = fRandomizeBox->isChecked();
  c.sortByClass = fSortByClassBox->isChecked();
  // Unreadable text falls back to a default: the stored top seed and Bibbo count, first bib 1,
  // qualifier count 0.
  c.topSeed = NumberOr(fTopSeedComboBox->currentText(), fStored.frTopSeed);
  c.assignBibs = fAssignBibBox->isChecked();
  c.firstBib = NumberOr(fFirstBibEdit->text(), 1);
  // Spaces are dropped, so "3, 5" becomes "3,5".
  c.excludeBibs = QString(fExcludeBibsEdit->text()).remove(u' ');
  // -1 stands for no snow seed, whether the box is unchecked or its text is not a number.
  c.snowSeed = fAssignSnowSeedBox->isChecked() ? NumberOr(fSnowSeedEdit->text(), -1) : -1;
  c.runOrder = fSecondRunOrderFrame->RunOrder();
  c.bibboSeed = NumberOr(fSecondRunOrderFrame->BibboText(), fStored.frBibboSeed);
  c.run2Count = NumberOr(fRun2CntEdit->text(), 0);
  return c;
}

void TAssignDialog::done(int result) {
  // Cancel closes without reading the controls or saving anything.
  if (result != QDialog::Accepted) {
    TCheckDialog::done(result);
    return;
  }
  const TAssignChoices choices = ReadChoices();
  fConfirmMsg = AssignConfirmText(fStored, choices);
  // Answering No returns before TCheckDialog::done, so the dialog stays open with its entries.
  if (fShowConfirm && Prompt().Ask(TMsgType::Confirmation, fConfirmMsg, TButtons::YesNo) != TAnswer::Yes) return;

  // Only the chosen run's entries are kept: the other run's fields go back to what is stored.
  if (choices.run == 2) {
    // The settings links save these fields below, so resetting them makes a run-2 assignment write
    // back the stored first bib and exclude list unchanged.
    fFirstBibEdit->setText(ReadSetting(PersistenceServer(), Settings::AssignDialog::FirstBib));
    fExcludeBibsEdit->setText(ReadSetting(PersistenceServer(), Settings::AssignDialog::ExcludedBibs));
    fTopSeedComboBox->setCurrentText(QString::number(fStored.frTopSeed));
  } else {
    fSecondRunOrderFrame->SetRunOrder(fStored.frRunOrder);
    fSecondRunOrderFrame->SetBibboText(QString::number(fStored.frBibboSeed));
    fRun2CntEdit->setText(QString::number(fStored.frRun2Count));
  }
  // The field is rewritten without spaces before Save, so the stored exclude list matches
  // choices.excludeBibs.
  fExcludeBibsEdit->setText(QString(fExcludeBibsEdit->text()).remove(u' '));
  fChoices = choices;
  // The run settings to save are derived from the stored ones and the confirmed choices.
  fForerunners = AssignedRunSettings(fStored, fChoices);
  ParseExcludedBibs(fChoices.excludeBibs);
  fSettingsLinks->Save();
  SetFirstBibSetting(fFirstBibEdit->text());
  // The base close comes last, after the settings are written.
  TCheckDialog::done(result);
}
