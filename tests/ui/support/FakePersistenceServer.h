/*
 * Satisfies the persistence interface with inert stubs apart from window positions: reads hand
 * back the caller's default, writes and deletes do nothing, and section queries find nothing.
 * Window loads and saves share the public positions map, which tests can seed or inspect directly.
 */
#pragma once
// A settings store in memory for the window tests: keeps window positions by window name
// and counts the calls; the value stored is what the window reported.

#include <QMap>

#include "app/settings/PersistenceServer.h"

// Normal bounds as four edges plus the window state, all zero by default.
struct TStoredPlacement {
  int left = 0, top = 0, right = 0, bottom = 0, state = 0;
};

class TFakePersistenceServer : public IPersistenceServer {
 public:
  // Keyed by window name; saving the same name again replaces the earlier entry.
  QMap<QString, TStoredPlacement> positions;
  int loads = 0;
  int saves = 0;
  bool failLoad = false;  // LoadWindowPosition throws, as for a corrupt value

  void DeleteKey(const QString&, const QString&) override {}
  bool ReadBool(const QString&, const QString&, bool def) override { return def; }
  void WriteBool(const QString&, const QString&, bool) override {}
  QDate ReadDate(const QString&, const QString&, const QDate& def) override { return def; }
  void WriteDate(const QString&, const QString&, const QDate&) override {}
  int ReadInteger(const QString&, const QString&, int def) override { return def; }
  void WriteInteger(const QString&, const QString&, int) override {}
  QString ReadString(const QString&, const QString&, const QString& def) override { return def; }
  void WriteString(const QString&, const QString&, const QString&) override {}
  QTime ReadTime(const QString&, const QString&, const QTime& def) override { return def; }
  void WriteTime(const QString&, const QString&, const QTime&) override {}
  bool SectionExists(const QString&) override { return false; }
  QStringList ReadSection(const QString&) override { return {}; }
  QStringList ReadSectionValues(const QString&) override { return {}; }
  void EraseSection(const QString&) override {}
  // Calls proc straight away, inside this call, with no file to release first.
  void ReleaseFileFor(QObject*, const char*, const QString&, const std::function<void()>& proc) override { proc(); }
  void UpdateFile() override {}
  void LoadWindowPosition(IWindowSize& window) override;
  void SaveWindowPosition(IWindowSize& window) override;
};
