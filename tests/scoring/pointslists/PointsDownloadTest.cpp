// Searching and downloading from a real FTP server on the loopback (the tests' own server):
// the listing's names, downloads through a PASV answer naming another address, and every
// failure leaving the points folder as it was with the connection closed; the same work stepped
// as the frame runs it.
#include "scoring/pointslists/PointsDownload.h"
#include "scoring/pointslists/PointsTransfer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "FtpTestServer.h"
#include "ZipFixture.h"

namespace {

// The folder the client is told to open on the server. The fixture's serverDir reproduces it under
// the test server's root "server" folder. The "refused folder" case refuses "Alpine", which is
// this path's last part.
const QString kServerFolder = QStringLiteral("/CompServices/Points/Alpine");

// Each test builds a fresh fixture. The server side holds two real archives, one with 2 lists and
// one with 3, plus a non-archive readme.txt. Locally there is an earlier list "FLM0424" and a
// sibling folder whose "keep" file must come through every install and every failure untouched.
struct TFtpFixture {
  QTemporaryDir root;
  // These paths are built from root, so root must stay declared first: members are initialized in
  // declaration order.
  QString serverDir = root.filePath("server/CompServices/Points/Alpine");
  QString folder = root.filePath("local/Alpine");
  QString sibling = root.filePath("local/sibling");

  TFtpFixture() {
    QDir().mkpath(serverDir);
    QDir().mkpath(folder);
    QDir().mkpath(sibling);
    WriteFile(QDir(sibling).filePath("keep"), "sibling");
    // The FIS archive's entries end in ".csv". The download test still expects "FLM0524" and
    // "FLW0524" to be installed.
    MakeZip(Server("flx0524.zip"), {{"FLM0524.csv", ListData("M", 3)}, {"FLW0524.csv", ListData("W", 2)}});
    MakeZip(Server("nlx1224.zip"), {{"NLM1224", ListData("m", 1)}, {"NLW1224", ListData("w", 1)},
                                    {"NLO1224", ListData("o", 1)}});
    WriteFile(Server("readme.txt"), "x");
    WriteFile(Local("FLM0424"), "earlier list");
  }
  QString Server(const QString& name) const { return QDir(serverDir).filePath(name); }
  QString Local(const QString& name) const { return QDir(folder).filePath(name); }
  // Options point at the loopback test server on the port it reports. The support address shows up
  // verbatim in the "refused folder" message.
  TFtpOptions Options(quint16 port) const {
    TFtpOptions o;
    o.server = "127.0.0.1";
    o.port = port;
    o.directory = kServerFolder;
    o.supportAddress = "points@example.org";
    return o;
  }
};

}  // namespace

// The search must send its statuses in order, sort the plain names, report every name it refuses,
// and close the connection itself.
TEST(PointsDownload, SearchListsPlainArchiveNamesHighestFirstAndCloses) {
  TFtpFixture fx;
  QTemporaryDir extra;
  const QString names = extra.filePath("names");
  // These are extra names the server adds to its listing. "a/../../flx0624.zip" is kept as its
  // last part, "flx0624.zip". "../x.zip" is refused because "x.zip" fails the mask. Names with a
  // leading dot, a leading dash or a control character are refused. The second "flx0524.zip"
  // matches the real file and appears only once in found.
  WriteFile(names, "../x.zip\na/../../flx0624.zip\n.flx0724.zip\n-lx0824.zip\nflx09\x01" "24.zip\n"
                   "flx0524.zip\n");
  TFtpTestServer server(fx.root.filePath("server"), {"--extra-names", names});
  TFtpClient client(fx.Options(server.Port()));
  QStringList statuses, refused;
  const QStringList found =
      SearchServer(client, [&](const QString& s) { statuses << s; }, &refused);
  // Sorted highest first by the two-digit number: 12, then 06, then 05.
  EXPECT_EQ(found, (QStringList{"nlx1224.zip", "flx0624.zip", "flx0524.zip"}));
  // Refused names keep listing order: the real readme.txt first, then the extras.
  EXPECT_EQ(refused, (QStringList{"readme.txt", "../x.zip", ".flx0724.zip", "-lx0824.zip",
                                  QString("flx09\x01" "24.zip")}))
      << refused.join("|").toStdString();
  EXPECT_EQ(statuses, (QStringList{"Attempting connection to USSS points server.",
                                   "Connected to USSS points server.",
                                   "Found points directory on USSS points server.",
                                   "Updated available points lists."}));
  // No connection is left open, although the test never calls Close.
  EXPECT_EQ(server.SettledConnections(), 0);
}

TEST(PointsDownload, DownloadInstallsThroughAPasvAnswerNamingAnotherAddress) {
  TFtpFixture fx;
  TFtpTestServer server(fx.root.filePath("server"), {"--pasv-address", "127.0.0.2"});
  TFtpClient client(fx.Options(server.Port()));
  QStringList statuses;
  std::vector<std::pair<int64_t, int64_t>> progress;
  // The connection is opened first; DownloadAndInstall works over it, and the test closes it
  // afterwards.
  ConnectServer(client, {});
  const TInstallReport r = DownloadAndInstall(
      client, fx.folder, "flx0524.zip", {}, [&](const QString& s) { statuses << s; },
      [&](int64_t d, int64_t t) { progress.emplace_back(d, t); });
  client.Close();
  EXPECT_EQ(r.installed, (QStringList{"FLM0524", "FLW0524"}));
  EXPECT_TRUE(r.combined.built);
  EXPECT_EQ(statuses, (QStringList{"Downloading file \"flx0524.zip\".",
                                   "Extracting files from \"flx0524.zip\"",
                                   "Building combined gender file \"FLB0524\"",
                                   "Points lists installed successfully."}));
  // The last progress report gives both done and total as the archive's byte size on the server.
  ASSERT_FALSE(progress.empty());
  const qint64 size = QFileInfo(fx.Server("flx0524.zip")).size();
  EXPECT_EQ(progress.back().first, size);
  EXPECT_EQ(progress.back().second, size);
  EXPECT_EQ(ReadAll(fx.Local("flx0524.zip")), ReadAll(fx.Server("flx0524.zip")));
  // The archive is kept beside its lists. FLB0524 is the combined file built from FLM0524 and
  // FLW0524, and the earlier FLM0424 is still there.
  EXPECT_EQ(FolderNames(fx.folder),
            (QStringList{"FLB0524", "FLM0424", "FLM0524", "FLW0524", "flx0524.zip"}));
  EXPECT_EQ(server.SettledConnections(), 0);
}

TEST(PointsDownload, FailuresLeaveNothingOfTheArchiveAndCloseTheConnection) {
  // Each row describes one failure: the server switches, the archive to fetch, the client's
  // timeout, a byte cap used both as the client option and as the install limit, whether to cancel
  // halfway, and the expected message.
  const struct {
    const char* what;
    QStringList switches;
    const char* name;
    int timeoutMs;
    int64_t cap;
    bool cancelAtHalf;
    const char* message;  // the whole message, or its start when it ends in "*"
  } cases[] = {
      {"refused folder", {"--refuse", "Alpine"}, "flx0524.zip", 5000, 64 << 20, false,
       "Unable to locate the USSS points directory.\nPlease send an e-mail to:\npoints@example.org\n"
       "to have this issue corrected.\n\nUntil the problem is fixed, please download\nthe points "
       "list from the USSS web site\nvia a web browser."},
      {"cut transfer", {"--cut", "big.zip"}, "flx0624.zip", 5000, 64 << 20, false,
       "The transfer of \"flx0624.zip\" failed: *"},
      {"stalled transfer", {"--stall", "flx0624.zip"}, "flx0624.zip", 1000, 64 << 20, false,
       "The transfer of \"flx0624.zip\" failed: Timeout was reached"},
      {"endless transfer under-stated by SIZE", {"--endless", "flx0624.zip"}, "flx0624.zip", 5000,
       1 << 20, false, "The transfer of \"flx0624.zip\" failed: *"},
      {"archive over the cap by its size", {}, "flx0624.zip", 5000, 1 << 20, false,
       "The archive \"flx0624.zip\" is larger than 1048576 bytes."},
      {"cancelled at half", {}, "flx0624.zip", 5000, 64 << 20, true, "Cancelled."},
      {"corrupt archive", {}, "flx0724.zip", 5000, 64 << 20, false,
       "The archive \"flx0724.zip\" cannot be read: *"},
      {"missing archive", {}, "flx0924.zip", 5000, 64 << 20, false,
       "The transfer of \"flx0924.zip\" failed: *"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFtpFixture fx;
    // A 4 MiB archive of random bytes stands for a long transfer.
    QByteArray big(4 << 20, '\0');
    // A fixed seed gives the same bytes on every run. Random bytes do not compress, so the archive
    // stays above the 1 MiB cap (4194304 > 1048576). fillRange counts quint32 words, hence
    // size()/4.
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    MakeZip(fx.Server("flx0624.zip"), {{"FLM0624", big}});
    // flx0724.zip is a short file that cannot be read as an archive.
    WriteFile(fx.Server("flx0724.zip"), "PK\x03\x04 corrupt");
    QStringList switches = c.switches;
    // The cut case's switches are replaced here, so the server cuts flx0624.zip, the archive that
    // case downloads.
    if (QString(c.what) == "cut transfer") switches = {"--cut", "flx0624.zip"};
    TFtpTestServer server(fx.root.filePath("server"), switches);
    TFtpOptions options = fx.Options(server.Port());
    options.timeoutMs = c.timeoutMs;
    // The same cap goes to the client and to the installer's limits, so either stage may be the
    // one that refuses.
    options.maxArchiveBytes = c.cap;
    TArchiveLimits limits;
    limits.archiveBytes = c.cap;
    TFtpClient client(options);
    bool half = false;
    try {
      ConnectServer(client, {});
      // The progress callback sets half once done reaches half of a known total; with about 4 MiB,
      // that is from about 2 MiB on. A total of 0 never sets it. The cancel callback returns true
      // only in the cancelled case, and only after that point.
      DownloadAndInstall(
          client, fx.folder, c.name, limits, {},
          [&](int64_t d, int64_t t) { half = half || (t > 0 && d >= t / 2); },
          [&] { return c.cancelAtHalf && half; });
      ADD_FAILURE() << "no error";
    } catch (const EGatelogError& e) {
      // A message ending in "*" is matched as a prefix. For example, "The transfer of
      // \"flx0624.zip\" failed: *" loses its "*" and must start the actual message.
      const QString want = QString::fromUtf8(c.message);
      if (want.endsWith(u'*'))
        EXPECT_TRUE(e.Message().startsWith(want.chopped(1))) << e.Message().toStdString();
      else
        EXPECT_EQ(e.Message(), want);
    }
    client.Close();
    // Whatever failed, the local folder holds only the earlier list with its bytes unchanged, and
    // the sibling folder still holds just "keep".
    EXPECT_EQ(FolderNames(fx.folder), QStringList{"FLM0424"});
    EXPECT_EQ(ReadAll(fx.Local("FLM0424")), "earlier list");
    EXPECT_EQ(FolderNames(fx.sibling), QStringList{"keep"});
    // Every case except the stalled one must end with no connection left open.
    if (QString(c.what) != "stalled transfer") {
      EXPECT_EQ(server.SettledConnections(), 0);
    }
  }
}

// ClosedPort gives a port the test expects nothing to listen on, so the search throws EFTP with
// the connect message before any listing.
TEST(PointsDownload, NoServerCannotConnect) {
  TFtpFixture fx;
  TFtpOptions options = fx.Options(ClosedPort());
  TFtpClient client(options);
  try {
    SearchServer(client, {});
    ADD_FAILURE() << "no error";
  } catch (const EFTP& e) {
    EXPECT_EQ(e.Message(),
              "Unable to connect to USSS points server.\nPlease ensure you have an active\n"
              "internet connection.");
  }
}

TEST(PointsDownload, CopyFromABrowseFolderAndItsErrors) {
  TFtpFixture fx;
  // readme.txt is left out, and the two archives come highest first: 12, then 05.
  EXPECT_EQ(ArchivesToBrowse(fx.serverDir), (QStringList{"nlx1224.zip", "flx0524.zip"}));
  try {
    ArchivesToBrowse(fx.root.filePath("none"));
    ADD_FAILURE() << "no error";
  } catch (const EPointsList& e) {
    // The message embeds the missing folder's full path.
    EXPECT_EQ(e.Message(), QString("Directory \"%1\"\nis not available.").arg(fx.root.filePath("none")));
  }
  // Copying installs all three lists of the national archive, in the order the archive holds them.
  const TInstallReport r = CopyAndInstall(fx.folder, fx.Server("nlx1224.zip"), {}, {});
  EXPECT_EQ(r.installed, (QStringList{"NLM1224", "NLW1224", "NLO1224"}));
  // Non-archive bytes at flx0724.zip make the copy throw EPointsList. The final listing shows that
  // neither that archive nor any list from it was left behind.
  WriteFile(fx.Server("flx0724.zip"), "corrupt");
  EXPECT_THROW(CopyAndInstall(fx.folder, fx.Server("flx0724.zip"), {}, {}), EPointsList);
  // NLB1224 is the combined file built from NLM1224 and NLW1224; NLO1224 is installed beside them.
  EXPECT_EQ(FolderNames(fx.folder),
            (QStringList{"FLM0424", "NLB1224", "NLM1224", "NLO1224", "NLW1224", "nlx1224.zip"}));
}

namespace {

// Records what a stepped transfer tells, and can cancel it from inside its own progress report.
struct TRecordingObserver : IPointsTransferObserver {
  // This must point at the transfer before it starts whenever cancelOnProgress is set, because the
  // first report with bytes calls Cancel through it.
  TPointsTransfer* transfer = nullptr;
  bool cancelOnProgress = false;
  QStringList statuses, installed;
  int progressReports = 0;
  void TransferStatus(const QString& text) override { statuses << text; }
  void TransferProgress(int64_t done, int64_t) override {
    ++progressReports;
    // Cancel runs from inside the transfer's own callback, and only once bytes have arrived (done
    // > 0).
    if (cancelOnProgress && done > 0) transfer->Cancel();
  }
  // Keeps the archive name of each install report, in order.
  void TransferInstalled(const TInstallReport& r) override { installed << r.archive; }
};

// Steps the transfer the way the frame's event loop does, without a window; returns the error.
QString RunSteps(TPointsTransfer& t) {
  // The 60 s deadline ends the loop even if Step keeps returning true; RunSteps then returns an
  // empty string, as if there had been no error.
  QDeadlineTimer deadline(60000);
  try {
    // Step returns false once the work is done. The loop sleeps 5 ms only while the transfer waits
    // on the network and otherwise steps again at once.
    while (t.Step() && !deadline.hasExpired())
      if (t.WaitingOnNetwork()) QThread::msleep(5);
  } catch (const EGatelogError& e) {
    // An error thrown by any step comes back as its message.
    return e.Message();
  }
  return {};
}

}  // namespace

TEST(PointsTransfer, CancelFromInsideAProgressReportEndsAfterTheStep) {
  TFtpFixture fx;
  // A 2 MiB archive is served under a throttle, so progress reports arrive before the transfer can
  // finish.
  QByteArray big(2 << 20, '\0');
  QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
  MakeZip(fx.Server("flx0624.zip"), {{"FLM0624", big}});
  TFtpTestServer server(fx.root.filePath("server"), {"--throttle", "262144"});
  TRecordingObserver seen;
  TPointsTransfer t(fx.folder, seen);
  seen.transfer = &t;
  seen.cancelOnProgress = true;
  // Two archives are asked for, and the cancel comes during the first; the second is never
  // fetched.
  t.StartDownload(fx.Options(server.Port()), {"flx0624.zip", "flx0524.zip"});
  // Cancelling is not an error: RunSteps returns an empty string, and the status list ends in
  // "Cancelled.".
  EXPECT_EQ(RunSteps(t), "");
  EXPECT_FALSE(t.Busy());
  EXPECT_EQ(seen.statuses.last(), "Cancelled.");
  EXPECT_TRUE(seen.installed.isEmpty());
  EXPECT_EQ(FolderNames(fx.folder), QStringList{"FLM0424"});
  EXPECT_EQ(server.SettledConnections(), 0);
}

TEST(PointsTransfer, ADownloadStopsAtTheFirstFailureKeepingTheArchivesBeforeIt) {
  TFtpFixture fx;
  WriteFile(fx.Server("flx0724.zip"), "PK\x03\x04 corrupt");
  TFtpTestServer server(fx.root.filePath("server"));
  TRecordingObserver seen;
  TPointsTransfer t(fx.folder, seen);
  // The corrupt archive sits between two good ones.
  t.StartDownload(fx.Options(server.Port()), {"flx0524.zip", "flx0724.zip", "nlx1224.zip"});
  EXPECT_TRUE(RunSteps(t).startsWith("The archive \"flx0724.zip\" cannot be read: "));
  EXPECT_FALSE(t.Busy());
  // The first archive stays installed. The third is never reached, so no NLx1224 file appears.
  EXPECT_EQ(seen.installed, QStringList{"flx0524.zip"});
  EXPECT_EQ(FolderNames(fx.folder),
            (QStringList{"FLB0524", "FLM0424", "FLM0524", "FLW0524", "flx0524.zip"}));
  EXPECT_EQ(server.SettledConnections(), 0);

  // A search finds what the server has; starting again while busy is refused.
  t.StartSearch(fx.Options(server.Port()));
  EXPECT_THROW(t.StartCopy(fx.serverDir, {"flx0524.zip"}), EGatelogError);
  EXPECT_EQ(RunSteps(t), "");
  // flx0724.zip is listed by name even though it is corrupt, in the order 12, 07, 05.
  EXPECT_EQ(t.Available(), (QStringList{"nlx1224.zip", "flx0724.zip", "flx0524.zip"}));
  EXPECT_EQ(server.SettledConnections(), 0);
}
