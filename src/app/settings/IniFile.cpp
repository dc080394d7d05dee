/*
 * Keeps an ini file as an ordered list of sections, each an ordered list of key and comment
 * entries, read once from disk and changed only in memory. Reload and LoadFromBytes replace the
 * whole contents, the lookups find sections and keys by a case-blind match, and the write methods
 * set fModified only when the text really changes. UpdateFile then writes the text from ToBytes
 * through a temporary file, so the rename is the only step that touches the old file. A failed
 * read or write raises EIniFileError, and changes not yet written stay pending.
 */
#include "app/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "common/Assert.h"
#include "common/Format.h"

namespace {

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The loader trims section names and splits lines at line breaks, so a name that is empty, padded
// with blanks or broken over lines could not be read back as written.
bool IsStorableSection(const QString& s) {
  return !s.isEmpty() && s == s.trimmed() && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'));
}

// A key starting with "[", ";" or "#" would load back as a header or a comment, and the loader
// splits a line at its first "=", so any of these would not survive a reload.
bool IsStorableKey(const QString& k) {
  if (k.isEmpty() || k != k.trimmed()) return false;
  if (k.contains(QLatin1Char('=')) || k.contains(QLatin1Char('\n')) || k.contains(QLatin1Char('\r')))
    return false;
  const QChar first = k.front();
  return first != QLatin1Char('[') && first != QLatin1Char(';') && first != QLatin1Char('#');
}

// The CRLF pair is replaced first so that it becomes one blank and not two. The trim matches the
// loader, which trims values: "  a\r\nb " is stored as "a b".
QString StorableValue(QString v) {
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace(QLatin1Char('\r'), QLatin1Char(' '));
  v.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return v.trimmed();
}

QString DecodeText(QByteArray data) {
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  // Stateless decoding takes the whole buffer at once, so an invalid sequence anywhere sets
  // hasError for the entire text.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(data);
  // A file saved by an older program in a single-byte code page still reads.
  if (utf8.hasError()) text = QString::fromLatin1(data);
  return text;
}

// Makes a completed rename durable: the folder entry is synced as well as the file.
void SyncFolder(const QString& fileName) {
#ifdef Q_OS_UNIX
  const QByteArray dir = QFile::encodeName(QFileInfo(fileName).absolutePath());
  // When the folder cannot be opened, the sync is skipped without an error, because the rename has
  // already taken effect.
  const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
#else
  Q_UNUSED(fileName);
#endif
}

}  // namespace

bool ParseIniBool(const QString& text, bool def) {
  // Trimmed and lowercased first, so " Yes " counts as true, while "2" or "" returns def.
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes") ||
      t == QLatin1String("on"))
    return true;
  if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no") ||
      t == QLatin1String("off"))
    return false;
  return def;
}

TIniFile::TIniFile(QString fileName) : fFileName(std::move(fileName)) {
  Reload();
}

void TIniFile::Reload() {
  GL_ASSERT(!fFileName.isEmpty());
  QFile f(fFileName);
  // A missing file is not an error: the contents become empty and are written out on the first
  // UpdateFile after a change.
  if (!f.exists()) {
    LoadFromBytes({});
    return;
  }
  if (!f.open(QIODevice::ReadOnly))
    throw EIniFileError(TMsg::SettingsReadFailed, {QDir::toNativeSeparators(fFileName), f.errorString()});
  const QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw EIniFileError(TMsg::SettingsReadFailed, {QDir::toNativeSeparators(fFileName), f.errorString()});
  LoadFromBytes(data);
}

void TIniFile::LoadFromBytes(const QByteArray& data) {
  fLeadingComments.clear();
  fSections.clear();
  // Parsing never marks the contents as changed, so a load followed by no writes leaves UpdateFile
  // with nothing to do.
  fModified = false;

  const QString text = DecodeText(data);
  // Index of the section lines go to; -1 before the first section, -2 inside one that is dropped.
  long current = -1;
  for (QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed().toString();  // also drops the CR of a CRLF line end
    if (line.isEmpty()) continue;
    const QChar first = line.front();
    // Comments before the first section go to fLeadingComments, those inside a section are kept as
    // entries in place, and those in a dropped section (-2) are lost.
    if (first == QLatin1Char(';') || first == QLatin1Char('#')) {
      if (current == -1)
        fLeadingComments.append(line);
      else if (current >= 0)
        fSections[current].entries.push_back({line, {}, true});
      continue;
    }
    if (first == QLatin1Char('[')) {
      // The last "]" ends the name, so "[a]b]" gives "a]b" and text after that "]" is ignored. "[
      // Main ]" gives "Main".
      const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
      if (close < 0) continue;  // not a section header; ignored as the Windows ini layer does
      const QString name = line.mid(1, close - 1).trimmed();
      if (name.isEmpty()) {
        current = -2;
        continue;
      }
      // A repeated section continues the first one of that name.
      current = -1;
      for (size_t i = 0; i < fSections.size(); ++i)
        if (SameName(fSections[i].name, name)) current = static_cast<long>(i);
      if (current < 0) {
        fSections.push_back({name, {}});
        current = static_cast<long>(fSections.size()) - 1;
      }
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq <= 0 also skips a line starting with "=". Key lines before any section, or in a dropped
    // one, are lost. The split is at the first "=", so "a=b=c" gives key "a" and value "b=c".
    if (eq <= 0 || current < 0) continue;  // no key, or outside any section
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty()) continue;
    TSection& s = fSections[current];
    if (FindEntry(s, key)) continue;  // the first of repeated keys is the one that counts
    s.entries.push_back({key, line.mid(eq + 1).trimmed(), false});
  }
}

QByteArray TIniFile::ToBytes() const {
  QString out;
  for (const QString& c : fLeadingComments) out += c + QLatin1Char('\n');
  // A blank line separates sections, and one also follows the leading comments: ";x" and [S] with
  // y=1 give ";x\n\n[S]\ny=1\n".
  bool first = fLeadingComments.isEmpty();
  for (const TSection& s : fSections) {
    if (!first) out += QLatin1Char('\n');
    first = false;
    out += QLatin1Char('[') + s.name + QLatin1String("]\n");
    for (const TEntry& e : s.entries) {
      if (e.comment)
        out += e.key;
      else
        out += e.key + QLatin1Char('=') + e.value;
      out += QLatin1Char('\n');
    }
  }
  return out.toUtf8();
}

TIniFile::TSection* TIniFile::FindSection(const QString& section) {
  for (TSection& s : fSections)
    if (SameName(s.name, section)) return &s;
  return nullptr;
}

const TIniFile::TSection* TIniFile::FindSection(const QString& section) const {
  for (const TSection& s : fSections)
    if (SameName(s.name, section)) return &s;
  return nullptr;
}

const TIniFile::TEntry* TIniFile::FindEntry(const TSection& s, const QString& key) {
  for (const TEntry& e : s.entries)
    if (!e.comment && SameName(e.key, key)) return &e;
  return nullptr;
}

bool TIniFile::SectionExists(const QString& section) const {
  return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  return Value(section, key).has_value();
}

std::optional<QString> TIniFile::Value(const QString& section, const QString& key) const {
  // The names are trimmed here but not in WriteString, which asserts instead that they are already
  // trimmed.
  const TSection* s = FindSection(section.trimmed());
  if (!s) return std::nullopt;
  const TEntry* e = FindEntry(*s, key.trimmed());
  if (!e) return std::nullopt;
  return e->value;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  return Value(section, key).value_or(def);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  GL_ASSERT(IsStorableSection(section));
  GL_ASSERT(IsStorableKey(key));
  // Normalized before the comparison below, so writing "a\nb" over a stored "a b" counts as no
  // change and does not set fModified.
  const QString v = StorableValue(value);
  TSection* s = FindSection(section);
  if (!s) {
    fSections.push_back({section, {}});
    // The pointer is taken after push_back, so it cannot refer to storage freed by the vector's
    // growth.
    s = &fSections.back();
  }
  for (TEntry& e : s->entries) {
    if (!e.comment && SameName(e.key, key)) {
      if (e.value != v) {
        e.value = v;
        fModified = true;
      }
      return;
    }
  }
  s->entries.push_back({key, v, false});
  fModified = true;
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
  TSection* s = FindSection(section.trimmed());
  if (!s) return;
  for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
    if (!it->comment && SameName(it->key, key.trimmed())) {
      // Only the first match is erased; the loader keeps a single entry per key, so there is none
      // after it.
      s->entries.erase(it);
      fModified = true;
      return;
    }
  }
}

void TIniFile::EraseSection(const QString& section) {
  for (auto it = fSections.begin(); it != fSections.end(); ++it) {
    if (SameName(it->name, section.trimmed())) {
      // One section per name is enough here, because the loader merges repeated sections.
      fSections.erase(it);
      fModified = true;
      return;
    }
  }
}

QStringList TIniFile::Sections() const {
  QStringList names;
  for (const TSection& s : fSections) names.append(s.name);
  return names;
}

QStringList TIniFile::Keys(const QString& section) const {
  QStringList keys;
  if (const TSection* s = FindSection(section.trimmed()))
    for (const TEntry& e : s->entries)
      if (!e.comment) keys.append(e.key);
  return keys;
}

QStringList TIniFile::SectionValues(const QString& section) const {
  QStringList lines;
  if (const TSection* s = FindSection(section.trimmed()))
    for (const TEntry& e : s->entries)
      if (!e.comment) lines.append(e.key + QLatin1Char('=') + e.value);
  return lines;
}

void TIniFile::UpdateFile() {
  if (!fModified) return;
  GL_ASSERT(!fFileName.isEmpty());
  const QString shown = QDir::toNativeSeparators(fFileName);
  // QSaveFile writes a temporary file beside the target, syncs it and renames it over the
  // target on commit; it never writes into the old file.
  QSaveFile f(fFileName);
  if (!f.open(QIODevice::WriteOnly)) throw EIniFileError(TMsg::SettingsWriteFailed, {shown, f.errorString()});
  const QByteArray bytes = ToBytes();
  if (f.write(bytes) != bytes.size())
    throw EIniFileError(TMsg::SettingsWriteFailed, {shown, f.errorString()});
  if (fBeforeReplace) {
    // The flush puts the bytes into the temporary file before the hook runs, so the hook sees the
    // file complete but not yet renamed.
    f.flush();
    fBeforeReplace();
  }
  if (!f.commit()) throw EIniFileError(TMsg::SettingsWriteFailed, {shown, f.errorString()});
  SyncFolder(fFileName);
  // Cleared only after commit and the folder sync, so a throw from either step keeps the changes
  // pending for a later call.
  fModified = false;
}
