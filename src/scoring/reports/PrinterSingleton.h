#pragma once
// The page-line collector every printed report writes to. A report writes text at a column
// and line of the current page (FixedTextOut), ends pages (NewPage) and chains further reports
// into the same job (ContinueDoc); the collector keeps the lines of the whole job, a line
// starting with the page marker beginning each page after the first. The preview, the printer
// and the PDF and RTF files draw those pages; TSaveToText writes the same calls to a text file.
//
// Page numbers (the footers' "Page %d") restart with each chained report; sheets count the
// pages of the whole job, as the preview numbers them. A page range selects sheets: only the
// sheets inside it are collected, each whole, and the first of them starts the lines (no empty
// page in front).
//
// The page is the same for every output (PageGeometry): W = Columns(), L = Lines().
// One process-wide collector serves the reports (Printer()); used on the user-interface thread.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "common/Exception.h"
#include "eventdata/Enums.h"
#include "scoring/reports/PageGeometry.h"

class IPrinterList;

GL_EXCEPTION(EReportOutput, EGatelogError);

// Sheets from..to of a job, counted from 1.
struct TPageRange {
  int from = 1;
  int to = 1;
  bool Contains(int sheet) const { return sheet >= from && sheet <= to; }
};

// The pages of a job, each a list of lines.
using TReportPages = QList<QStringList>;

class TPrinterSingleton {
 public:
  static const QString kNewPageMarker;  // "<*** NEW PAGE ***>"

  TPrinterSingleton();
  virtual ~TPrinterSingleton();
  TPrinterSingleton(const TPrinterSingleton&) = delete;
  TPrinterSingleton& operator=(const TPrinterSingleton&) = delete;

  // Writes text at column posX of line posY of the current page: missing lines are added, a
  // shorter line is padded with blanks to posX, and the text goes at the end of the line (also
  // when that is right of posX). Nothing is written while counting pages or outside the range.
  virtual void FixedTextOut(int posX, int posY, const QString& text);
  // Starts a job: no lines, page 1 on sheet 1.
  virtual void BeginDoc();
  virtual void EndDoc();
  // Ends the page; the next one starts on a new sheet with the next page number.
  virtual void NewPage();
  // A chained report: a new page whose number is 1.
  virtual void ContinueDoc();

  // Whether the current sheet (or, atNewPage, the next one) is to be output: false while
  // counting pages, else inside the page range when one is set.
  bool IsInPageRange(bool atNewPage = false) const;
  // The printer set-up before a direct print: there is none to show.
  bool ExecuteSetup() const { return true; }

  // The page.
  void SetPaperSize(TPaperSize paper) { fGeometry = PageGeometry(paper); }
  TPaperSize PaperSize() const { return fGeometry.paper; }
  const TPageGeometry& Geometry() const { return fGeometry; }
  int Columns() const { return fGeometry.Columns(); }
  int Lines() const { return fGeometry.Lines(); }
  // In points, as the report engine measures them.
  int PageWidth() const { return fGeometry.PrintableWidth(); }
  int PageHeight() const { return fGeometry.PrintableHeight(); }
  int FontWidth() const { return fGeometry.charWidth; }
  int FontHeight() const { return fGeometry.lineHeight; }
  int Margins() const { return fGeometry.margin; }
  static constexpr int XDPI() { return 72; }
  static constexpr int YDPI() { return 72; }

  // The job.
  const QString& Title() const { return fJobTitle; }
  void SetTitle(const QString& title) { fJobTitle = title; }
  // A counting pass: the report runs through, nothing is output, SheetCount learns the pages.
  bool PageCounting() const { return fPageCounting; }
  void SetPageCounting(bool counting) { fPageCounting = counting; }
  void SetPageRange(std::optional<TPageRange> range) { fPageRange = range; }
  const std::optional<TPageRange>& PageRange() const { return fPageRange; }
  int PageNumber() const { return fPageNumber; }
  // The current sheet; after EndDoc the sheets of the job.
  int SheetNumber() const { return fSheet; }
  // Between BeginDoc and EndDoc.
  bool Printing() const { return fPrinting; }
  const QStringList& RptLines() const { return fLines; }
  TReportPages Pages() const { return SplitPages(fLines); }
  // The pages of collected lines: a line starting with the marker starts a page and is shown
  // without it.
  static TReportPages SplitPages(const QStringList& lines);

  // The gender filter the report options chose (Both: none).
  TGender Gender() const { return fGender; }
  void SetGender(TGender gender) { fGender = gender; }

  // The printers. The list is not owned; none set means no printers.
  void SetPrinterList(const IPrinterList* list);
  QStringList Printers() const;
  int PrinterIndex() const { return fPrinterIndex; }
  void SetPrinterIndex(int index);
  // The selected printer, empty when there is none.
  QString CurrentPrinter() const;
  bool HavePrinter() const { return !CurrentPrinter().isEmpty(); }

 protected:
  // Moves to the next sheet and page number; true when that sheet is output.
  bool AdvancePage();
  void SetPageNumber(int n) { fPageNumber = n; }
  void SetPrinting(bool printing) { fPrinting = printing; }

 private:
  TPageGeometry fGeometry = PageGeometry(psLetter);
  QString fJobTitle;
  bool fPageCounting = false;
  int fLastBreak = 0;          // index in fLines of the current page's line 0
  bool fMarkerLine = false;    // that line starts with the marker
  bool fSheetStarted = false;  // some sheet of the range has begun
  QStringList fLines;
  int fPageNumber = 1;
  int fSheet = 1;
  bool fPrinting = false;
  std::optional<TPageRange> fPageRange;
  TGender fGender = Both;
  const IPrinterList* fPrinterList = nullptr;
  int fPrinterIndex = -1;
};

// The process-wide collector, made on first use.
TPrinterSingleton& Printer();
