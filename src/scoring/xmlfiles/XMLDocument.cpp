#include "scoring/xmlfiles/XMLDocument.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <sstream>

#include "common/Format.h"

namespace {

constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;

// The elements whose empty form keeps its close tag on a line of its own.
constexpr const char* kBlockElements[] = {"AL_result", "Officials", "FISLiveData", "TimingLog"};

// "<Name attr="...">" followed directly by "</Name>", indented: the open tag's line and the
// close tag's line; false when the line is not such an empty block element.
bool SplitEmptyBlock(const QByteArray& line, QByteArray& open, QByteArray& close) {
  int indent = 0;
  while (indent < line.size() && line.at(indent) == ' ') ++indent;
  for (const char* name : kBlockElements) {
    const QByteArray closeTag = QByteArray("</") + name + '>';
    const QByteArray openStart = QByteArray("<") + name;
    if (!line.endsWith(closeTag) || line.mid(indent, openStart.size()) != openStart) continue;
    const QByteArray head = line.left(line.size() - closeTag.size());
    const char after = head.size() > indent + openStart.size() ? head.at(indent + openStart.size()) : '\0';
    if (!head.endsWith('>') || (after != '>' && after != ' ')) continue;
    open = head;
    close = QByteArray(indent, ' ') + closeTag;
    return true;
  }
  return false;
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
  std::ostringstream printed;
  doc.save(printed, std::string(static_cast<size_t>(indent), ' ').c_str(),
           pugi::format_indent | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
           pugi::encoding_utf8);
  const std::string s = printed.str();
  QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  out.reserve(static_cast<qsizetype>(s.size() + s.size() / 16 + 64));
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find('\n', at);
    if (end == std::string::npos) end = s.size();
    const QByteArray line = QByteArray::fromRawData(s.data() + at, static_cast<qsizetype>(end - at));
    QByteArray open, close;
    if (SplitEmptyBlock(line, open, close)) {
      out += open;
      out += "\r\n";
      out += close;
    } else {
      out += line;
    }
    out += "\r\n";
    at = end + 1;
  }
  return out;
}

void SaveXMLDocument(const pugi::xml_document& doc, const QString& fileName, int indent) {
  const QByteArray text = XMLDocumentText(doc, indent);
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) throw EXMLSkiFile(TMsg::XmlWriteFailed, {fileName, file.errorString()});
  if (file.write(text) != text.size() || !file.commit()) {
    const QString why = file.errorString();
    file.cancelWriting();
    throw EXMLSkiFile(TMsg::XmlWriteFailed, {fileName, why});
  }
}
