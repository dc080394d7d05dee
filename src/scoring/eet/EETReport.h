#pragma once
// The printed EET worksheet: one page of fixed-pitch lines through the report output (title,
// the header fields with their X marks, the sample table, the totals, the replacement table
// and the procedure box for a racer who missed both impulses). The table, the totals, the
// replacement and the net time are also what gatelog-cli eet prints.
//
// Logic only; main thread.

#include <QStringList>

#include "scoring/eet/EETWorksheet.h"
#include "scoring/reports/PrinterSingleton.h"
#include "scoring/reports/ReportJob.h"

// The three heading lines, the rule and one line per sample.
QStringList EETSampleTableLines(const TEETSheet& sheet, const TEETFigures& figures);
// "Total Difference:" and "Total Difference Divided by 10 = Correction:" with their values.
QStringList EETTotalLines(const TEETFigures& figures);
// The replacement table: its heading, the rule and the missed racer's line.
QStringList EETReplacementLines(const TEETSheet& sheet, const TEETFigures& figures);
// "Calculated Net Time: 1:05.43".
QString EETNetTimeLine(const TEETFigures& figures);

// Writes the worksheet as one page of a job, from BeginDoc to EndDoc.
void PrintEETWorksheet(TPrinterSingleton& out, const TEETSheet& sheet);

// The worksheet's report job: no report options; the file names proposed are "EET_<bib>".
TReportJob EETWorksheetJob(const TEETSheet& sheet);
