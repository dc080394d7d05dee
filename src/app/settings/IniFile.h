#pragma once
// A small ini file held in memory: sections in brackets, one key=value line per key, values
// as text. Sections and keys keep their spelling and their order in the file and are found
// without regard to case, as the Windows ini layer does. Comment lines (";" or "#") stay with
// their section. Reading accepts a UTF-8 byte-order mark and CRLF line ends; writing produces
// UTF-8 with LF line ends into a temporary file that is synced and then renamed over the old
// one, so a crash while writing never costs the previous file.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "common/Exception.h"

GL_EXCEPTION(EIniFileError, EGatelogError);

// Lenient Boolean text: 1/0, true/false, yes/no, on/off in any case; anything else is def.
bool ParseIniBool(const QString& text, bool def);

class TIniFile {
 public:
  // A file-less ini (for parsing and formatting only).
  TIniFile() = default;
  // Reads the file when it exists; a file that exists but cannot be read raises EIniFileError.
  explicit TIniFile(QString fileName);

  const QString& FileName() const { return fFileName; }

  // Reads the file again; unsaved changes are dropped.
  void Reload();
  // Replaces the contents by the parsed text (the file name stays).
  void LoadFromBytes(const QByteArray& data);
  QByteArray ToBytes() const;

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  std::optional<QString> Value(const QString& section, const QString& key) const;
  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // Line breaks in the value become blanks and blanks around it are dropped, as a reader
  // of the file would see it. Section and key must be storable names (checked).
  void WriteString(const QString& section, const QString& key, const QString& value);
  void DeleteKey(const QString& section, const QString& key);
  void EraseSection(const QString& section);

  QStringList Sections() const;
  // Key names of a section, in file order.
  QStringList Keys(const QString& section) const;
  // "key=value" lines of a section, in file order.
  QStringList SectionValues(const QString& section) const;

  // Whether there are changes not yet on disk.
  bool Modified() const { return fModified; }
  // Writes the changes, if any. Raises EIniFileError when the file cannot be written; the old
  // file is then untouched and the changes stay pending.
  void UpdateFile();

  // Runs after the new contents are in the temporary file and before it replaces the old
  // one (lets tests stop a write half-way).
  void SetBeforeReplaceHook(std::function<void()> hook) { fBeforeReplace = std::move(hook); }

 private:
  struct TEntry {
    QString key;  // the whole line for a comment
    QString value;
    bool comment = false;
  };
  struct TSection {
    QString name;
    std::vector<TEntry> entries;
  };

  TSection* FindSection(const QString& section);
  const TSection* FindSection(const QString& section) const;
  static const TEntry* FindEntry(const TSection& s, const QString& key);

  QString fFileName;
  QStringList fLeadingComments;
  std::vector<TSection> fSections;
  bool fModified = false;
  std::function<void()> fBeforeReplace;
};
