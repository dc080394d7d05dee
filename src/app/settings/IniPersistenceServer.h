#pragma once
// The settings store over one ini file ("Gatelog.ini"). Values are read from the file's
// contents held in memory; changes are written to disk by UpdateFile, by whoever saves a
// group of settings (links, window positions) and at the latest when the store is released.

#include <memory>
#include <vector>

#include "app/settings/IniFile.h"
#include "app/settings/PersistenceServer.h"

class TIniPersistenceServer : public IPersistenceServer {
 public:
  // Reads the file when it exists (an unreadable file raises EIniFileError).
  explicit TIniPersistenceServer(const QString& fileName);
  // Writes pending changes (a failure is shown as an error box) and, when this store is the
  // installed one, uninstalls it.
  ~TIniPersistenceServer() override;
  TIniPersistenceServer(const TIniPersistenceServer&) = delete;
  TIniPersistenceServer& operator=(const TIniPersistenceServer&) = delete;

  const QString& FileName() const { return fIni.FileName(); }
  bool Modified() const { return fIni.Modified(); }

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
  void UpdateFile() override;
  void LoadWindowPosition(IWindowSize& window) override;
  void SaveWindowPosition(IWindowSize& window) override;

  // Test seam of the file writer (see TIniFile).
  void SetBeforeReplaceHook(std::function<void()> hook) { fIni.SetBeforeReplaceHook(std::move(hook)); }

 private:
  // A change made while the file is handed to another component; it is applied again to
  // the file as that component left it.
  struct TLateChange {
    enum class TKind { Write, Delete, Erase } kind;
    QString section, key, value;
  };
  void Record(TLateChange change);

  TIniFile fIni;
  bool fReleased = false;
  std::vector<TLateChange> fLateChanges;
};

// Dates and times as the store writes them ("MM/DD/YYYY", "h:nn:ss.zzz") and reads them.
QString FormatIniDate(const QDate& d);
QDate ParseIniDate(const QString& text);
QString FormatIniTime(const QTime& t);
QTime ParseIniTime(const QString& text);

// Where the settings live and how the store is started.
struct TSettingsFiles {
  QString settingsFile;        // <folder>/Gatelog.ini
  QString reportSettingsFile;  // <folder>/Report.ini, the report engine's own
};

// $XDG_CONFIG_HOME/Gatelog, else ~/.config/Gatelog (an XDG_CONFIG_HOME that is not an
// absolute path is ignored, as the XDG rules ask).
QString DefaultSettingsFolder();
// Creates the folder when missing (failure raises EIniFileError "FATAL ERROR: Unable to create
// directory ...") and, for each of the two files, copies the program folder's copy into it
// when the folder has none yet: the first start takes over a supplied configuration, later
// starts keep the user's own.
TSettingsFiles PrepareSettingsFiles(const QString& settingsFolder, const QString& programFolder);
// Start-up: prepares the files, creates the store over "Gatelog.ini" and installs it as the
// process-wide store. Releasing the returned store (last, at program end) writes and uninstalls it.
std::unique_ptr<TIniPersistenceServer> StartSettingsStore(const QString& settingsFolder,
                                                          const QString& programFolder);
