#include "scoring/xmlfiles/XMLDocument.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <string>

#include "common/Format.h"

namespace {

constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;

// The elements whose empty form keeps its close tag on a line of its own.
constexpr const char* kBlockElements[] = {"AL_result", "Officials", "FISLiveData", "TimingLog"};

// Where the close tag of an empty block element starts in line ("<Name attr="...">" followed
// directly by "</Name>", indented); -1 when the line is no such element.
qsizetype EmptyBlockCloseAt(const char* line, qsizetype size) {
  if (size < 4 || line[size - 1] != '>') return -1;
  qsizetype indent = 0;
  while (indent < size && line[indent] == ' ') ++indent;
  if (indent >= size || line[indent] != '<') return -1;
  for (const char* name : kBlockElements) {
    const auto n = static_cast<qsizetype>(std::strlen(name));
    // "</" + name + ">" at the end ...
    const qsizetype close = size - n - 3;
    if (close <= indent + n + 1 || line[close] != '<' || line[close + 1] != '/' ||
        std::memcmp(line + close + 2, name, static_cast<size_t>(n)) != 0) {
      continue;
    }
    // ... right after the open tag "<" + name, ending in ">".
    const char after = line[indent + 1 + n];
    if (std::memcmp(line + indent + 1, name, static_cast<size_t>(n)) == 0 && (after == '>' || after == ' ') &&
        line[close - 1] == '>') {
      return close;
    }
  }
  return -1;
}

// Takes what the XML library prints and puts it out in the output step's form, line by line,
// into out; with a device, out is written to it whenever it has grown large.
class TOutputStepWriter : public pugi::xml_writer {
 public:
  TOutputStepWriter(QByteArray& out, QIODevice* device) : fOut(out), fDevice(device) {
    static constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    fOut.append(kDeclaration, static_cast<qsizetype>(sizeof kDeclaration - 1));
  }

  void write(const void* data, size_t size) override {
    const char* p = static_cast<const char*>(data);
    const char* end = p + size;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) {
        fPending.append(p, static_cast<size_t>(end - p));
        break;
      }
      if (fPending.empty()) {
        Line(p, nl - p);
      } else {
        fPending.append(p, static_cast<size_t>(nl - p));
        Line(fPending.data(), static_cast<qsizetype>(fPending.size()));
        fPending.clear();
      }
      p = nl + 1;
    }
    if (fDevice && fOut.size() >= kFlushSize) Flush();
  }

  // The last line, and what is left for the device. False when the device refused a write.
  bool Finish() {
    if (!fPending.empty()) Line(fPending.data(), static_cast<qsizetype>(fPending.size()));
    fPending.clear();
    if (fDevice) Flush();
    return fWritten;
  }

 private:
  static constexpr qsizetype kFlushSize = 1 << 16;

  void Line(const char* line, qsizetype size) {
    const qsizetype close = EmptyBlockCloseAt(line, size);
    if (close >= 0) {
      qsizetype blanks = 0;
      while (line[blanks] == ' ') ++blanks;
      fOut.append(line, close);
      fOut.append("\r\n", 2);
      fOut.append(blanks, ' ');
      fOut.append(line + close, size - close);
    } else {
      fOut.append(line, size);
    }
    fOut.append("\r\n", 2);
  }

  void Flush() {
    if (fWritten && fDevice->write(fOut) != fOut.size()) fWritten = false;
    fOut.resize(0);
  }

  QByteArray& fOut;
  QIODevice* fDevice;
  std::string fPending;  // a line the library has not ended yet
  bool fWritten = true;
};

void PrintDocument(const pugi::xml_document& doc, int indent, TOutputStepWriter& writer) {
  doc.save(writer, std::string(static_cast<size_t>(indent), ' ').c_str(),
           pugi::format_indent | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
           pugi::encoding_utf8);
}

}  // namespace

void LoadXMLDocument(pugi::xml_document& doc, const QString& fileName, const char* rootName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw EXMLSkiFile(TMsg::XmlReadFailed, {fileName, file.errorString()});
  const QByteArray text = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw EXMLSkiFile(TMsg::XmlReadFailed, {fileName, file.errorString()});
  }
  LoadXMLDocument(doc, text, fileName, rootName);
}

void LoadXMLDocument(pugi::xml_document& doc, const QByteArray& text, const QString& fileName,
                     const char* rootName) {
  const pugi::xml_parse_result result =
      doc.load_buffer(text.constData(), static_cast<size_t>(text.size()), kParseOptions, pugi::encoding_auto);
  if (!result) {
    if (result.status == pugi::status_no_document_element) throw EXMLSkiFile(TMsg::XmlInvalidFile, {fileName});
    throw EXMLSkiFile(TMsg::XmlInvalidFileDetail,
                      {fileName, QString::fromUtf8(result.description()), static_cast<long long>(result.offset)});
  }
  // One element at the top level, and the right one.
  int elements = 0;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) ++elements;
  }
  const pugi::xml_node root = doc.document_element();
  if (elements != 1 || std::strcmp(root.name(), rootName) != 0) {
    throw EXMLSkiFile(TMsg::XmlInvalidFile, {fileName});
  }
}

QByteArray XMLDocumentText(const pugi::xml_document& doc, int indent) {
  QByteArray out;
  TOutputStepWriter writer(out, nullptr);
  PrintDocument(doc, indent, writer);
  writer.Finish();
  return out;
}

void SaveXMLDocument(const pugi::xml_document& doc, const QString& fileName, int indent, TMsg writeFailed) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) throw EXMLSkiFile(writeFailed, {fileName, file.errorString()});
  QByteArray buffer;
  buffer.reserve(2 << 16);
  TOutputStepWriter writer(buffer, &file);
  PrintDocument(doc, indent, writer);
  if (!writer.Finish() || !file.commit()) {
    const QString why = file.errorString();
    file.cancelWriting();
    throw EXMLSkiFile(writeFailed, {fileName, why});
  }
}
