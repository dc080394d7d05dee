#pragma once
// A report written straight to a text file instead of the collector: the same calls, lines
// ended by "\r\n", UTF-8 text, pages separated by the page-break block (two line breaks, the
// "PAGE BREAK" line, two line breaks) and a final line break. Text can only move forward: a
// line above the current one fails with ESaveToText; a text placed left of the end of the
// current line goes at its end, as in the collector. Failures carry the file's name.

#include <QByteArray>
#include <QFile>
#include <QString>

#include "common/Exception.h"
#include "scoring/reports/PrinterSingleton.h"

GL_EXCEPTION(ESaveToText, EReportOutput);

class TSaveToText : public TPrinterSingleton {
 public:
  explicit TSaveToText(QString fileName);
  ~TSaveToText() override;

  void FixedTextOut(int posX, int posY, const QString& text) override;
  void BeginDoc() override;
  void EndDoc() override;
  void NewPage() override;

  const QString& FileName() const { return fFileName; }
  bool Saving() const { return fSaving; }

 private:
  struct TPagePos {
    int x = 0;
    int y = 0;
  };
  void Put(const QByteArray& bytes);
  void Put(char c, int count);
  void Flush();
  [[noreturn]] void Fail(TMsg msg);

  QString fFileName;
  TPagePos fPagePos;
  bool fSaving = false;
  QFile fStream;
  QByteArray fBuffer;
};
