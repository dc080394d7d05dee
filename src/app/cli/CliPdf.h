#pragma once
// PDF files from gatelog-cli. Drawing report pages needs a graphical application: main() makes
// one (on the offscreen platform when there is no display) when the command line asks for PDF
// (see TCliCommand::pdfOption), and a plain core application otherwise, so the other
// subcommands never load a platform. A build without the windows cannot draw at all.

#include <QCoreApplication>
#include <QString>

#include <memory>

#include "scoring/reports/PageGeometry.h"
#include "scoring/reports/PrinterSingleton.h"

// The program's application object: a graphical one when drawing.
std::unique_ptr<QCoreApplication> MakeCliApplication(int& argc, char** argv, bool drawing);

// Whether this build draws report pages.
bool CliCanDraw();

// Writes the pages as a PDF file. Raises EGatelogError when this build cannot draw, when the
// program runs no graphical application, or when the file cannot be written.
void SaveCliPdf(const QString& fileName, const TReportPages& pages, const TPageGeometry& geometry,
                const QString& title);
