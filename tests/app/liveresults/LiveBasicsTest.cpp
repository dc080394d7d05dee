// The live-results vocabulary and the connection settings, without a server.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "EventFileTestUtil.h"
#include "app/liveresults/LiveResultsTypes.h"
#include "app/liveresults/PgConnection.h"
#include "app/liveresults/RemoteDM.h"
#include "app/liveresults/RemoteSiteConfig.h"
#include "app/liveresults/server/ServerSchema.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "TestSettingsStore.h"

TEST(LiveResultsTypes, RunStatusWordsAndRaceGroupTypes) {
  const std::pair<TRacerState, const char*> states[] = {
      {TRacerState::DNS, "DNS"},   {TRacerState::OnCourse, "ON_COURSE"}, {TRacerState::DNF, "DNF"},
      {TRacerState::DSQ, "DSQ"},   {TRacerState::Timed, "FINISHED"},     {TRacerState::HandEntry, "FINISHED"},
      {TRacerState::DNQ, "DNQ"},   {TRacerState::NPS, "NPS"},
  };
  for (const auto& [state, word] : states) EXPECT_EQ(RunStatusText(state), QString::fromLatin1(word)) << word;
  EXPECT_EQ(RunStatusText(static_cast<TRacerState>(8)), QString());

  const std::tuple<TRaceType, const char*, int> types[] = {
      {OneRunDownhill, "Downhill", 1},      {TwoRunGS, "Giant Slalom", 2},     {TwoRunSL, "Slalom", 2},
      {OneRunSG, "Super-G", 1},             {TwoRunDownhill, "Downhill", 2},   {OneRunGS, "Giant Slalom", 1},
      {OneRunSL, "Slalom", 1},              {AlpineCombined, "Alpine Combined", 2},
      {OneRunKinderK, "Kinder Kombi", 1},   {TwoRunKinderK, "Kinder Kombi", 2}, {CrossCountry, "Cross Country", 1},
      {Jump, "Jump", 2},
  };
  for (const auto& [type, name, runs] : types) {
    EXPECT_EQ(RaceGroupTypeName(type), QString::fromLatin1(name));
    EXPECT_EQ(RaceGroupRuns(type), runs) << name;
  }
}

TEST(LiveResultsTypes, ProgramVersionIsCutAfterTheFirstDecimal) {
  const std::pair<const char*, double> cases[] = {
      {"3.3.7", 3.3}, {"3.3", 3.3}, {"3.35.1", 3.3}, {"3.", 3.0}, {"4", 4.0}, {"x", 0.0},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(TRemoteDM::ProgramVersion(text), value) << text;
}

TEST(LiveResultsConfig, SettingsLocalServerAndCertificateAuthority) {
  TTestSettingsStore store;
  QTemporaryDir dir;
  const QString ca = dir.filePath(QStringLiteral("ca.pem"));
  QFile(ca).open(QIODevice::WriteOnly);
  WriteSetting(store, Settings::RemoteSite::Server, QStringLiteral("live.example.org"));
  WriteSetting(store, Settings::RemoteSite::Port, 6543);
  WriteSetting(store, Settings::RemoteSite::Database, QStringLiteral("podex"));
  WriteSetting(store, Settings::RemoteSite::User, QStringLiteral("timer"));
  WriteSetting(store, Settings::RemoteSite::CAFile, ca);
  TRemoteSiteConfig c = ReadRemoteSiteConfig(store, dir.filePath(QStringLiteral("none.pwd")));
  EXPECT_EQ(c.Host(), QStringLiteral("live.example.org"));
  EXPECT_EQ(c.port, 6543);
  EXPECT_EQ(c.password, QString());
  EXPECT_EQ(c.ConnectParams().caFile, ca);
  EXPECT_FALSE(c.UsesLocalServer());

  // The override replaces the host and keeps the certificate check.
  WriteSetting(store, Settings::RemoteSite::LocalServer, QStringLiteral("  192.168.1.5 "));
  c = ReadRemoteSiteConfig(store, QString());
  EXPECT_TRUE(c.UsesLocalServer());
  EXPECT_EQ(c.ConnectParams().host, QStringLiteral("192.168.1.5"));
  EXPECT_EQ(c.ConnectParams().caFile, ca);

  c.caFile = dir.filePath(QStringLiteral("missing.pem"));
  EXPECT_EQ(FailureOf<ERemoteDM>([&] { c.ConnectParams(); }),
            FormatMsg(TMsg::RpCaFileMissing, {c.caFile}));
  // No file named: the system's bundle, as a file.
  c.caFile.clear();
  if (!SystemCABundle().isEmpty()) {
    EXPECT_EQ(c.ConnectParams().caFile, SystemCABundle());
  }
}

TEST(LiveResultsConfig, PasswordFileIsForItsOwnerOnly) {
  QTemporaryDir dir;
  const QString file = PasswordFileBeside(dir.filePath(QStringLiteral("Gatelog.ini")));
  EXPECT_EQ(file, dir.filePath(QStringLiteral("RacePodex.pwd")));
  EXPECT_EQ(ReadPasswordFile(file), QString());  // none yet

  WritePasswordFile(file, QStringLiteral("s3cret pass"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadPasswordFile(file), QStringLiteral("s3cret pass"));

  for (const mode_t mode : {0644, 0640, 0604, 0620}) {
    ::chmod(QFile::encodeName(file).constData(), mode);
    const QString message = FailureOf<ERemoteDM>([&] { ReadPasswordFile(file); });
    EXPECT_EQ(message, FormatMsg(TMsg::RpPasswordFileOpen, {file})) << std::oct << mode;
    EXPECT_FALSE(message.contains(QStringLiteral("s3cret")));
  }
  // Writing again makes it private again.
  WritePasswordFile(file, QStringLiteral("other"));
  EXPECT_EQ(ReadPasswordFile(file), QStringLiteral("other"));
}

TEST(LiveResultsServerSchema, VersionsDifferOnlyInTheEventColumns) {
  const QString v1 = RacePodexServerSql(1);
  const QString v2 = RacePodexServerSql(2);
  EXPECT_TRUE(v1.contains(QStringLiteral("SELECT '1'::text")));
  EXPECT_TRUE(v2.contains(QStringLiteral("SELECT '2'::text")));
  EXPECT_FALSE(v1.contains(QStringLiteral("{{VERSION}}")));
  EXPECT_EQ(v1.count(QStringLiteral("-- v1")), 4);
  EXPECT_EQ(v2.count(QStringLiteral("-- v1")), 0);
  EXPECT_EQ(v1.split(u'\n').size() - v2.split(u'\n').size(), 4);
}

TEST(PgConnection, CopyTextAndParameters) {
  QByteArray line;
  AppendCopyText(line, QStringLiteral("a\\b\tc\nd\re é"));
  EXPECT_EQ(line, QByteArray("a\\\\b\\tc\\nd\\re \xc3\xa9"));
  TPgParams p(1, QStringLiteral("x"), std::vector<int>{3, -4}, std::optional<int>(), true, 0.5);
  ASSERT_EQ(p.Count(), 6);
  EXPECT_EQ(*p.Values()[0], "1");
  EXPECT_EQ(*p.Values()[2], "{3,-4}");
  EXPECT_FALSE(p.Values()[3].has_value());
  EXPECT_EQ(*p.Values()[4], "true");
  EXPECT_EQ(*p.Values()[5], "0.5");
}
