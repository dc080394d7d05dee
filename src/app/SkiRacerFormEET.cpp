// The main window's "Racer EET" command: the EET creator for the first selected racer.
#include <climits>

#include "app/HelpViewer.h"
#include "app/SkiRacerForm.h"
#include "common/Format.h"
#include "scoring/eet/widgets/EETCreatorForm.h"
#include "ui/StringRowGrid.h"

void TSkiRacerForm::EditRacerEET() {
  // The first selected racer's bib, when it is a positive number.
  int bib = 0;
  const std::vector<int> rows = SelectedRacerRows();
  if (!rows.empty()) {
    const auto n = ParseInt(fGrid->Cell(rgcBib, rows.front()));
    if (n && *n > 0 && *n <= INT_MAX) bib = static_cast<int>(*n);
  }
  WithEventStream([&] { ShowEETCreator(this, Stream().RacerStream(), bib, ShowHelpTopic); });
}
