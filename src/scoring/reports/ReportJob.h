#pragma once
// Running a report: the options are asked once, then the report is previewed (or printed
// directly), and the options are stored when it ends. The windows are not known here: the
// program installs a host that shows the options dialog and the preview; the command line and
// the tests install their own. A report gives its job: what it writes, given an output and
// the options chosen, and what its output needs to know.
//
//   TReportJob job;
//   job.title = JobTitle(raceCode, dbName);
//   job.setup = {rtResults, rtCombined, classBreak, race.gender, level, race.scored, 7};
//   job.print = [&](TPrinterSingleton& out, const TReportOptions& opt) { ...BeginDoc...EndDoc... };
//   RunReport(job);

#include <QString>

#include <functional>

#include "scoring/reports/PrinterSingleton.h"
#include "scoring/reports/ReportOptions.h"

struct TReportJob {
  QString title;     // the print job's name
  QString raceCode;  // proposes the file names
  TRaceLevel raceLevel = rlUSSA;
  TReportSetup setup;
  bool preview = true;
  // The report has options: they are asked before the first pages and offered in the preview.
  bool hasOptions = true;
  // Writes the whole job into the output, from BeginDoc to EndDoc.
  std::function<void(TPrinterSingleton& output, const TReportOptions& options)> print;
};

class IReportHost {
 public:
  virtual ~IReportHost() = default;
  // The report options dialog, shown once before the first pages; false: Cancel.
  virtual bool ExecuteOptions(TReportOptions& options, const TReportJob& job) = 0;
  // The preview of the job on the output (it may reopen the options).
  virtual void ShowPreview(TPrinterSingleton& output, const TReportJob& job, TReportOptions& options) = 0;
  // Prints the job without a preview.
  virtual void PrintDirect(TPrinterSingleton& output, const TReportJob& job,
                           const TReportOptions& options) = 0;
};

// The installed host. Without one the options are the stored ones and there is nothing to show
// or print on: previews and direct prints fail with "Printer object is not assigned".
IReportHost& ReportHost();

class TScopedReportHost {
 public:
  explicit TScopedReportHost(IReportHost& host);
  ~TScopedReportHost();
  TScopedReportHost(const TScopedReportHost&) = delete;
  TScopedReportHost& operator=(const TScopedReportHost&) = delete;

 private:
  IReportHost* fPrevious;
};

// Loads the options (when a settings store exists), asks for them, runs the job on the
// process-wide collector and stores the options at the end, also when the job failed; Cancel
// ends the job with nothing stored. Failures pass to the caller.
void RunReport(const TReportJob& job);

// The preview of a job; "INTERNAL ERROR: Printer object is not assigned." without an output.
void ShowPreview(TPrinterSingleton* output, const TReportJob& job, TReportOptions& options);

// The name of a print job: the race code, else the event file's name, else "Gatelog Report".
QString ReportJobTitle(const QString& raceCode, const QString& eventName);

// The file name a save proposes: the race code with the extension ("txt", "rtf", "pdf"), "F"
// in front for FIS-level races; empty when that is not a valid file name.
QString ProposedReportFileName(const QString& raceCode, TRaceLevel level, const QString& extension);
