/*
 * A dialog that edits one report's options through three check boxes, three radio groups and an
 * official-report button, laid out in a grid. ToControls copies each control's state from
 * TReportOptions onto the widgets, then the option values. The state covers visibility, enabling,
 * hint, caption and items. FromControls writes the widgets' values back. InitDialog records the
 * values on entry, so that done can keep the edited values on OK or restore the recorded ones on
 * any other result.
 */
#include "scoring/reports/widgets/PrintOptionsForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/RadioGroup.h"

namespace {

// Sets a widget's object name and returns the widget, so it can be created, named and stored in
// one expression.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

void Apply(QWidget* w, const TOptionControlState& s) {
  w->setVisible(s.visible);
  w->setEnabled(s.enabled);
  w->setToolTip(s.hint);
  // Check boxes and push buttons are both QAbstractButton, so both take the caption as their text.
  if (auto* box = qobject_cast<QAbstractButton*>(w)) box->setText(s.caption);
  // A radio group takes the caption as its title and gets its item list replaced.
  if (auto* group = qobject_cast<TRadioGroup*>(w)) {
    group->setTitle(s.caption);
    group->SetItems(s.items);
  }
}

}  // namespace

TPrintOptionsForm::TPrintOptionsForm(TReportOptions& options, QWidget* parent)
    : TCheckDialog(parent), fOptions(options) {
  setObjectName(QStringLiteral("PrintOptionsForm"));
  setWindowTitle(MsgText(TMsg::OptionsCaption));
  fHeader = Named(new QCheckBox(this), "HeaderCheckBox");
  fOfficial = Named(new QCheckBox(this), "OfficialCheckBox");
  fPenalty = Named(new QCheckBox(this), "PenaltyCheckBox");
  fClubNation = Named(new TRadioGroup(this), "ClubNationRadioGroup");
  fResults = Named(new TRadioGroup(this), "ResultsRadioGroup");
  fStartBib = Named(new TRadioGroup(this), "StartBibRadioGroup");
  fOfficialReport = Named(new QPushButton(this), "OfficialReportBtn");

  auto* checks = new QVBoxLayout;
  checks->addWidget(fHeader);
  checks->addWidget(fOfficial);
  checks->addWidget(fPenalty);
  checks->addStretch();
  checks->addWidget(fOfficialReport);
  auto* grid = new QGridLayout;
  // The check column spans both rows, club/nation and start/bib stack in the middle column, and
  // results spans both rows on the right.
  grid->addLayout(checks, 0, 0, 2, 1);
  grid->addWidget(fClubNation, 0, 1);
  grid->addWidget(fStartBib, 1, 1);
  grid->addWidget(fResults, 0, 2, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(MakeButtonBox(true));

  connect(fOfficialReport, &QPushButton::clicked, this, [this] {
    // The controls are read first so that OfficialReport works on what is on screen. They are
    // shown again afterwards, since it may change values or control state.
    FromControls();
    fOptions.OfficialReport();
    ToControls();
  });
}

void TPrintOptionsForm::InitDialog() {
  // Kept so that done can restore it on Cancel.
  fBefore = fOptions.Values();
  ToControls();
}

void TPrintOptionsForm::ToControls() {
  using C = TOptionControl;
  Apply(fHeader, fOptions.State(C::Header));
  Apply(fOfficial, fOptions.State(C::Official));
  Apply(fPenalty, fOptions.State(C::Penalty));
  Apply(fClubNation, fOptions.State(C::ClubNation));
  Apply(fResults, fOptions.State(C::Results));
  Apply(fStartBib, fOptions.State(C::StartBib));
  Apply(fOfficialReport, fOptions.State(C::OfficialReport));
  // State is applied before values, so each radio group has its items before its index is set.
  const TOptionValues& v = fOptions.Values();
  fHeader->setChecked(v.header);
  fOfficial->setChecked(v.official);
  fPenalty->setChecked(v.penalty);
  fClubNation->SetItemIndex(v.clubNation);
  fResults->SetItemIndex(v.results);
  fStartBib->SetItemIndex(v.startBib);
}

void TPrintOptionsForm::FromControls() {
  // Starts from the current values so that fields with no control here keep theirs.
  TOptionValues v = fOptions.Values();
  v.header = fHeader->isChecked();
  v.official = fOfficial->isChecked();
  v.penalty = fPenalty->isChecked();
  v.clubNation = fClubNation->ItemIndex();
  v.results = fResults->ItemIndex();
  v.startBib = fStartBib->ItemIndex();
  fOptions.SetValues(v);
}

void TPrintOptionsForm::done(int result) {
  if (result == QDialog::Accepted)
    FromControls();
  else
    fOptions.SetValues(fBefore);
  TCheckDialog::done(result);
}

void TPrintOptionsForm::HelpClicked() {
  // With no help function set, Help does nothing.
  if (fShowHelp) fShowHelp(this, fOptions.Setup().helpContext);
}
