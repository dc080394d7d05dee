// gatelog-cli points end to end: the exact lines against a points folder and the tests' own
// FTP server on the loopback, named through a settings file of the test's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "CliRun.h"
#include "FtpTestServer.h"
#include "ZipFixture.h"

namespace {

// A points folder and a server tree under one temporary root. root is declared first because the
// members below are initialised from it in declaration order.
struct TPointsCli {
  QTemporaryDir root;
  QString server = root.filePath("server/CompServices/Points/Alpine");
  QString folder = root.filePath("Alpine");
  QString ini = root.filePath("Gatelog.ini");
  TPointsCli() {
    QDir().mkpath(server);
    QDir().mkpath(folder);
    // An FIS archive with a men's list and a women's list; the combine test below relies on the
    // women's list having no final line end.
    MakeZip(QDir(server).filePath("flx0524.zip"),
            {{"FLM0524.csv", ListData("M", 3)}, {"FLW0524.csv", ListData("W", 2, false)}});
    // A national archive with men's, women's and officials' lists, plus an entry whose name points
    // outside the folder.
    MakeZip(QDir(server).filePath("nlx1224.zip"),
            {{"NLM1224", ListData("m", 1)}, {"NLW1224", ListData("w", 1)},
             {"NLO1224", ListData("o", 1)}, {"../evil", "x"}});
  }
  // Writes the settings file that names the server; an empty host leaves the server unset.
  void Settings(quint16 port, const QString& host = "127.0.0.1") {
    WriteFile(ini, QString("[Points Download]\nServer=%1\nPort=%2\nPassword=secret-word\n"
                           "Support Address=points@example.org\n")
                       .arg(host)
                       .arg(port)
                       .toUtf8());
  }
  // Every run passes the points folder and this settings file ahead of the command's own
  // arguments.
  TRun Run(QStringList args) {
    return Cli(QStringList{"points", "--folder", folder, "--settings", ini} + args);
  }
};

}  // namespace

TEST(CliPoints, DownloadListAndCombineEndToEnd) {
  TPointsCli t;
  // Serves the server folder over FTP on a loopback port, which the settings then name.
  TFtpTestServer ftp(t.root.filePath("server"));
  t.Settings(ftp.Port());

  TRun r = t.Run({"list", "--online"});
  EXPECT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "nlx1224.zip\t12th USSS Points List 2024\tavailable\n"
                   "flx0524.zip\t5th FIS Points List 2024\tavailable\n");

  r = t.Run({"download", "flx0524.zip"});
  EXPECT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "installed flx0524.zip: FLM0524 FLW0524 FLB0524\n");
  // The password from the settings must not appear in the error output.
  EXPECT_FALSE(r.err.contains("secret-word"));

  // The second archive has an entry outside the folder: skipped, and the exit says so.
  r = t.Run({"download", "--all"});
  EXPECT_EQ(r.rc, 1);
  // Installing also builds the combined list, FLB0524 or NLB1224, next to the separate lists.
  EXPECT_EQ(r.out, "installed nlx1224.zip: NLM1224 NLW1224 NLO1224 NLB1224\n"
                   "skipped ../evil: in a sub-folder\n"
                   "installed flx0524.zip: FLM0524 FLW0524 FLB0524\n");

  // Without --online only installed archives are listed, with no status column.
  r = t.Run({"list"});
  EXPECT_EQ(r.out, "nlx1224.zip\t12th USSS Points List 2024\n"
                   "flx0524.zip\t5th FIS Points List 2024\n");
  r = t.Run({"list", "--online"});
  EXPECT_TRUE(r.out.endsWith("flx0524.zip\t5th FIS Points List 2024\tinstalled\n"));

  // The gender filter lists one women's file of each kind.
  r = t.Run({"list", "--gender", "women"});
  EXPECT_EQ(r.out, "fis FLW0524\nnational NLW1224\nofficials NLO1224\n");

  // The women's list has no final line end; the combined file is whole lines all the same.
  r = t.Run({"combine", "flx0524.zip"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "FLB0524: FLM0524 3 lines + FLW0524 2 lines\n");
  EXPECT_EQ(ReadAll(QDir(t.folder).filePath("FLB0524")),
            ListData("M", 3) + ListData("W", 2, false));

  // A name with a path part is refused before any download, with exit code 1.
  r = t.Run({"download", "../flx0624.zip"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "skipped ../flx0624.zip: not a plain archive name\n");
}

TEST(CliPoints, RefusalsAndFailures) {
  TPointsCli t;
  // An empty host means no server is set; the port does not matter here.
  t.Settings(1, "");
  TRun r = t.Run({"download", "flx0524.zip"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.err.contains("No points server is set: fill in the setting \"Server\" of [Points Download]."))
      << r.err.toStdString();

  // This server refuses the Alpine directory, so the online list cannot find it.
  TFtpTestServer ftp(t.root.filePath("server"), {"--refuse", "Alpine"});
  t.Settings(ftp.Port());
  r = t.Run({"list", "--online"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.err.contains("Unable to locate the USSS points directory.\nPlease send an e-mail to:\n"
                             "points@example.org\n"));

  // Installing from files: a corrupt archive fails alone, the good one is installed.
  WriteFile(t.root.filePath("flx0724.zip"), "corrupt");
  // Both archives are tried: the corrupt one fails with exit code 1, while the good one is still
  // installed.
  r = t.Run({"install", QDir(t.server).filePath("flx0524.zip"), t.root.filePath("flx0724.zip")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "installed flx0524.zip: FLM0524 FLW0524 FLB0524\n");
  EXPECT_TRUE(r.err.contains("The archive \"flx0724.zip\" cannot be read: ")) << r.err.toStdString();
  // Only the good archive and its three lists are in the folder.
  EXPECT_EQ(FolderNames(t.folder), (QStringList{"FLB0524", "FLM0524", "FLW0524", "flx0524.zip"}));

  // No national archive was installed in this test, so there are no lists to combine.
  r = t.Run({"combine", "nlx1224.zip"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "no combined file: NLM1224 and NLW1224 are not both installed\n");
}
