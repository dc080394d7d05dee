/*
 * Declares the in-memory IPersistenceServer the tests use, with sections of string pairs looked up
 * ignoring case and the window-position and file-update calls left empty. The object installs
 * itself through its TScopedPersistenceServer member, which is bound to *this for as long as the
 * object lives, and copying is deleted.
 */
#pragma once
// An in-memory settings store for the tests, installed for the lifetime of the object.

#include <QMap>

#include <vector>

#include "app/settings/PersistenceServer.h"

class TMemoryPersistenceServer : public IPersistenceServer {
 public:
  TMemoryPersistenceServer() = default;
  TMemoryPersistenceServer(const TMemoryPersistenceServer&) = delete;
  TMemoryPersistenceServer& operator=(const TMemoryPersistenceServer&) = delete;

  void DeleteKey(const QString& section, const QString& key) override;
  bool ReadBool(const QString& section, const QString& key, bool def) override;
  void WriteBool(const QString& section, const QString& key, bool value) override;
  QDate ReadDate(const QString& section, const QString& key, const QDate& def) override;
  void WriteDate(const QString& section, const QString& key, const QDate& value) override;
  int ReadInteger(const QString& section, const QString& key, int def) override;
  void WriteInteger(const QString& section, const QString& key, int value) override;
  QString ReadString(const QString& section, const QString& key, const QString& def) override;
  void WriteString(const QString& section, const QString& key, const QString& value) override;
  QTime ReadTime(const QString& section, const QString& key, const QTime& def) override;
  void WriteTime(const QString& section, const QString& key, const QTime& value) override;
  bool SectionExists(const QString& section) override;
  QStringList ReadSection(const QString& section) override;
  QStringList ReadSectionValues(const QString& section) override;
  void EraseSection(const QString& section) override;
  void ReleaseFileFor(QObject* component, const char* propertyName, const QString& section,
                      const std::function<void()>& proc) override;
  // Nothing is ever written to disk, so there is nothing to flush and no window geometry to load
  // or save.
  void UpdateFile() override {}
  void LoadWindowPosition(IWindowSize&) override {}
  void SaveWindowPosition(IWindowSize&) override {}

 private:
  struct TSection {
    QString name;
    std::vector<std::pair<QString, QString>> values;  // file order
  };
  // Returns the first section whose name matches ignoring case, or nullptr.
  TSection* Find(const QString& section);
  // Points into the section's vector, so a later write to that section or a new section can move
  // the value; callers copy it at once.
  const QString* Value(const QString& section, const QString& key);

  std::vector<TSection> fSections;
  // Declared after fSections, so it is constructed once the sections exist and destroyed before
  // them.
  TScopedPersistenceServer fScope{*this};
};
