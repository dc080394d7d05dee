// The main window's "Racer EET" command: the EET creator for the first selected racer.
#include <QAction>

#include <climits>

#include "app/HelpViewer.h"
#include "app/SkiRacerForm.h"
#include "app/logic/AppConfig.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "scoring/eet/widgets/EETCreatorForm.h"
#include "ui/StringRowGrid.h"

void TSkiRacerForm::CreateEETAction() {
  auto* a = new QAction(MsgText(TMsg::EETMenuRacerEET), this);
  a->setObjectName(QStringLiteral("EditRacerEETAction"));
  connect(a, &QAction::triggered, this, [this] { RunCommand([this] { EditRacerEET(); }); });
  fActions[TMainAction::EditRacerEET] = a;
}

void TSkiRacerForm::EditRacerEET() {
  // The first selected row's bib, when it is a positive number.
  int bib = 0;
  const std::vector<int> rows = fGrid->SelectedRows();
  if (!rows.empty() && rows.front() < RacerCount()) {
    const auto n = ParseInt(fGrid->Cell(rgcBib, rows.front()));
    if (n && *n > 0 && *n <= INT_MAX) bib = static_cast<int>(*n);
  }
  WithEventStream([&] {
    if (TSkiRacerStream* stream = Stream().RacerStream()) ShowEETCreator(this, *stream, bib, ShowHelpTopic);
  });
}
