/*
 * Runs report jobs through the installed IReportHost. A process-wide pointer starts at a host
 * without windows, and TScopedReportHost swaps another in for its lifetime. RunReport loads and
 * asks for the options, then hands the collector to the preview or the direct print. It saves the
 * options on both the normal and the failing exit. Two helpers derive a job title and a proposed
 * file name from the race code.
 */
#include "scoring/reports/ReportJob.h"

#include "app/settings/PersistenceServer.h"
#include "common/Format.h"

namespace {

// No windows: the stored options, and no output to show or print on.
class TNoWindowsHost : public IReportHost {
 public:
  // Accepts the options as loaded, without asking.
  bool ExecuteOptions(TReportOptions&, const TReportJob&) override { return true; }
  void ShowPreview(TPrinterSingleton&, const TReportJob&, TReportOptions&) override {
    throw EReportOutput(TMsg::ReportNoPrinterObject);
  }
  void PrintDirect(TPrinterSingleton&, const TReportJob&, const TReportOptions&) override {
    throw EReportOutput(TMsg::ReportNoPrinterObject);
  }
};

TNoWindowsHost gNoWindows;
// Only TScopedReportHost changes this, always to a reference's address, so ReportHost can
// dereference it.
IReportHost* gHost = &gNoWindows;

}  // namespace

IReportHost& ReportHost() {
  return *gHost;
}

// Each scope restores the host it replaced, so nested scopes must end in reverse order.
TScopedReportHost::TScopedReportHost(IReportHost& host) : fPrevious(gHost) {
  gHost = &host;
}

TScopedReportHost::~TScopedReportHost() {
  gHost = fPrevious;
}

void RunReport(const TReportJob& job) {
  TReportOptions options(job.setup);
  // A report without options leaves the stored ones alone.
  if (job.hasOptions && HasPersistenceServer()) options.LoadSettings(PersistenceServer());
  // Cancel returns before anything is printed or saved.
  if (job.hasOptions && !ReportHost().ExecuteOptions(options, job)) return;
  TPrinterSingleton& output = Printer();
  output.SetTitle(job.title);
  output.SetGender(options.Gender());
  try {
    // Previews go through ShowPreview below, which sets the gender again; direct prints go
    // straight to the host.
    if (job.preview)
      ShowPreview(&output, job, options);
    else
      ReportHost().PrintDirect(output, job, options);
  } catch (...) {
    // The options are saved before the failure is rethrown unchanged.
    if (job.hasOptions) options.SaveSettings();
    throw;
  }
  if (job.hasOptions) options.SaveSettings();
}

void ShowPreview(TPrinterSingleton* output, const TReportJob& job, TReportOptions& options) {
  if (!output) throw EReportOutput(TMsg::ReportNoPrinterObject);
  output->SetGender(options.Gender());
  ReportHost().ShowPreview(*output, job, options);
}

QString ReportJobTitle(const QString& raceCode, const QString& eventName) {
  // An all-blank code falls through to the event name.
  if (!raceCode.trimmed().isEmpty()) return raceCode.trimmed();
  if (!eventName.trimmed().isEmpty()) return eventName.trimmed();
  return MsgText(TMsg::ReportDefaultJobTitle);
}

QString ProposedReportFileName(const QString& raceCode, TRaceLevel level, const QString& extension) {
  const QString code = raceCode.trimmed();
  if (code.isEmpty()) return {};
  static const QString kForbidden = QStringLiteral("\\/:*?\"<>|");
  for (QChar c : code)
    if (c.unicode() < 0x20 || kForbidden.contains(c)) return {};
  if (code == QLatin1String(".") || code == QLatin1String("..")) return {};
  // For example, code "ABC" at a level other than rlUSSA with "pdf" gives "FABC.pdf", and at
  // rlUSSA gives "ABC.pdf".
  return (level != rlUSSA ? QStringLiteral("F") : QString()) + code + QLatin1Char('.') + extension;
}
