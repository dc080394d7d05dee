#pragma once
// Reading a federation XML file into a document and writing one back (the output step both
// XML files share). A file is never half written: the text goes to a temporary file beside
// the target, which is renamed over it only when complete.

#include <pugixml.hpp>

#include <QByteArray>
#include <QString>

#include "common/Exception.h"

// The failures of the federations' XML files.
GL_EXCEPTION(EXMLSkiFile, EGatelogError);

// Empties the document when it goes: a document holds a file only while that is read or
// written.
struct TResetDocument {
  pugi::xml_document& doc;
  ~TResetDocument() { doc.reset(); }
};

// Reads the file into doc, keeping comments, processing instructions and the document type;
// the XML declaration is dropped. The encoding comes from the file (byte order mark or
// declaration: UTF-8, UTF-16, ISO-8859-1). The only element at the top level must be
// rootName. EXMLSkiFile when the file cannot be read ("cannot be read") or is not such a
// document (the invalid-file message, with the parser's error and offset when it does not
// parse).
void LoadXMLDocument(pugi::xml_document& doc, const QString& fileName, const char* rootName);
// The same over text in memory (fileName only names it in messages).
void LoadXMLDocument(pugi::xml_document& doc, const QByteArray& text, const QString& fileName,
                     const char* rootName);

// The document as written: the declaration line for UTF-8 first, then the elements one per
// line indented by indent blanks per level; an empty element as its open and close tag on
// one line, except the empty elements "AL_result", "Officials", "FISLiveData" and
// "TimingLog", whose close tag goes on a line of its own, indented like the open tag. Lines
// end in CR LF as the federations' programs write them.
QByteArray XMLDocumentText(const pugi::xml_document& doc, int indent);
// Writes XMLDocumentText to fileName through a temporary file beside it. EXMLSkiFile
// (writeFailed, with the file name and the reason) when that fails; the file is then as it
// was.
void SaveXMLDocument(const pugi::xml_document& doc, const QString& fileName, int indent,
                     TMsg writeFailed = TMsg::XmlWriteFailed);
