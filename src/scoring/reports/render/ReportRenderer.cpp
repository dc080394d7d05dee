/*
 * Draws report pages with QPainter onto any paged device, and saves them as PDF. ReportLayout
 * turns the geometry into a Qt page layout in points, and ReportFont picks a fixed-pitch font.
 * RenderReportPages then places every character itself on a grid of charWidth by lineHeight
 * points, scaled to the device's dots per inch. Characters the font has are batched into one glyph
 * run per line; the others fall back to drawText at their cell. Each entry point first checks for
 * a QGuiApplication, which fonts and painting need.
 */
#include "scoring/reports/render/ReportRenderer.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include <algorithm>

#include "common/Format.h"

namespace {

// A plain QCoreApplication cannot load fonts, so its absence is reported as an error instead of
// failing inside Qt.
void NeedGui() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw EReportOutput(TMsg::ReportNoGuiApplication);
}

QPageLayout ReportLayout(const TPageGeometry& g) {
  // Any paper value other than psA4 gives Letter.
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
  // QFontInfo describes the font actually matched, so this catches a system that substitutes a
  // proportional font for the requested name.
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(font).fixedPitch()) throw EReportOutput(TMsg::ReportNoFixedFont);
  }
  font.setPointSizeF(geometry.fontSize);
  // Without kerning, no pair of characters is moved off the grid.
  font.setKerning(false);
  return font;
}

void RenderReportPages(QPagedPaintDevice& device, const TReportPages& pages, const TPageGeometry& g,
                       int first, int last) {
  NeedGui();
  const int count = static_cast<int>(pages.size());
  // Clamps the range. A first below 1 becomes 1, a last of 0 or less means the final page, and a
  // last past the end is cut to the count; e.g. with 5 pages, (0, 9) draws 1..5.
  first = std::max(first, 1);
  last = last <= 0 ? count : std::min(last, count);
  device.setPageLayout(ReportLayout(g));
  QPainter painter;
  if (!painter.begin(&device)) throw EReportOutput(TMsg::ReportCannotDraw);
  // Geometry is in points, 72 to the inch, so at 300 dpi one point is 300/72, about 4.17 device
  // pixels.
  const qreal xScale = device.logicalDpiX() / 72.0;
  const qreal yScale = device.logicalDpiY() / 72.0;
  const QFont font = ReportFont(g);
  painter.setFont(font);
  // Every glyph at its column: the font's own advance does not matter.
  QRawFont raw = QRawFont::fromFont(font);
  raw.setPixelSize(g.fontSize * yScale);
  const qreal charWidth = g.charWidth * xScale;
  const qreal lineHeight = g.lineHeight * yScale;
  // Centres the font's ascent plus descent inside the line cell and puts the baseline one ascent
  // below the top of that span. The text sits in the middle of each line whatever the font's own
  // line spacing.
  const qreal baseline = (lineHeight - (raw.ascent() + raw.descent())) / 2 + raw.ascent();
  QList<quint32> glyphs;
  QList<QPointF> positions;
  for (int sheet = first; sheet <= last; ++sheet) {
    if (sheet > first) device.newPage();
    const QStringList& lines = pages[sheet - 1];
    for (int i = 0; i < lines.size(); ++i) {
      const qreal y = i * lineHeight + baseline;
      const QList<uint> chars = lines[i].toUcs4();
      glyphs.clear();
      positions.clear();
      for (int col = 0; col < chars.size(); ++col) {
        const uint c = chars[col];
        // A space draws nothing but still takes its column, since each position comes from the
        // column index.
        if (c == ' ') continue;
        quint32 glyph = 0;
        int count = 1;
        const QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        // Glyph 0 is the font's missing-glyph slot, so it counts as not found, as does a character
        // that maps to more than one glyph.
        if (!raw.glyphIndexesForChars(text.constData(), text.size(), &glyph, &count) || count != 1 ||
            glyph == 0) {
          // Not in the report font: drawn with a font that has it.
          painter.drawText(QPointF(col * charWidth, y), text);
          continue;
        }
        glyphs.append(glyph);
        // Positions are relative to the run's origin, which carries the line's y.
        positions.append(QPointF(col * charWidth, 0));
      }
      if (glyphs.isEmpty()) continue;
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes(glyphs);
      run.setPositions(positions);
      painter.drawGlyphRun(QPointF(0, y), run);
    }
  }
  painter.end();
}

void SaveReportPdf(const QString& fileName, const TReportPages& pages, const TPageGeometry& geometry,
                   const QString& title) {
  NeedGui();
  {
    // Opening the file first makes a path that cannot be written fail with the file's name before
    // QPdfWriter gets it.
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw EReportOutput(TMsg::SaveTextCreate, {fileName});
  }
  QPdfWriter writer(fileName);
  writer.setTitle(title);
  writer.setCreator(QCoreApplication::applicationName());
  RenderReportPages(writer, pages, geometry);
}

// Acts only when no platform is chosen and neither DISPLAY nor WAYLAND_DISPLAY is set. It must run
// before the QGuiApplication exists, since that is when QT_QPA_PLATFORM is read.
void UseOffscreenPlatformWithoutDisplay() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
}
