#pragma once
// The program's own settings store over an ini file in a folder of its own, installed for the
// lifetime of the object: tests read and write settings exactly as the program does.

#include <QTemporaryDir>

#include "app/settings/IniPersistenceServer.h"

namespace settings_test {

// Made before the store, so the folder outlives the store's last write.
struct TStoreFolder {
  QTemporaryDir dir;
};

}  // namespace settings_test

class TTestSettingsStore : private settings_test::TStoreFolder, public TIniPersistenceServer {
 public:
  TTestSettingsStore() : TIniPersistenceServer(dir.filePath(QStringLiteral("Gatelog.ini"))) {}

 private:
  TScopedPersistenceServer fScope{*this};
};
