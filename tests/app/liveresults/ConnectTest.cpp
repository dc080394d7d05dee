// Connecting to the live-results server: TLS always checked, the "Local Server" override, a
// stopped server, the password file, and the server's version answer.

#include <gtest/gtest.h>

#include <QDir>

#include <functional>

#include "LiveTestUtil.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "TestSettingsStore.h"

namespace {

class LiveConnect : public TLiveFixture, public ::testing::Test {};

}  // namespace

// Each case changes the settings or the server, connects, and undoes the server change.
TEST_F(LiveConnect, CertificateChecksAndOverrides) {
  struct TCase {
    const char* name;
    std::function<void(TRemoteSiteConfig&)> settings;
    std::function<void()> serverBefore;
    std::function<void()> serverAfter;
    bool connects;
    const char* errorPart;  // part of the error text when it does not connect
  };
  const TCase cases[] = {
      {"right CA", [](TRemoteSiteConfig&) {}, {}, {}, true, ""},
      {"wrong CA", [&](TRemoteSiteConfig& c) { c.caFile = fServer.OtherCAFile(); }, {}, {}, false,
       "certificate verify failed"},
      {"certificate for another host", [](TRemoteSiteConfig&) {},
       [&] { fServer.UseCertificate(TPgTestServer::TCertificate::OtherHost); },
       [&] { fServer.UseCertificate(TPgTestServer::TCertificate::ThisHost); }, false, "does not match host name"},
      {"server declines TLS", [](TRemoteSiteConfig&) {}, [&] { fServer.SetTls(false); },
       [&] { fServer.SetTls(true); }, false, "server does not support SSL"},
      {"Local Server with Server unreachable",
       [](TRemoteSiteConfig& c) {
         c.server = QStringLiteral("nowhere.invalid");
         c.localServer = QStringLiteral("127.0.0.1");
       },
       {}, {}, true, ""},
      {"Local Server with the wrong CA keeps the check",
       [&](TRemoteSiteConfig& c) {
         c.server = QStringLiteral("nowhere.invalid");
         c.localServer = QStringLiteral("127.0.0.1");
         c.caFile = fServer.OtherCAFile();
       },
       {}, {}, false, "certificate verify failed"},
      {"wrong password", [](TRemoteSiteConfig& c) { c.password = QStringLiteral("not-the-password"); }, {}, {},
       false, "password authentication failed"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRemoteSiteConfig config = Config();
    c.settings(config);
    if (c.serverBefore) c.serverBefore();
    TRemoteDM dm(config);
    QString error;
    bool connected = false;
    try {
      connected = dm.Connect();
    } catch (const EPgError& e) {
      error = e.Message();
    }
    if (c.serverAfter) c.serverAfter();
    EXPECT_EQ(connected, c.connects) << error.toStdString();
    if (!c.connects) {
      EXPECT_TRUE(error.contains(QString::fromLatin1(c.errorPart))) << error.toStdString();
      EXPECT_FALSE(error.contains(fServer.Password()));
      EXPECT_FALSE(error.contains(config.password));
      continue;
    }
    // TLS, as the server sees this connection.
    const QString pid = QString::number(dm.Server().BackendPid());
    EXPECT_EQ(fServer.Value(fDbName, "SELECT ssl FROM pg_stat_ssl WHERE pid = " + pid), QStringLiteral("t"));
    EXPECT_TRUE(dm.IsRacePodexConnected());
  }
}

TEST_F(LiveConnect, StoppedServerGivesFalseWithoutAnAttempt) {
  TRemoteDM dm(Config());
  ASSERT_TRUE(dm.Connect());
  dm.Disconnect();
  fServer.Stop(true);
  bool connected = true;
  const QString error = FailureOf<EGatelogError>([&] { connected = dm.Connect(); });
  const bool online = dm.IsRacePodexConnected();
  fServer.Start();
  EXPECT_EQ(error, QString());
  EXPECT_FALSE(connected);
  EXPECT_FALSE(online);
  EXPECT_TRUE(dm.Connect());
}

TEST_F(LiveConnect, OthersMayNotReadThePasswordFile) {
  TTestSettingsStore store;
  const QString file = fDir.filePath(QStringLiteral("RacePodex.pwd"));
  WritePasswordFile(file, fServer.Password());
  TRemoteSiteConfig config = ReadRemoteSiteConfig(store, file);
  EXPECT_EQ(config.password, fServer.Password());
  ::chmod(QFile::encodeName(file).constData(), 0644);
  const QString message = FailureOf<ERemoteDM>([&] { ReadRemoteSiteConfig(store, file); });
  EXPECT_EQ(message, FormatMsg(TMsg::RpPasswordFileOpen, {file}));
  EXPECT_FALSE(message.contains(fServer.Password()));
}

TEST_F(LiveConnect, ServerVersionAnswers) {
  struct TCase {
    const char* body;  // the procedure's body
    TRacePodexVersion version;
    double minVersion;
    bool refused;  // this program (3.3) is too old
  };
  const TCase cases[] = {
      {"SELECT '2 3.35'::text", rpv2d00, 3.35, true},
      {"SELECT '2'::text", rpv2d00, 3.29, false},
      {"SELECT '1'::text", rpv1d00, 3.29, false},
      {"SELECT '1 3.1'::text", rpv1d00, 3.1, false},
      {"SELECT 'x'::text", rpv1d00, 3.29, false},
      {"SELECT 1/0 || ''", rpv1d00, 3.29, false},  // the call fails
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.body);
    fServer.Query(fDbName, QStringLiteral("CREATE OR REPLACE FUNCTION \"RacePodexVersion\"() RETURNS text "
                                          "LANGUAGE sql VOLATILE AS $$ %1 $$")
                               .arg(QString::fromLatin1(c.body)));
    TRemoteDM dm(Config());
    ASSERT_TRUE(dm.Connect());
    EXPECT_EQ(dm.RacePodexVer(), c.version);
    EXPECT_NEAR(dm.GLMinVersion(), c.minVersion, 1e-9);
    EXPECT_DOUBLE_EQ(dm.GLVersion(), 3.3);
    EXPECT_EQ(dm.GLMinVersion() > dm.GLVersion(), c.refused);
    // A failed call leaves a usable connection.
    EXPECT_FALSE(dm.EventExists(12345));
  }
}

// The registration dialog's instance follows the open event file.
TEST_F(LiveConnect, ProcessWideInstanceFollowsTheEventFile) {
  TLiveEventFile a(PathOf(QStringLiteral("a.db3"))), b(PathOf(QStringLiteral("b.db3")));
  a.Db().Exec(u"UPDATE RacePodex SET EventID = 7");
  ASSERT_FALSE(TRemoteDM::HasInstance());
  TRemoteDM& dm = TRemoteDM::Instance(a.Path(), Config());
  EXPECT_EQ(dm.RaceDatabase(), a.Path());
  EXPECT_EQ(dm.EventID(), 7);
  // Another file rebinds the same instance.
  EXPECT_EQ(&TRemoteDM::Instance(b.Path(), Config()), &dm);
  EXPECT_EQ(dm.RaceDatabase(), b.Path());
  EXPECT_EQ(dm.EventID(), 0);
  // The same file again: the event id is read afresh.
  b.Db().Exec(u"UPDATE RacePodex SET EventID = 9");
  EXPECT_EQ(TRemoteDM::Instance(b.Path(), Config()).EventID(), 9);
  TRemoteDM::ReleaseInstance();
  EXPECT_FALSE(TRemoteDM::HasInstance());
  // A file older than format 2.10 is refused.
  b.Db().Exec(u"UPDATE MemVars SET MemVal = '2.00' WHERE MemVar = 'Version'");
  EXPECT_EQ(FailureOf<ERemoteDM>([&] { TRemoteDM old(Config(), b.Path()); }),
            FormatMsg(TMsg::RpOldEventFile, {b.Path(), QStringLiteral("2.00")}));
}

// A server error keeps its SQLSTATE and text and leaves the connection usable; a statement
// the server never answers ends at the limit, and the connection is dropped.
TEST_F(LiveConnect, ServerErrorsAndTheTimeLimit) {
  TRemoteDM dm(Config(800));
  ASSERT_TRUE(dm.Connect());
  TPgConnection& c = dm.Server();
  const std::pair<const char*, const char*> errors[] = {
      {"SELECT 1/0", "22012"},
      {"SELECT * FROM no_such_table", "42P01"},
      {"INSERT INTO race_info_gender (name) VALUES ('F')", "23505"},
  };
  for (const auto& [sql, state] : errors) {
    try {
      c.Exec(QString::fromLatin1(sql));
      ADD_FAILURE() << sql;
    } catch (const EPgError& e) {
      EXPECT_EQ(e.SqlState(), QString::fromLatin1(state)) << sql;
      EXPECT_FALSE(e.ConnectionLost());
      EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT 2")).Text(0, 0), QStringLiteral("2"));
  }
  try {
    c.Exec(QStringLiteral("SELECT pg_sleep(5)"));
    ADD_FAILURE() << "no time limit";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.SqlState(), QStringLiteral("57014"));
    EXPECT_TRUE(e.ConnectionLost());
  }
  EXPECT_FALSE(c.IsOpen());
  // Outside a transaction the module reconnects by itself.
  EXPECT_FALSE(dm.EventExists(1));
  EXPECT_TRUE(c.IsOpen());
}
