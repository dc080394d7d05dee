/*
 * Writes report output to a text file through the printer interface's calls, keeping a cursor of
 * column and line. BeginDoc opens the file and resets the cursor. FixedTextOut pads with line
 * breaks and spaces up to the requested position, and NewPage emits the page-break block. EndDoc
 * adds the final line break, flushes and closes. Calls outside BeginDoc..EndDoc throw. Output
 * collects in fBuffer and goes to the file each time the buffer reaches kFlushSize; failures throw
 * ESaveToText with the file's name.
 */
#include "scoring/reports/SaveToText.h"

#include "common/Format.h"
#include "scoring/reports/LayoutFormat.h"

namespace {
// Written to the file in pieces of about this size.
constexpr int kFlushSize = 64 * 1024;
const QByteArray kLineBreak = QByteArrayLiteral("\r\n");
}  // namespace

// fFileName is declared before fStream, so it is already set when the stream is built from it.
TSaveToText::TSaveToText(QString fileName) : fFileName(std::move(fileName)), fStream(fFileName) {}

// Destruction in the middle of a document writes what is buffered and closes the file without
// throwing, since an exception leaving a destructor would end the program.
TSaveToText::~TSaveToText() {
  // A report that failed half-way leaves what it wrote; the error was already reported.
  if (fSaving) {
    fStream.write(fBuffer);
    fStream.close();
  }
}

void TSaveToText::Fail(TMsg msg) {
  throw ESaveToText(msg, {fFileName});
}

void TSaveToText::BeginDoc() {
  // A second BeginDoc before EndDoc fails rather than truncating the file that is being written.
  if (fSaving) throw ESaveToText(TMsg::SaveTextBusy);
  if (!fStream.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail(TMsg::SaveTextCreate);
  TPrinterSingleton::BeginDoc();
  fBuffer.clear();
  // The extra room lets a piece appended just below the limit fit without reallocating before the
  // flush.
  fBuffer.reserve(kFlushSize + 4096);
  fPagePos = {};
  fSaving = true;
}

void TSaveToText::Put(const QByteArray& bytes) {
  fBuffer.append(bytes);
  if (fBuffer.size() >= kFlushSize) Flush();
}

void TSaveToText::Put(char c, int count) {
  if (count <= 0) return;
  fBuffer.append(count, c);
  if (fBuffer.size() >= kFlushSize) Flush();
}

void TSaveToText::Flush() {
  if (fBuffer.isEmpty()) return;
  const qint64 written = fStream.write(fBuffer);
  fBuffer.clear();
  // The buffer is cleared before the check, so a failed write drops that piece rather than
  // retrying it.
  if (written < 0 || fStream.error() != QFileDevice::NoError) Fail(TMsg::SaveTextWrite);
}

void TSaveToText::FixedTextOut(int posX, int posY, const QString& text) {
  if (!fSaving) throw ESaveToText(TMsg::SaveTextNotSaving);
  // Text on pages outside the page range is dropped without moving the cursor.
  if (!IsInPageRange()) return;
  // Output only ever moves forward, because lines already flushed cannot be rewritten.
  if (posY < fPagePos.y) throw ESaveToText(TMsg::SaveTextBackwards);
  if (posY > fPagePos.y) {
    for (; fPagePos.y < posY; ++fPagePos.y) fBuffer.append(kLineBreak);
    fPagePos.x = 0;
  }
  // Left of the end of the line: the text follows what is there.
  Put(' ', posX - fPagePos.x);
  // Put ignores a negative count. So for posX 3 with the cursor at column 10, the text joins at
  // 10, and the column becomes 10 plus the text's layout length.
  fPagePos.x = std::max(fPagePos.x, posX) + LayoutLength(text);
  Put(text.toUtf8());
}

void TSaveToText::NewPage() {
  if (!fSaving) throw ESaveToText(TMsg::SaveTextNotSaving);
  // Built once, on first use, from the message text at that moment.
  static const QByteArray kBreak =
      kLineBreak + kLineBreak + MsgText(TMsg::SaveTextPageBreak).toUtf8() + kLineBreak + kLineBreak;
  AdvancePage();
  Put(kBreak);
  fPagePos = {};
}

void TSaveToText::EndDoc() {
  if (!fSaving) throw ESaveToText(TMsg::SaveTextNotSaving);
  // Cleared first, so that if a step below fails, the destructor does not write the document
  // again.
  fSaving = false;
  SetPrinting(false);
  fBuffer.append(kLineBreak);
  Flush();
  fStream.close();
  if (fStream.error() != QFileDevice::NoError) Fail(TMsg::SaveTextClose);
}
