/*
 * Collects a print job as a list of text lines. BeginDoc resets the counters. FixedTextOut pads
 * text into the current page's lines, NewPage and ContinueDoc move to the next sheet, and
 * SplitPages cuts the lines back into pages at the marker. fLastBreak, fMarkerLine and
 * fSheetStarted tie each write to its page, so BeginDoc must come first. The printer list is
 * borrowed and read by position in its names.
 */
#include "scoring/reports/PrinterSingleton.h"

#include "common/Assert.h"
#include "scoring/reports/LayoutFormat.h"
#include "scoring/reports/PrinterList.h"

const QString TPrinterSingleton::kNewPageMarker = QStringLiteral("<*** NEW PAGE ***>");

TPrinterSingleton::TPrinterSingleton() = default;
TPrinterSingleton::~TPrinterSingleton() = default;

void TPrinterSingleton::BeginDoc() {
  fLines.clear();
  fPageNumber = 1;
  fSheet = 1;
  fLastBreak = 0;
  fMarkerLine = false;
  // When the first sheet is outside the range, the first sheet inside it gets no marker in front.
  fSheetStarted = IsInPageRange();
  fPrinting = true;
}

void TPrinterSingleton::EndDoc() {
  fPrinting = false;
}

bool TPrinterSingleton::IsInPageRange(bool atNewPage) const {
  if (fPageCounting) return false;
  // With atNewPage the sheet NewPage is about to enter is tested. For example, range 2..3 on sheet
  // 1 answers false, but true with atNewPage.
  return !fPageRange || fPageRange->Contains(atNewPage ? fSheet + 1 : fSheet);
}

bool TPrinterSingleton::AdvancePage() {
  const bool output = IsInPageRange(true);
  ++fSheet;
  ++fPageNumber;
  return output;
}

void TPrinterSingleton::NewPage() {
  GL_ASSERT(fPrinting);
  // Skipped sheets still advance both counters, so sheet numbers stay those of the whole job.
  if (!AdvancePage()) return;
  fLastBreak = fLines.size();
  fMarkerLine = fSheetStarted;
  if (fMarkerLine) fLines.append(kNewPageMarker);
  fSheetStarted = true;
}

void TPrinterSingleton::ContinueDoc() {
  NewPage();
  // NewPage has just incremented the page number, so it is reset here while the sheet keeps
  // counting.
  fPageNumber = 1;
}

void TPrinterSingleton::FixedTextOut(int posX, int posY, const QString& text) {
  GL_ASSERT(fPrinting);
  GL_ASSERT(posX >= 0 && posY >= 0);
  if (!IsInPageRange()) return;
  // posY counts from the current page's first line; fLines counts from the job's first line.
  const int index = fLastBreak + posY;
  while (fLines.size() <= index) fLines.append(QString());
  QString& line = fLines[index];
  const int offset = index == fLastBreak && fMarkerLine ? kNewPageMarker.size() : 0;
  const int length = LayoutLength(line) - offset;
  if (length < posX) line.append(QString(posX - length, QLatin1Char(' ')));
  line.append(text);
}

TReportPages TPrinterSingleton::SplitPages(const QStringList& lines) {
  // Lines before any marker go to the first page, and an empty list gives one empty page.
  TReportPages pages(1);
  for (const QString& line : lines) {
    if (line.startsWith(kNewPageMarker)) {
      pages.append(QStringList());
      pages.last().append(line.mid(kNewPageMarker.size()));
    } else {
      pages.last().append(line);
    }
  }
  return pages;
}

void TPrinterSingleton::SetPrinterList(const IPrinterList* list) {
  fPrinterList = list;
  fPrinterIndex = -1;
  if (!list) return;
  const QStringList names = list->Names();
  // A default name missing from the list falls back to the first printer; with no names the index
  // stays -1.
  fPrinterIndex = names.indexOf(list->DefaultName());
  if (fPrinterIndex < 0 && !names.isEmpty()) fPrinterIndex = 0;
}

QStringList TPrinterSingleton::Printers() const {
  return fPrinterList ? fPrinterList->Names() : QStringList();
}

void TPrinterSingleton::SetPrinterIndex(int index) {
  GL_ASSERT(index >= -1 && index < Printers().size());
  fPrinterIndex = index;
}

QString TPrinterSingleton::CurrentPrinter() const {
  const QStringList names = Printers();
  // An index that does not fit the current names gives an empty name, so HavePrinter answers
  // false.
  return fPrinterIndex >= 0 && fPrinterIndex < names.size() ? names[fPrinterIndex] : QString();
}

TPrinterSingleton& Printer() {
  static TPrinterSingleton printer;
  return printer;
}
