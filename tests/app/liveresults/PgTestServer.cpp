#include "PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <libpq-fe.h>

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "app/liveresults/PgConnection.h"
#include "app/liveresults/server/ServerSchema.h"

namespace {

std::unique_ptr<TPgTestServer> gShared;

std::string Str(const QString& s) {
  return s.toStdString();
}

[[noreturn]] void Fail(const QString& what) {
  throw std::runtime_error(what.toStdString());
}

// The newest PostgreSQL server programs installed (Debian keeps them per major version).
QString FindBinDir() {
  const QDir root(QStringLiteral("/usr/lib/postgresql"));
  QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
  for (const QString& v : versions) {
    const QString bin = root.filePath(v + QStringLiteral("/bin"));
    if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()) return bin;
  }
  Fail(QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql (run scripts/install-deps)"));
}

// A port on 127.0.0.1 that nobody listens on right now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) ::close(fd);
    Fail(QStringLiteral("no free port"));
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

void WriteFile(const QString& path, const QByteArray& data, bool append = false) {
  QFile f(path);
  if (!f.open(append ? QIODevice::Append : QIODevice::WriteOnly)) Fail(QStringLiteral("cannot write ") + path);
  f.write(data);
}

QString ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray Quoted(const QString& path) {
  return "'" + path.toUtf8().replace('\'', "''") + "'";
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* output, int uid, int gid) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipefd[1], STDOUT_FILENO);
    ::dup2(pipefd[1], STDERR_FILENO);
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    if (gid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(gid)) != 0)) ::_exit(126);
    if (uid >= 0 && ::setuid(static_cast<uid_t>(uid)) != 0) ::_exit(126);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipefd[1]);
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(pipefd[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TPgTestServer& TPgTestServer::Shared() {
  if (!gShared) gShared = std::make_unique<TPgTestServer>();
  return *gShared;
}

TPgTestServer::TPgTestServer() {
  fBinDir = FindBinDir();
  // The server refuses to run as root: it then runs as "postgres" (made by the server
  // package), else as "nobody".
  if (::geteuid() == 0) {
    const passwd* pw = ::getpwnam("postgres");
    if (pw == nullptr) pw = ::getpwnam("nobody");
    if (pw == nullptr) Fail(QStringLiteral("no unprivileged user to run the server as"));
    fUid = pw->pw_uid;
    fGid = pw->pw_gid;
    fSwitchUser = true;
  }
  QString base = QDir::tempPath() + QStringLiteral("/gatelog-pg-XXXXXX");
  QByteArray templ = QFile::encodeName(base);
  if (::mkdtemp(templ.data()) == nullptr) Fail(QStringLiteral("no temporary folder"));
  fFolder = QFile::decodeName(templ);
  ::chmod(templ.constData(), 0755);
  if (fSwitchUser) ::chown(templ.constData(), fUid, fGid);
  try {
    Init();
  } catch (...) {
    Stop(true);
    RemoveFolder();
    throw;
  }
}

TPgTestServer::~TPgTestServer() {
  Stop(true);
  RemoveFolder();
}

void TPgTestServer::RemoveFolder() {
  // Thousands of small files: rm is far quicker than walking them here.
  RunProgram({"/bin/rm", "-rf", Str(fFolder)});
}

int TPgTestServer::RunServerTool(const std::vector<std::string>& argv, std::string* output) const {
  return RunProgram(argv, output, fSwitchUser ? static_cast<int>(fUid) : -1, fSwitchUser ? static_cast<int>(fGid) : -1);
}

void TPgTestServer::MakeCertificates() {
  const QString openssl = QStringLiteral("/usr/bin/openssl");
  const auto run = [&](const QStringList& args) {
    std::vector<std::string> argv{Str(openssl)};
    for (const QString& a : args) argv.push_back(Str(a));
    std::string out;
    if (RunProgram(argv, &out) != 0) Fail(QStringLiteral("openssl failed: ") + QString::fromStdString(out));
  };
  const QString f = fFolder + u'/';
  const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
  const auto makeCA = [&](const QString& name, const QString& cn) {
    run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
        QStringList{QStringLiteral("-keyout"), f + name + QStringLiteral(".key"), QStringLiteral("-out"),
                    f + name + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("3"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=") + cn, QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
  };
  const auto makeServer = [&](const QString& name, const QString& san) {
    run(QStringList{QStringLiteral("req")} + ec +
        QStringList{QStringLiteral("-keyout"), f + name + QStringLiteral(".key"), QStringLiteral("-out"),
                    f + name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=gatelog test")});
    WriteFile(f + name + QStringLiteral(".ext"), ("subjectAltName=" + san + "\n").toUtf8());
    run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), f + name + QStringLiteral(".csr"),
         QStringLiteral("-CA"), f + QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), f + QStringLiteral("ca.key"),
         QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), f + name + QStringLiteral(".crt"),
         QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-extfile"), f + name + QStringLiteral(".ext")});
    const QByteArray key = QFile::encodeName(f + name + QStringLiteral(".key"));
    ::chmod(key.constData(), 0600);
    if (fSwitchUser) ::chown(key.constData(), fUid, fGid);
  };
  makeCA(QStringLiteral("ca"), QStringLiteral("Gatelog Test CA"));
  makeCA(QStringLiteral("otherca"), QStringLiteral("Another CA"));
  makeServer(QStringLiteral("server"), QStringLiteral("IP:127.0.0.1,DNS:localhost"));
  makeServer(QStringLiteral("other"), QStringLiteral("DNS:otherhost.invalid"));
}

void TPgTestServer::WriteConfig() {
  const QString data = fFolder + QStringLiteral("/data");
  QByteArray conf;
  conf += "listen_addresses = '127.0.0.1'\n";
  conf += "port = " + QByteArray::number(fPort) + "\n";
  conf += "unix_socket_directories = " + Quoted(fFolder) + "\n";
  conf += "ssl = on\n";
  conf += "ssl_cert_file = " + Quoted(fFolder + QStringLiteral("/server.crt")) + "\n";
  conf += "ssl_key_file = " + Quoted(fFolder + QStringLiteral("/server.key")) + "\n";
  conf += "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
  conf += "shared_buffers = 16MB\nmax_connections = 40\nmax_wal_senders = 0\nwal_level = minimal\n";
  conf += "log_min_messages = warning\nlog_min_error_statement = panic\n";
  WriteFile(data + QStringLiteral("/postgresql.conf"), conf, true);
  WriteFile(data + QStringLiteral("/pg_hba.conf"),
            "local all all trust\nhostssl all all 127.0.0.1/32 scram-sha-256\n");
}

void TPgTestServer::Init() {
  MakeCertificates();
  const QString data = fFolder + QStringLiteral("/data");
  std::string out;
  if (RunServerTool({Str(fBinDir + QStringLiteral("/initdb")), "-D", Str(data), "-U", "postgres", "-E", "UTF8",
                     "--locale=C", "-N", "--auth-local=trust", "--auth-host=reject"},
                    &out) != 0)
    Fail(QStringLiteral("initdb failed: ") + QString::fromStdString(out));
  // A free port can be taken by someone else before the server binds it: try a few.
  for (int attempt = 0;; ++attempt) {
    fPort = FreePort();
    WriteConfig();
    try {
      Start();
      break;
    } catch (const std::runtime_error&) {
      if (attempt >= 4) throw;
    }
  }
  StartWatchdog();
  QByteArray pw = QByteArray::number(QRandomGenerator::system()->generate64(), 36);
  fPassword = QStringLiteral("glpw-") + QString::fromLatin1(pw);
  Query(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE gatelog LOGIN PASSWORD '%1'").arg(fPassword));
}

void TPgTestServer::Start() {
  const QString data = fFolder + QStringLiteral("/data");
  std::string out;
  if (RunServerTool({Str(fBinDir + QStringLiteral("/pg_ctl")), "-D", Str(data), "-l",
                     Str(fFolder + QStringLiteral("/server.log")), "-w", "-t", "60", "start"},
                    &out) != 0)
    Fail(QStringLiteral("the server does not start: ") + QString::fromStdString(out) +
         ReadFile(fFolder + QStringLiteral("/server.log")).right(2000));
}

void TPgTestServer::Stop(bool immediate) {
  const QString data = fFolder + QStringLiteral("/data");
  if (!QFileInfo::exists(data + QStringLiteral("/postmaster.pid"))) return;
  RunServerTool({Str(fBinDir + QStringLiteral("/pg_ctl")), "-D", Str(data), "-w", "-t", "60", "-m",
                 immediate ? "immediate" : "fast", "stop"});
}

bool TPgTestServer::Running() const {
  return QFileInfo::exists(fFolder + QStringLiteral("/data/postmaster.pid"));
}

void TPgTestServer::StartWatchdog() {
  // Stops the server and removes the folder once this process is gone, however it ended.
  const QString script =
      QStringLiteral("while [ -d /proc/%1 ]; do sleep 1; done; "
                     "p=$(head -n 1 '%2/data/postmaster.pid' 2>/dev/null); "
                     "[ -n \"$p\" ] && kill -QUIT \"$p\" 2>/dev/null; sleep 2; rm -rf '%2'")
          .arg(::getpid())
          .arg(fFolder);
  const std::string s = Str(script);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    for (int fd = 0; fd < 1024; ++fd) ::close(fd);
    ::open("/dev/null", O_RDWR);
    ::dup(0);
    ::dup(0);
    ::execl("/bin/sh", "sh", "-c", s.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
}

QStringList TPgTestServer::Query(const QString& database, const QString& sql) const {
  const QByteArray info = "host=" + Quoted(fFolder) + " port=" + QByteArray::number(fPort) +
                          " user=postgres dbname=" + Quoted(database) + " connect_timeout=20";
  PGconn* conn = PQconnectdb(info.constData());
  if (PQstatus(conn) != CONNECTION_OK) {
    const QString error = QString::fromUtf8(PQerrorMessage(conn));
    PQfinish(conn);
    Fail(QStringLiteral("admin connection failed: ") + error);
  }
  PGresult* r = PQexec(conn, sql.toUtf8().constData());
  const ExecStatusType st = PQresultStatus(r);
  QStringList rows;
  QString error;
  if (st == PGRES_TUPLES_OK) {
    for (int i = 0; i < PQntuples(r); ++i) {
      QStringList cols;
      for (int c = 0; c < PQnfields(r); ++c)
        cols << (PQgetisnull(r, i, c) ? QStringLiteral("NULL") : QString::fromUtf8(PQgetvalue(r, i, c)));
      rows << cols.join(u'|');
    }
  } else if (st != PGRES_COMMAND_OK) {
    error = QString::fromUtf8(PQresultErrorMessage(r));
  }
  PQclear(r);
  PQfinish(conn);
  if (!error.isEmpty()) Fail(QStringLiteral("admin query failed: ") + error + QStringLiteral(" in ") + sql);
  return rows;
}

QString TPgTestServer::Value(const QString& database, const QString& sql) const {
  const QStringList rows = Query(database, sql);
  return rows.isEmpty() ? QString() : rows.first();
}

QString TPgTestServer::CreateDatabase(int schemaVersion) {
  const QString name = QStringLiteral("racepodex_%1").arg(++fDatabases);
  if (schemaVersion <= 0) {
    Query(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 OWNER gatelog").arg(name));
    return name;
  }
  // The schema is installed once per version into a template that each new database copies.
  const QString templ = QStringLiteral("template_v%1").arg(schemaVersion);
  if (Value(QStringLiteral("postgres"), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'")
                                            .arg(templ)) == QLatin1String("0")) {
    Query(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 OWNER gatelog").arg(templ));
    TPgConnection db;
    db.Open(Config(templ).ConnectParams());
    InstallRacePodexServer(db, schemaVersion);
  }
  Query(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 OWNER gatelog").arg(name, templ));
  return name;
}

TRemoteSiteConfig TPgTestServer::Config(const QString& database, int timeoutMs) const {
  TRemoteSiteConfig c;
  c.server = Host();
  c.port = fPort;
  c.database = database;
  c.user = User();
  c.password = fPassword;
  c.caFile = CAFile();
  c.commandTimeout = std::chrono::milliseconds(timeoutMs);
  return c;
}

void TPgTestServer::ReloadAndWait(const QString& setting, const QString& value) {
  Query(QStringLiteral("postgres"), QStringLiteral("SELECT pg_reload_conf()"));
  // The postmaster takes the new settings a moment later; new connections show when.
  for (int i = 0; i < 200; ++i) {
    if (Value(QStringLiteral("postgres"), QStringLiteral("SELECT setting FROM pg_settings WHERE name = '%1'")
                                              .arg(setting)) == value)
      return;
    QThread::msleep(20);
  }
  Fail(QStringLiteral("the server did not take ") + setting);
}

void TPgTestServer::UseCertificate(TCertificate which) {
  const QString name = which == TCertificate::ThisHost ? QStringLiteral("server") : QStringLiteral("other");
  const QString crt = fFolder + u'/' + name + QStringLiteral(".crt");
  const QString key = fFolder + u'/' + name + QStringLiteral(".key");
  Query(QStringLiteral("postgres"), QStringLiteral("ALTER SYSTEM SET ssl_cert_file = %1").arg(QString::fromUtf8(Quoted(crt))));
  Query(QStringLiteral("postgres"), QStringLiteral("ALTER SYSTEM SET ssl_key_file = %1").arg(QString::fromUtf8(Quoted(key))));
  ReloadAndWait(QStringLiteral("ssl_cert_file"), crt);
}

void TPgTestServer::SetTls(bool on) {
  Query(QStringLiteral("postgres"), QStringLiteral("ALTER SYSTEM SET ssl = %1").arg(on ? "on" : "off"));
  ReloadAndWait(QStringLiteral("ssl"), on ? QStringLiteral("on") : QStringLiteral("off"));
}

void TPgTestServer::Freeze(int pid) {
  ::kill(pid, SIGSTOP);
}

void TPgTestServer::Thaw(int pid) {
  ::kill(pid, SIGCONT);
}
