/*
 * Lays out the EET worksheet as fixed-pitch text lines for the report printer. The line helpers
 * build the sample table, the totals and the replacement row from the sheet and its TEETFigures.
 * PrintEETWorksheet computes the figures once, then writes the title, the header fields with their
 * X marks, the wrapped precision note, those line blocks and the procedure box with its notes.
 * Every line is placed at a fixed row and column between BeginDoc and EndDoc. EETWorksheetJob
 * wraps the printing in a report job whose lambda holds its own copy of the sheet.
 */
#include "scoring/eet/EETReport.h"

#include <algorithm>

#include "common/Format.h"
#include "common/Messages.h"
#include "scoring/reports/LayoutFormat.h"

namespace {

// The columns of both tables: bib | System B (or time of day) | System A (or correction) |
// difference (or replacement).
const QString kSampleLine = QStringLiteral("%-7.7s|  %-18.18s|  %-16.16s|  %10s");
// The replacement line's columns: bib, System B, the correction right-justified in 10 columns, and
// the replacement time.
const QString kReplacementLine = QStringLiteral("%-7.7s|  %-18.18s|  %10s      |  %s");
constexpr int kValueColumn = 50;  // where the differences and the totals start
constexpr int kValueWidth = 10;

// The header fields.
constexpr int kRightColumn = 26;  // "Event:", "Chief T&C:"
constexpr int kMenColumn = 62;
constexpr int kWomenColumn = 70;
constexpr int kStartColumn = 29;
constexpr int kFinishColumn = 37;
// The procedure box and the notes beside it.
constexpr int kBoxInside = 28;
constexpr int kNoteColumn = 33;

QString TrimRight(QString s) {
  while (s.endsWith(u' ')) s.chop(1);
  return s;
}

QString Rule() {
  // Dash runs of 7, 20, 18 and 25 span the columns of kSampleLine, with a '+' at each '|': "|  "
  // plus 18 characters gives 20, and "|  " plus 16 gives 18.
  return QString(7, u'-') + u'+' + QString(20, u'-') + u'+' + QString(18, u'-') + u'+' + QString(25, u'-');
}

QString ValueLine(TMsg label, const QString& value) {
  // Values end at column 60. leftJustified does not truncate, so a label longer than 50 characters
  // pushes its value further right.
  return MsgText(label).leftJustified(kValueColumn) + value.rightJustified(kValueWidth);
}

// The words of text in lines of at most width characters (a longer word stands alone).
QStringList Wrapped(const QString& text, int width) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
    // Widths are measured with LayoutLength, the same measure used to center the title. A word
    // wider than the width lands on an empty line and stands alone.
    if (!line.isEmpty() && LayoutLength(line) + 1 + LayoutLength(word) > width) {
      lines << line;
      line.clear();
    }
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}

// A mark under the middle of a caption written at column.
int MarkColumn(int column, TMsg caption) {
  // Example: a caption 3 columns long at column 62 puts the mark at 63; a caption 4 columns long
  // also gives 63, left of its exact middle.
  return column + (LayoutLength(MsgText(caption)) - 1) / 2;
}

QString DateText(TDateTime date) {
  // A negative or NaN date is printed as an empty field.
  if (!(date >= 0)) return {};
  return DateTimeToDate(date).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

QStringList EETSampleTableLines(const TEETSheet& sheet, const TEETFigures& figures) {
  QStringList lines{MsgText(TMsg::EETRptHead1), MsgText(TMsg::EETRptHead2), MsgText(TMsg::EETRptHead3),
                    Rule()};
  for (int i = 0; i < kEETSamples; ++i) {
    const TEETRow& row = sheet.samples[i];
    // The .7, .18 and .16 precisions cut long cells to their column widths.
    lines << TrimRight(FormatLayout(kSampleLine, {row.bib.trimmed(), row.systemB.trimmed(),
                                                  row.systemA.trimmed(), figures.differences[i]}));
  }
  return lines;
}

QStringList EETTotalLines(const TEETFigures& figures) {
  return {ValueLine(TMsg::EETRptTotal, figures.total), ValueLine(TMsg::EETRptCorrection, figures.correction)};
}

QStringList EETReplacementLines(const TEETSheet& sheet, const TEETFigures& figures) {
  return {MsgText(TMsg::EETRptReplaceHead), Rule(),
          TrimRight(FormatLayout(kReplacementLine, {sheet.missedBib.trimmed(), sheet.missedSystemB.trimmed(),
                                                    figures.correction, figures.replacement}))};
}

QString EETNetTimeLine(const TEETFigures& figures) {
  return FormatMsg(TMsg::EETRptNetTime, {figures.netTime});
}

void PrintEETWorksheet(TPrinterSingleton& out, const TEETSheet& sheet) {
  const TEETFigures figures = ComputeEETFigures(sheet);
  const TEETHeader& h = sheet.header;
  const int width = out.Columns();
  out.BeginDoc();
  int y = 0;
  const QString title = MsgText(TMsg::EETRptTitle);
  // The title is centered on the page width and clamped to column 0 when it is wider than the
  // page.
  out.FixedTextOut(std::max(0, (width - LayoutLength(title)) / 2), y, title);

  y = 2;
  out.FixedTextOut(0, y, MsgText(TMsg::EETRptDate) + QStringLiteral("  ") + DateText(h.date));
  out.FixedTextOut(kRightColumn, y, MsgText(TMsg::EETRptEvent) + QStringLiteral("  ") + h.event);
  out.FixedTextOut(kMenColumn, y, MsgText(TMsg::EETRptMen));
  out.FixedTextOut(kWomenColumn, y, MsgText(TMsg::EETRptWomen));
  // A gender other than Men or Women is left unmarked.
  if (h.gender == Men) out.FixedTextOut(MarkColumn(kMenColumn, TMsg::EETRptMen), y + 1, QStringLiteral("X"));
  if (h.gender == Women)
    out.FixedTextOut(MarkColumn(kWomenColumn, TMsg::EETRptWomen), y + 1, QStringLiteral("X"));

  y = 4;
  out.FixedTextOut(0, y, MsgText(TMsg::EETRptRun) + QStringLiteral("  ") + QString::number(h.run));
  out.FixedTextOut(kRightColumn, y, MsgText(TMsg::EETRptChiefTC) + QStringLiteral("  ") + h.chiefTC);

  y = 6;
  out.FixedTextOut(0, y, MsgText(TMsg::EETRptToDMissing));
  out.FixedTextOut(kStartColumn, y, MsgText(TMsg::EETRptStart));
  out.FixedTextOut(kFinishColumn, y, MsgText(TMsg::EETRptFinish));
  // Exactly one box is marked: any value other than Start marks Finish.
  const bool start = h.missing == TEETMissing::Start;
  out.FixedTextOut(
      start ? MarkColumn(kStartColumn, TMsg::EETRptStart) : MarkColumn(kFinishColumn, TMsg::EETRptFinish),
      y + 1, QStringLiteral("X"));

  // The note has rows 9 to 11 before the sample table, which starts at row 12.
  y = 9;
  for (const QString& line : Wrapped(MsgText(TMsg::EETRptPrecisionNote), width))
    out.FixedTextOut(0, y++, line);

  y = 12;
  for (const QString& line : EETSampleTableLines(sheet, figures)) out.FixedTextOut(0, y++, line);
  ++y;
  for (const QString& line : EETTotalLines(figures)) out.FixedTextOut(0, y++, line);
  ++y;
  for (const QString& line : EETReplacementLines(sheet, figures)) out.FixedTextOut(0, y++, line);

  y += 2;
  out.FixedTextOut(0, y++, MsgText(TMsg::EETRptProcedure));
  // The border is kBoxInside + 4 wide, matching "| " + 28 characters + " |".
  const QString border = u'+' + QString(kBoxInside + 2, u'-') + u'+';
  const TMsg fill[] = {TMsg::EETRptFillBib, TMsg::EETRptFillFinish, TMsg::EETRptFillStart,
                       TMsg::EETRptFillNet};
  const TMsg notes[] = {TMsg::EETRptNote1, TMsg::EETRptNote2, TMsg::EETRptNote3, TMsg::EETRptNote4,
                        TMsg::EETRptNote5, TMsg::EETRptNote6, TMsg::EETRptNote7, TMsg::EETRptNote8};
  out.FixedTextOut(0, y++, border);
  const int boxTop = y;
  // Seven box rows: rows 0, 2, 4 and 6 hold fill[0] to fill[3], and the odd rows are blank
  // spacers.
  for (int i = 0; i < 7; ++i) {
    const QString inside = i % 2 == 0 ? MsgText(fill[i / 2]) : QString();
    out.FixedTextOut(0, boxTop + i,
                     QStringLiteral("| ") + inside.leftJustified(kBoxInside) + QStringLiteral(" |"));
  }
  out.FixedTextOut(0, boxTop + 7, border);
  // The eight notes sit beside rows boxTop to boxTop + 7, the last on the bottom border row; the
  // box is 32 columns wide, so column 33 is clear of it.
  for (int i = 0; i < 8; ++i) out.FixedTextOut(kNoteColumn, boxTop + i, MsgText(notes[i]));
  out.EndDoc();
}

TReportJob EETWorksheetJob(const TEETSheet& sheet) {
  TReportJob job;
  job.title = MsgText(TMsg::EETWorksheetCaption);
  job.raceCode = QStringLiteral("EET_") + sheet.missedBib.trimmed();
  job.raceLevel = rlUSSA;
  job.hasOptions = false;
  // The sheet is captured by value, so the job keeps working after the caller's sheet is gone;
  // report options are ignored.
  job.print = [sheet](TPrinterSingleton& out, const TReportOptions&) { PrintEETWorksheet(out, sheet); };
  return job;
}
