#pragma once
// The windows of a report as the tests see them: records what the report asked of them and
// what the preview showed; answers the options dialog as told.

#include <QString>
#include <QStringList>

#include "scoring/reports/ReportJob.h"

class TRecordingReportHost : public IReportHost {
 public:
  bool answerOK = true;
  bool tickPenalty = false;
  int optionsShown = 0;
  int previews = 0;
  int directPrints = 0;
  TReportSetup shownSetup;
  QStringList previewLines;
  TReportPages pages;
  QString title;

  bool ExecuteOptions(TReportOptions& options, const TReportJob&) override {
    ++optionsShown;
    shownSetup = options.Setup();
    if (tickPenalty) options.SetPenaltyChecked(true);
    return answerOK;
  }
  void ShowPreview(TPrinterSingleton& output, const TReportJob& job, TReportOptions& options) override {
    ++previews;
    job.print(output, options);
    previewLines = output.RptLines();
    pages = output.Pages();
    title = output.Title();
  }
  void PrintDirect(TPrinterSingleton&, const TReportJob&, const TReportOptions&) override { ++directPrints; }
};
