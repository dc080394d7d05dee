#pragma once
// Report pages as an RTF document: "Courier New" 10 pt on the report's paper and margins, one
// paragraph a line at 6 lines to the inch, "\page" between pages. Non-ASCII characters are
// written as "\uN?", and "\", "{" and "}" are escaped, so the file is plain ASCII.

#include <QByteArray>
#include <QString>

#include "scoring/reports/PageGeometry.h"
#include "scoring/reports/PrinterSingleton.h"

QByteArray RtfDocument(const TReportPages& pages, const TPageGeometry& geometry);
// Writes the document to a file; EReportOutput when the file cannot be made or written.
void SaveReportRtf(const QString& fileName, const TReportPages& pages, const TPageGeometry& geometry);
