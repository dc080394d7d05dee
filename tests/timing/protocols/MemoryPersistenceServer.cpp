/*
 * Keeps settings in memory as named sections of key/value strings, matching section and key names
 * ignoring case and keeping the order of first writes. Every typed write turns its value into text
 * and goes through WriteString, which creates the section on first use. Every typed read goes
 * through Value and falls back to the caller's default when the section, the key or a parsable
 * value is missing. Find and Value hand out pointers into fSections, which hold only until the
 * next write or erase, and ReleaseFileFor just runs its procedure.
 */
#include "MemoryPersistenceServer.h"

#include "common/Format.h"

// Linear scan in which the first section whose name matches ignoring case wins, so "Timer" and
// "TIMER" name the same section.
TMemoryPersistenceServer::TSection* TMemoryPersistenceServer::Find(const QString& section) {
  for (TSection& s : fSections)
    if (s.name.compare(section, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const QString* TMemoryPersistenceServer::Value(const QString& section, const QString& key) {
  TSection* s = Find(section);
  if (!s) return nullptr;
  for (const auto& kv : s->values)
    if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return &kv.second;
  return nullptr;
}

// A missing section is not created, and every key in the section that matches ignoring case is
// removed.
void TMemoryPersistenceServer::DeleteKey(const QString& section, const QString& key) {
  if (TSection* s = Find(section))
    std::erase_if(s->values, [&](const auto& kv) { return kv.first.compare(key, Qt::CaseInsensitive) == 0; });
}

void TMemoryPersistenceServer::WriteString(const QString& section, const QString& key, const QString& value) {
  TSection* s = Find(section);
  // A new section is appended, so sections keep the order of their first write.
  if (!s) {
    fSections.push_back({section, {}});
    s = &fSections.back();
  }
  // An existing key keeps its place and its original spelling and only its value changes, so
  // ReadSectionValues still lists it where it was first written.
  for (auto& kv : s->values)
    if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
      kv.second = value;
      return;
    }
  s->values.emplace_back(key, value);
}

QString TMemoryPersistenceServer::ReadString(const QString& section, const QString& key, const QString& def) {
  const QString* v = Value(section, key);
  return v ? *v : def;
}

bool TMemoryPersistenceServer::ReadBool(const QString& section, const QString& key, bool def) {
  const QString* v = Value(section, key);
  if (!v) return def;
  // Any number other than zero counts as true, so "2" reads true; text that ParseInt rejects is
  // true only when it is "true" in any case.
  const auto n = ParseInt(*v);
  if (n) return *n != 0;
  return v->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void TMemoryPersistenceServer::WriteBool(const QString& section, const QString& key, bool value) {
  // Stored as "1" or "0", which ReadBool reads back through ParseInt.
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QDate TMemoryPersistenceServer::ReadDate(const QString& section, const QString& key, const QDate& def) {
  const QString* v = Value(section, key);
  // Month first with a four-digit year; text in any other layout gives an invalid date and so the
  // default.
  const QDate d = v ? QDate::fromString(*v, QStringLiteral("MM/dd/yyyy")) : QDate();
  return d.isValid() ? d : def;
}

void TMemoryPersistenceServer::WriteDate(const QString& section, const QString& key, const QDate& value) {
  WriteString(section, key, value.toString(QStringLiteral("MM/dd/yyyy")));
}

int TMemoryPersistenceServer::ReadInteger(const QString& section, const QString& key, int def) {
  const QString* v = Value(section, key);
  const auto n = v ? ParseInt(*v) : std::nullopt;
  return n ? static_cast<int>(*n) : def;
}

void TMemoryPersistenceServer::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

QTime TMemoryPersistenceServer::ReadTime(const QString& section, const QString& key, const QTime& def) {
  const QString* v = Value(section, key);
  // The hour needs no leading zero, so "9:05:00" parses; text that does not parse falls back to
  // def.
  const QTime t = v ? QTime::fromString(*v, QStringLiteral("H:mm:ss")) : QTime();
  return t.isValid() ? t : def;
}

void TMemoryPersistenceServer::WriteTime(const QString& section, const QString& key, const QTime& value) {
  WriteString(section, key, value.toString(QStringLiteral("H:mm:ss")));
}

bool TMemoryPersistenceServer::SectionExists(const QString& section) {
  return Find(section) != nullptr;
}

QStringList TMemoryPersistenceServer::ReadSection(const QString& section) {
  QStringList keys;
  if (TSection* s = Find(section))
    for (const auto& kv : s->values) keys.append(kv.first);
  return keys;
}

QStringList TMemoryPersistenceServer::ReadSectionValues(const QString& section) {
  QStringList lines;
  if (TSection* s = Find(section))
    for (const auto& kv : s->values) lines.append(kv.first + QLatin1Char('=') + kv.second);
  return lines;
}

void TMemoryPersistenceServer::EraseSection(const QString& section) {
  // Removes every section whose name matches ignoring case, and does nothing when none does.
  std::erase_if(fSections,
                [&](const TSection& s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; });
}

void TMemoryPersistenceServer::ReleaseFileFor(QObject*, const char*, const QString&,
                                              const std::function<void()>& proc) {
  // There is no file to release, so the procedure runs at once; an empty function is skipped.
  if (proc) proc();
}
