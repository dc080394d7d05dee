#pragma once
// Where the live-results server is and how the program logs in: read from the settings store
// on the user-interface thread and handed on as a value (the sender thread never touches the
// store). The password is no setting: it is kept in a file of its own beside the settings
// file, which must be readable by its owner only; it is never logged, printed or put into a
// message.

#include <QString>

#include <chrono>

#include "app/liveresults/PgConnection.h"

class IPersistenceServer;

struct TRemoteSiteConfig {
  QString server;
  int port = 5432;
  QString database;
  QString user;
  QString caFile;       // empty: the system's certificate bundle
  QString localServer;  // replaces server when not blank
  QString password;
  std::chrono::milliseconds commandTimeout{10000};

  // The host the program talks to: the "Local Server" override when set, else the server.
  QString Host() const;
  bool UsesLocalServer() const { return !localServer.trimmed().isEmpty(); }
  // The certificate authorities the server is checked against: caFile, else the system
  // bundle. Raises ERemoteDM when the file is missing.
  QString TrustedCAFile() const;
  TPgConnectParams ConnectParams() const;
};

// The settings of section [Remote Site Configuration] and the password from passwordFile (a
// missing file is no password; one that others can read raises ERemoteDM).
TRemoteSiteConfig ReadRemoteSiteConfig(IPersistenceServer& store, const QString& passwordFile);

// The password file that belongs to a settings file: "RacePodex.pwd" in its folder.
QString PasswordFileBeside(const QString& settingsFile);
// The password in the file (its first line); empty when there is no file. Raises ERemoteDM
// when group or others may read the file, or it cannot be read.
QString ReadPasswordFile(const QString& path);
// Writes the file readable and writable by its owner only (created that way, never wider).
void WritePasswordFile(const QString& path, const QString& password);

// The first certificate bundle of the system found on the usual paths; empty when none.
QString SystemCABundle();
