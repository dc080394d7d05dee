// The gatelog desktop program.

#include <QApplication>

#include "app/AppIdentity.h"
#include "app/EventFilesDb.h"
#include "app/HelpViewer.h"
#include "app/ShutdownSignals.h"
#include "app/SkiRacerForm.h"
#include "app/logic/AppStartup.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/SkiRacerDB.h"
#include "scoring/reports/widgets/QtPrinterList.h"
#include "scoring/reports/widgets/ReportWindows.h"
#include "timing/console/widgets/RaceCourseForm.h"
#include "ui/MessageBoxPrompt.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  InitNumericLocale();
  SetApplicationIdentity();

  TMessageBoxPrompt prompt;
  prompt.SetHelpHandler(ShowHelpTopic);
  TScopedPrompt installedPrompt(prompt);

  TStartedProgram started;
  try {
    started = StartProgram(ProcessStartupEnvironment());
  } catch (const EGatelogError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
    return 1;
  }

  // Reports print on the system's printers through the preview and the options dialog.
  TQtPrinterList printers;
  Printer().SetPrinterList(&printers);

  int result = 0;
  {
    TDbEventFiles files;
    TSkiRacerFormOptions options;
    options.commandLineFile = started.args.eventFile;
    TSkiRacerForm form(files, options);
    // The timing window, hidden until "Time Run".
    TRaceCourseForm timing;
    form.SetTimingWindow(&timing);
    TReportWindows reportWindows(&form);
    reportWindows.SetHelp(ShowHelpTopic);
    TScopedReportHost reportHost(reportWindows);
    // Log-out, shutdown, a closed terminal or Ctrl+C end the program as Exit does.
    TShutdownSignals shutdownSignals([&form](int) { form.CloseForShutdown(); });
    form.show();
    result = QApplication::exec();
  }
  // A transaction left open is rolled back and the event file closed with its bookkeeping.
  TSkiRacerDB::ReleaseAllDBs();
  // The settings store goes last: the window stores its placement when it is destroyed.
  Printer().SetPrinterList(nullptr);
  started.store.reset();
  return result;
}
