#pragma once
// "Print Preview": the pages of a report job drawn as they print, with the zoom, the printer,
// the paper, saving as PDF, RTF or text, printing and the report options. The job runs again
// (and the pages are drawn anew) whenever the printer, the paper or the options change. Saving
// PDF or RTF writes the pages shown; saving text runs the job into a text file. The zoom, the
// paper and the text files' folder are kept in the settings ("Report Preview").
//
// With no printer the preview still shows and saves; only "Print ..." is disabled.
//
// The file dialog, the print dialog and the options dialog can be replaced (tests do).

#include <QPrintPreviewWidget>
#include <QString>

#include <functional>

#include "scoring/reports/ReportJob.h"
#include "scoring/reports/widgets/ReportPrinting.h"
#include "ui/BaseDialog.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;
class TSettingsLinkList;

class TPrintPreviewDialog : public TBaseDialog {
  Q_OBJECT
  Q_PROPERTY(QString TextFileDirectory READ TextFileDirectory WRITE SetTextFileDirectory)

 public:
  // File types of the save dialog, in its filter's order.
  enum TSaveType { stTXT = 1, stRTF = 2, stPDF = 3 };
  // Asks for the file to save to, starting at path; may change the type; empty: cancelled.
  using TSaveDialog = std::function<QString(const QString& path, int& type)>;
  using TOptionsDialog = std::function<bool(TReportOptions& options)>;

  TPrintPreviewDialog(TPrinterSingleton& output, const TReportJob& job, TReportOptions& options,
                      QWidget* parent = nullptr);
  ~TPrintPreviewDialog() override;

  void SetPrintSetup(TPrintSetup setup) { fPrintSetup = std::move(setup); }
  void SetSaveDialog(TSaveDialog dialog) { fSaveDialog = std::move(dialog); }
  void SetOptionsDialog(TOptionsDialog dialog) { fOptionsDialog = std::move(dialog); }
  void SetHelp(std::function<void(QWidget*, int)> showHelp) { fShowHelp = std::move(showHelp); }

  // Runs the job into the output and draws its pages. Failures pass to the caller.
  void Rebuild();
  const TReportPages& Pages() const { return fPages; }
  int Rebuilds() const { return fRebuilds; }

  TPaperSize PaperSize() const;
  void SetPaperSize(TPaperSize paper);
  qreal ZoomFactor() const;
  QString TextFileDirectory() const { return fTextFileDirectory; }
  void SetTextFileDirectory(const QString& dir) { fTextFileDirectory = dir; }
  // The name proposed for a file of that type.
  QString SaveFileName(TSaveType type) const;

  // The commands of the buttons.
  void SaveAs(TSaveType type);
  void PrintReport();
  void EditOptions();

  QPrintPreviewWidget* Preview() const { return fPreview; }

 protected:
  void HelpClicked() override;
  void done(int result) override;

 private:
  void Paint(QPrinter* printer);
  void ApplyZoom();
  // A command of the window: its failure is shown, never passed to the event loop.
  void Guarded(const std::function<void()>& command);

  TPrinterSingleton& fOutput;
  const TReportJob& fJob;
  TReportOptions& fOptions;
  TReportPages fPages;
  int fRebuilds = 0;
  QString fTextFileDirectory;
  QPrinter fPrinter;
  QPrintPreviewWidget* fPreview;
  QComboBox* fZoom;
  QComboBox* fPrinterBox;
  QComboBox* fPaper;
  QCheckBox* fShowMargins;
  QToolButton* fSave;
  QPushButton* fPrint;
  QPushButton* fOptionsBtn;
  TSettingsLinkList* fLinks;
  TPrintSetup fPrintSetup;
  TSaveDialog fSaveDialog;
  TOptionsDialog fOptionsDialog;
  std::function<void(QWidget*, int)> fShowHelp;
};
