// gatelog-cli live: its output lines are what scripts read.

#include <gtest/gtest.h>

#include <QFile>

#include "LiveTestUtil.h"
#include "app/cli/Cli.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"

namespace {

struct TRun {
  int code = 0;
  QString out;
  QString err;
};

class LiveCli : public TLiveFixture, public ::testing::Test {
 public:
  LiveCli() : fFile(PathOf(QStringLiteral("event.db3"))) {
    fIni = PathOf(QStringLiteral("Gatelog.ini"));
    WriteSettings({});
    WritePasswordFile(PasswordFileBeside(fIni), fServer.Password());
  }

  void WriteSettings(const QString& localServer, const QString& server = QStringLiteral("127.0.0.1")) {
    TIniPersistenceServer store(fIni);
    using namespace Settings;
    WriteSetting(store, RemoteSite::Server, server);
    WriteSetting(store, RemoteSite::Port, fServer.Port());
    WriteSetting(store, RemoteSite::Database, fDbName);
    WriteSetting(store, RemoteSite::User, fServer.User());
    WriteSetting(store, RemoteSite::CAFile, fServer.CAFile());
    WriteSetting(store, RemoteSite::LocalServer, localServer);
  }

  TRun Live(QStringList args) {
    args.prepend(QStringLiteral("live"));
    args << QStringLiteral("--settings") << fIni;
    TRun r;
    QTextStream out(&r.out), err(&r.err);
    r.code = RunCli(args, out, err);
    out.flush();
    err.flush();
    // The password never shows.
    EXPECT_FALSE(r.out.contains(fServer.Password()));
    EXPECT_FALSE(r.err.contains(fServer.Password()));
    return r;
  }

  QString Head() const {
    return QStringLiteral("server: 127.0.0.1:%1/%2 as gatelog\ntls: verify-full, CA %3\npassword: set\n")
        .arg(fServer.Port())
        .arg(fDbName, fServer.CAFile());
  }

  TLiveEventFile fFile;
  QString fIni;
};

}  // namespace

TEST_F(LiveCli, StatusRegisterAndPush) {
  fFile.SetRace(1, TwoRunGS, rsRun1);
  TTestRacer ann;
  ann.name = QStringLiteral("ALPHA, Ann");
  ann.ageClass = QStringLiteral("U10");
  ann.state1 = TRacerState::Timed;
  ann.seconds1 = 61.5;
  fFile.AddRacer(1, ann);
  const QString file = fFile.Path();
  const QString schema = QStringLiteral("connected: yes\nschema: 2, lowest version 3.29, this program 3.3\n");

  TRun r = Live({QStringLiteral("status"), file});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, Head() + schema + QStringLiteral("event: not registered\n"));

  r = Live({QStringLiteral("push"), file});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, QStringLiteral("gatelog-cli live: the event is not registered\n"));

  r = Live({QStringLiteral("register"), file});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const int id = fFile.EventID();
  EXPECT_EQ(r.out, QStringLiteral("event %1 registered, 1 race\n").arg(id));
  r = Live({QStringLiteral("register"), file});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, QStringLiteral("gatelog-cli live: event %1 is registered already\n").arg(id));

  r = Live({QStringLiteral("push"), file});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("event %1: 1 race, 1 racer, 2 runs\nracers: 1 inserted, 0 updated, 0 deleted\n"
                                  "runs: 1 inserted, 0 updated, 0 deleted\n")
                       .arg(id));

  fFile.SetRun(1, 1, 1, 1, TRacerState::Timed, 62);
  r = Live({QStringLiteral("push"), file, QStringLiteral("--racer"), QStringLiteral("1")});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("bib 1, race 1, run 1: sent (server racer %1)\n").arg(fFile.RacerRPID(1)));
  EXPECT_EQ(fServer.Value(fDbName, QStringLiteral("SELECT to_char(run_time, 'MI:SS.MS') FROM race_info_racerraceinfo")),
            QStringLiteral("01:02.000"));

  // Bib 1 has no run-2 start: nothing to send.
  fFile.SetRace(1, TwoRunGS, rsRun2);
  r = Live({QStringLiteral("push"), file, QStringLiteral("--racer"), QStringLiteral("1"), QStringLiteral("--race"),
            QStringLiteral("1")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, QStringLiteral("bib 1, race 1, run 2: nothing to send (no racer starts 0 in run 2)\n"));

  r = Live({QStringLiteral("push"), file, QStringLiteral("--race"), QStringLiteral("1")});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("event %1: 1 race, 1 racer, 2 runs\nracers: 0 inserted, 0 updated, 0 deleted\n"
                                  "runs: 0 inserted, 0 updated, 0 deleted\n")
                       .arg(id));

  r = Live({QStringLiteral("status"), file});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, Head() + schema + QStringLiteral("event: %1 on the server\n").arg(id));
  fServer.Query(fDbName, QStringLiteral("DELETE FROM race_info_event"));
  r = Live({QStringLiteral("status"), file});
  EXPECT_EQ(r.out, Head() + schema + QStringLiteral("event: %1 missing\n").arg(id));
}

TEST_F(LiveCli, ConnectionProblems) {
  // The override replaces an unreachable server.
  WriteSettings(QStringLiteral("127.0.0.1"), QStringLiteral("nowhere.invalid"));
  TRun r = Live({QStringLiteral("status")});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("server: 127.0.0.1:%1/%2 as gatelog (Local Server)\n")
                                   .arg(fServer.Port())
                                   .arg(fDbName)))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("connected: yes\n")));

  // A certificate the authority did not sign: no connection, the reason on the error stream.
  {
    TIniPersistenceServer store(fIni);
    WriteSetting(store, Settings::RemoteSite::CAFile, fServer.OtherCAFile());
  }
  r = Live({QStringLiteral("status")});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.endsWith(QStringLiteral("connected: no\n"))) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("certificate verify failed"))) << r.err.toStdString();

  // A password file others can read is refused before anything else.
  ::chmod(QFile::encodeName(PasswordFileBeside(fIni)).constData(), 0644);
  r = Live({QStringLiteral("status")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, QString());
  EXPECT_EQ(r.err, QStringLiteral("gatelog-cli live: ") +
                       FormatMsg(TMsg::RpPasswordFileOpen, {PasswordFileBeside(fIni)}) + u'\n');
}

TEST_F(LiveCli, Schema) {
  TRun r = Live({QStringLiteral("schema"), QStringLiteral("--version"), QStringLiteral("1")});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.contains(QStringLiteral("CREATE TABLE race_info_racerraceinfo")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("SELECT '1'::text")));

  // Installed into an empty database, the program finds version 2 there.
  fDbName = fServer.CreateDatabase(0);
  WriteSettings({});
  r = Live({QStringLiteral("schema"), QStringLiteral("--install")});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("schema version 2 installed in %1\n").arg(fDbName));
  r = Live({QStringLiteral("status")});
  EXPECT_TRUE(r.out.endsWith(QStringLiteral("schema: 2, lowest version 3.29, this program 3.3\n")));
  r = Live({QStringLiteral("schema"), QStringLiteral("--version"), QStringLiteral("3")});
  EXPECT_EQ(r.code, 2);
}
