// The main window's "Export to Excel": the export dialog over the open event file, its race list
// and current race, and the timer's sub-millisecond digits.
#include "app/ExportForm.h"
#include "app/SkiRacerForm.h"
#include "timing/protocols/Timers.h"

#include <QComboBox>

void TSkiRacerForm::FileExportExcel() {
  // The selector's races without its last entry, "-- Add New Race --".
  QStringList races;
  for (int i = 0; i + 1 < fRaceSelector->count(); ++i) races << fRaceSelector->itemText(i);
  ShowExportForm(this, races, TimerAMicroDigits(), fFileName, fRaceSelector->currentIndex());
}
