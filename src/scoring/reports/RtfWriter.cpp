/*
 * Builds a whole RTF document in memory from report pages and their geometry, then writes it to a
 * file. RtfDocument emits a header with one font, then the paper size and margins in twips, then a
 * paragraph format with exact line spacing. After that it writes every line as one escaped
 * paragraph, with a page break between pages; AppendText does the escaping. SaveReportRtf builds
 * the document before writing, and a failure to create, write, flush or close the file throws
 * EReportOutput with the file's name.
 */
#include "scoring/reports/RtfWriter.h"

#include <QFile>

#include "common/Format.h"

namespace {

// RTF measures lengths in twips, 20 to the point, so a 36 pt margin becomes 720.
constexpr int kTwipsPerPoint = 20;

void AppendText(QByteArray& out, const QString& line) {
  for (QChar c : line) {
    const char16_t u = c.unicode();
    // These three are RTF syntax characters, so they need a backslash to be read as text.
    if (u == '\\' || u == '{' || u == '}') {
      out.append('\\');
      out.append(static_cast<char>(u));
    } else if (u >= 0x20 && u < 0x7f) {
      out.append(static_cast<char>(u));
    } else if (u < 0x20 || u == 0x7f) {
      out.append(' ');
    } else {
      // A signed 16-bit number; each half of a surrogate pair on its own.
      out.append("\\u");
      out.append(QByteArray::number(static_cast<int16_t>(u)));
      out.append('?');
    }
  }
}

}  // namespace

QByteArray RtfDocument(const TReportPages& pages, const TPageGeometry& g) {
  QByteArray out;
  // A size guess: 512 bytes of header, plus each line's length and 8 bytes for its "\par\r\n" and
  // some escapes. It only saves reallocations; appending still grows past it.
  qsizetype size = 512;
  for (const QStringList& page : pages)
    for (const QString& line : page) size += line.size() + 8;
  out.reserve(size);
  const auto twips = [](int points) { return QByteArray::number(points * kTwipsPerPoint); };
  out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}}\r\n");
  // The bottom margin leaves room for one more line, so that a full page followed by its page
  // break never spills an empty page.
  out.append("\\paperw" + twips(g.pageWidth) + "\\paperh" + twips(g.pageHeight) + "\\margl" +
             twips(g.margin) + "\\margr" + twips(g.margin) + "\\margt" + twips(g.margin) + "\\margb" +
             twips(g.margin - g.lineHeight) + "\r\n");
  // \fs counts half-points, so a 10 pt font is \fs20. The negative \sl with \slmult0 makes the
  // spacing exactly lineHeight instead of at least lineHeight.
  out.append("\\pard\\plain\\f0\\fs" + QByteArray::number(g.fontSize * 2) + "\\sl-" + twips(g.lineHeight) +
             "\\slmult0\r\n");
  for (qsizetype p = 0; p < pages.size(); ++p) {
    const QStringList& page = pages[p];
    // An empty page gets a paragraph after its break so that the page still exists; otherwise the
    // break runs straight into the page's first line.
    if (p > 0) out.append(page.isEmpty() ? "\\page\\par\r\n" : "\\page ");
    for (const QString& line : page) {
      AppendText(out, line);
      out.append("\\par\r\n");
    }
  }
  out.append("}\r\n");
  return out;
}

void SaveReportRtf(const QString& fileName, const TReportPages& pages, const TPageGeometry& geometry) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EReportOutput(TMsg::SaveTextCreate, {fileName});
  const QByteArray doc = RtfDocument(pages, geometry);
  if (file.write(doc) != doc.size() || !file.flush()) throw EReportOutput(TMsg::SaveTextWrite, {fileName});
  file.close();
  if (file.error() != QFileDevice::NoError) throw EReportOutput(TMsg::SaveTextClose, {fileName});
}
