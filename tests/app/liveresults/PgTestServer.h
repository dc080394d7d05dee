#pragma once
// Test support: a throwaway PostgreSQL server for the live-results tests and benchmarks. One
// per process (Shared()), started on first use in a temporary folder: its own certificate
// authority and server certificate (for 127.0.0.1 and localhost), TLS on, only TLS logins over
// TCP (scram-sha-256), a free port on 127.0.0.1, its sockets in the folder. It runs as an
// unprivileged user because the server refuses to run as root (CI is root). It is stopped when
// the process ends, and a watchdog stops it and removes the folder when the process dies
// without ending.
//
// Every database a test makes belongs to the test login role and holds the stand-in
// live-results schema of the version asked for.

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "app/liveresults/RemoteSiteConfig.h"

class TPgTestServer {
 public:
  // Raises std::runtime_error (with the server's log) when the server does not come up.
  TPgTestServer();
  ~TPgTestServer();
  TPgTestServer(const TPgTestServer&) = delete;
  TPgTestServer& operator=(const TPgTestServer&) = delete;

  // The server of this process, started on first use.
  static TPgTestServer& Shared();

  QString Host() const { return QStringLiteral("127.0.0.1"); }
  int Port() const { return fPort; }
  const QString& Folder() const { return fFolder; }
  // The authority that signed the server's certificates.
  QString CAFile() const { return fFolder + QStringLiteral("/ca.crt"); }
  // An authority that signed nothing of this server.
  QString OtherCAFile() const { return fFolder + QStringLiteral("/otherca.crt"); }
  // The login role of the tests and its password (random per server).
  QString User() const { return QStringLiteral("gatelog"); }
  const QString& Password() const { return fPassword; }

  // A new database (a fresh name each call) owned by the test role with the stand-in schema
  // of the version (1 or 2) installed; 0 installs nothing.
  QString CreateDatabase(int schemaVersion);
  // The module's settings for a database of this server (the command timeout as given).
  TRemoteSiteConfig Config(const QString& database, int timeoutMs = 10000) const;

  // Runs SQL as the superuser over the socket; the rows of the last statement, columns
  // separated by "|". Raises std::runtime_error on an error.
  QStringList Query(const QString& database, const QString& sql) const;
  QString Value(const QString& database, const QString& sql) const;

  // Stops the server (immediate: like a crash, no clean shutdown) and starts it again on the
  // same port and data.
  void Stop(bool immediate = true);
  void Start();
  bool Running() const;

  // TLS settings, applied by a configuration reload (new connections see them).
  enum class TCertificate { ThisHost, OtherHost };
  void UseCertificate(TCertificate which);
  void SetTls(bool on);

  // Pauses and resumes a server process (a connection's backend): a server that stops
  // answering.
  static void Freeze(int pid);
  static void Thaw(int pid);

 private:
  void Init();
  void MakeCertificates();
  void WriteConfig();
  void ReloadAndWait(const QString& setting, const QString& value);
  int RunServerTool(const std::vector<std::string>& argv, std::string* output = nullptr) const;
  void StartWatchdog();
  void RemoveFolder();

  QString fFolder;
  QString fBinDir;
  QString fPassword;
  int fPort = 0;
  unsigned fUid = 0;
  unsigned fGid = 0;
  bool fSwitchUser = false;
  int fDatabases = 0;
};

// Runs a program (argv[0] a path) to its end; its exit code, its output and error text in
// output. With the uid/gid given (>= 0) the child runs as that user.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr, int uid = -1, int gid = -1);
