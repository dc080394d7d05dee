#include "scoring/reports/render/ReportRenderer.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

#include "common/Format.h"

namespace {

void NeedGui() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw EReportOutput(TMsg::ReportNoGuiApplication);
}

QPageLayout ReportLayout(const TPageGeometry& g) {
  const QPageSize size(g.paper == psA4 ? QPageSize::A4 : QPageSize::Letter);
  const qreal m = g.margin;
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF(m, m, m, m), QPageLayout::Point);
}

}  // namespace

QFont ReportFont(const TPageGeometry& geometry) {
  NeedGui();
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(font).fixedPitch()) throw EReportOutput(TMsg::ReportNoFixedFont);
  }
  font.setPointSizeF(geometry.fontSize);
  font.setKerning(false);
  return font;
}

void RenderReportPages(QPagedPaintDevice& device, const TReportPages& pages, const TPageGeometry& g, int first,
                       int last) {
  NeedGui();
  const int count = static_cast<int>(pages.size());
  first = std::max(first, 1);
  last = last <= 0 ? count : std::min(last, count);
  device.setPageLayout(ReportLayout(g));
  QPainter painter;
  if (!painter.begin(&device)) throw EReportOutput(TMsg::ReportCannotDraw);
  const qreal xScale = device.logicalDpiX() / 72.0;
  const qreal yScale = device.logicalDpiY() / 72.0;
  QFont font = ReportFont(g);
  // The font's own advance, corrected onto the grid of the page.
  const QFontMetricsF plain(font, &device);
  font.setLetterSpacing(QFont::AbsoluteSpacing, g.charWidth * xScale - plain.horizontalAdvance(QLatin1Char('0')));
  painter.setFont(font);
  const QFontMetricsF metrics(font, &device);
  const qreal lineHeight = g.lineHeight * yScale;
  const qreal baseline = (lineHeight - metrics.height()) / 2 + metrics.ascent();
  for (int sheet = first; sheet <= last; ++sheet) {
    if (sheet > first) device.newPage();
    const QStringList& lines = pages[sheet - 1];
    for (int i = 0; i < lines.size(); ++i) {
      if (lines[i].trimmed().isEmpty()) continue;
      painter.drawText(QPointF(0, i * lineHeight + baseline), lines[i]);
    }
  }
  painter.end();
}

void SaveReportPdf(const QString& fileName, const TReportPages& pages, const TPageGeometry& geometry,
                   const QString& title) {
  NeedGui();
  {
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw EReportOutput(TMsg::SaveTextCreate, {fileName});
  }
  QPdfWriter writer(fileName);
  writer.setTitle(title);
  writer.setCreator(QCoreApplication::applicationName());
  RenderReportPages(writer, pages, geometry);
}

void UseOffscreenPlatformWithoutDisplay() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
}
