/*
 * Chooses, at build time through GATELOG_CLI_DRAWING, whether gatelog-cli can draw. A drawing
 * build makes a QGuiApplication on request and writes PDFs through the report renderer. Other
 * builds always make a QCoreApplication, and SaveCliPdf raises EETCliNoPdf.
 */
#include "app/cli/CliPdf.h"

#include "common/Exception.h"

#ifdef GATELOG_CLI_DRAWING
#include <QGuiApplication>

#include "scoring/reports/render/ReportRenderer.h"
#endif

std::unique_ptr<QCoreApplication> MakeCliApplication(int& argc, char** argv, bool drawing) {
#ifdef GATELOG_CLI_DRAWING
  if (drawing) {
    // The platform has to be chosen before QGuiApplication is constructed, because the application
    // picks its platform then.
    UseOffscreenPlatformWithoutDisplay();
    return std::make_unique<QGuiApplication>(argc, argv);
  }
#else
  (void)drawing;
#endif
  // Also reached in a build without drawing when drawing is requested; the PDF step then fails in
  // SaveCliPdf.
  return std::make_unique<QCoreApplication>(argc, argv);
}

bool CliCanDraw() {
#ifdef GATELOG_CLI_DRAWING
  return true;
#else
  return false;
#endif
}

void SaveCliPdf(const QString& fileName, const TReportPages& pages, const TPageGeometry& geometry,
                const QString& title) {
#ifdef GATELOG_CLI_DRAWING
  SaveReportPdf(fileName, pages, geometry, title);
#else
  (void)fileName;
  (void)pages;
  (void)geometry;
  (void)title;
  throw EGatelogError(TMsg::EETCliNoPdf);
#endif
}
