/*
 * Builds the live-results connection settings: ReadRemoteSiteConfig fills TRemoteSiteConfig from
 * the settings store and a separate password file, and ConnectParams works out the host and
 * certificate file only when it is called. The password helpers demand owner-only permissions when
 * reading and set them when writing. SystemCABundle is the fallback when no CA file is configured.
 */
#include "app/liveresults/RemoteSiteConfig.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/liveresults/LiveResultsTypes.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"

QString TRemoteSiteConfig::Host() const {
  const QString local = localServer.trimmed();
  // Blank means empty after trimming, so a localServer of "  " falls back to server.
  return local.isEmpty() ? server.trimmed() : local;
}

QString TRemoteSiteConfig::TrustedCAFile() const {
  const QString file = caFile.trimmed();
  if (file.isEmpty()) {
    const QString system = SystemCABundle();
    // This fails only when no caFile is set and the system has no bundle either.
    if (system.isEmpty()) throw ERemoteDM(TMsg::RpSystemCaMissing);
    return system;
  }
  if (!QFileInfo(file).isFile()) throw ERemoteDM(TMsg::RpCaFileMissing, {file});
  return file;
}

TPgConnectParams TRemoteSiteConfig::ConnectParams() const {
  TPgConnectParams p;
  p.host = Host();
  p.port = port;
  p.database = database;
  p.user = user;
  p.password = password;
  // This may raise ERemoteDM, so a missing certificate file stops ConnectParams before any
  // connection is tried.
  p.caFile = TrustedCAFile();
  p.timeout = commandTimeout;
  return p;
}

TRemoteSiteConfig ReadRemoteSiteConfig(IPersistenceServer& store, const QString& passwordFile) {
  using namespace Settings;
  TRemoteSiteConfig c;
  c.server = ReadSetting(store, RemoteSite::Server).trimmed();
  c.port = ReadSetting(store, RemoteSite::Port);
  c.database = ReadSetting(store, RemoteSite::Database).trimmed();
  c.user = ReadSetting(store, RemoteSite::User).trimmed();
  c.caFile = ReadSetting(store, RemoteSite::CAFile).trimmed();
  c.localServer = ReadSetting(store, RemoteSite::LocalServer).trimmed();
  // The password is read last, and a password file that others can access raises ERemoteDM, so no
  // config is returned.
  c.password = ReadPasswordFile(passwordFile);
  return c;
}

QString PasswordFileBeside(const QString& settingsFile) {
  return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/RacePodex.pwd");
}

QString ReadPasswordFile(const QString& path) {
  struct stat st {};
  // Any failed stat, not only a missing file, means no password.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
  // Any group or other bit fails the check: mode 0640 leaves 0040 and raises, while 0600 leaves 0
  // and passes.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) throw ERemoteDM(TMsg::RpPasswordFileOpen, {path});
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw ERemoteDM(TMsg::RpPasswordFileUnreadable, {path});
  const QByteArray data = f.readAll();
  const qsizetype end = data.indexOf('\n');
  QByteArray line = end < 0 ? data : data.left(end);
  // Only the first line counts, so "pw\r\n" yields "pw" and an empty file yields an empty
  // password.
  if (line.endsWith('\r')) line.chop(1);
  return QString::fromUtf8(line);
}

void WritePasswordFile(const QString& path, const QString& password) {
  const QByteArray name = QFile::encodeName(path);
  // Made 0600 from the start and forced so when the file was there before.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw ERemoteDM(TMsg::RpPasswordFileUnreadable, {path});
  ::fchmod(fd, 0600);
  // The trailing newline ends the first line that ReadPasswordFile takes.
  const QByteArray data = password.toUtf8() + '\n';
  const bool ok = ::write(fd, data.constData(), static_cast<size_t>(data.size())) == data.size();
  ::close(fd);
  if (!ok) throw ERemoteDM(TMsg::RpPasswordFileUnreadable, {path});
}

QString SystemCABundle() {
  static const char* const kPaths[] = {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                                       "/etc/ssl/cert.pem", "/etc/ssl/ca-bundle.pem"};
  for (const char* p : kPaths) {
    const QString path = QString::fromLatin1(p);
    if (QFileInfo(path).isFile()) return path;
  }
  return QString();
}
