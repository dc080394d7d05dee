#pragma once
// Draws report pages with QPainter on any paged device: the PDF writer, a printer, the
// preview. Each line is drawn in the report font at its line of the page, the characters on
// the 12-per-inch grid whatever the font's own advance. Qt Gui only, no widgets; it needs a
// QGuiApplication but no display (the offscreen platform will do: see
// UseOffscreenPlatformWithoutDisplay).

#include <QFont>
#include <QString>

#include "scoring/reports/PageGeometry.h"
#include "scoring/reports/PrinterSingleton.h"

class QPagedPaintDevice;

// "Courier New" at the report's size (Liberation Mono where it is not installed), else the
// system's fixed-pitch font; EReportOutput when no fixed-pitch font exists.
QFont ReportFont(const TPageGeometry& geometry);

// Draws sheets first..last (1-based, inclusive; last 0: to the end) on the device, which gets
// the report's paper and margins. The painter is begun and ended here.
void RenderReportPages(QPagedPaintDevice& device, const TReportPages& pages, const TPageGeometry& geometry,
                       int first = 1, int last = 0);

// The pages as a PDF file with the job's title; EReportOutput when it cannot be written.
void SaveReportPdf(const QString& fileName, const TReportPages& pages, const TPageGeometry& geometry,
                   const QString& title);

// For a program that draws reports without windows: call before making its QGuiApplication;
// with no display to show on it selects the offscreen platform (unless one is chosen).
void UseOffscreenPlatformWithoutDisplay();
