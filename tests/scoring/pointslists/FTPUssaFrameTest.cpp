// The points list manager's frame on the offscreen platform, against the tests' own FTP server:
// the lists and drop-downs, a search and a download with the bar moving and the status texts in
// order, Cancel and closing the dialog, browse and copy, delete, and the error boxes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "FtpTestServer.h"
#include "UiTestApp.h"
#include "ZipFixture.h"
#include "common/Prompt.h"
#include "scoring/pointslists/widgets/FTPUssaFrame.h"

namespace {

// A points folder with one FIS publication installed (flx0424) and an officials list, the
// server's folder with that publication and two more, and the frame in a dialog.
class FTPUssaFrameTest : public TUiTest {
 protected:
  // Declared first because members are initialised in declaration order, and serverDir and folder
  // are built from root's path.
  QTemporaryDir root;
  QString serverDir = root.filePath("server/CompServices/Points/Alpine");
  QString folder = root.filePath("Alpine");
  // promptScope is declared after prompt, so it is destroyed before the prompt it refers to. The
  // prompt's log is what Told and the tests read back as message boxes.
  TScriptedPrompt prompt;
  TScopedPrompt promptScope{prompt};
  QDialog dialog;
  // Parented to the dialog, so the dialog owns and deletes it. It is declared after dialog so that
  // the dialog exists when the frame is built.
  TFTPUssaFrame* frame = new TFTPUssaFrame(&dialog);
  // Every StatusChanged text, in order. Tests clear it before the step whose statuses they
  // compare.
  QStringList statuses;

  FTPUssaFrameTest() {
    QDir().mkpath(serverDir);
    QDir().mkpath(folder);
    // The server offers three archives: flx0424, which is also installed locally below; flx0524,
    // whose men's list is a large random CSV so its transfer spans several throttled pieces; and
    // nlx1224, with three lists.
    MakeZip(Server("flx0424.zip"), {{"FLM0424", ListData("M", 2)}, {"FLW0424", ListData("W", 2)}});
    MakeZip(Server("flx0524.zip"), {{"FLM0524.csv", RandomList(320 << 10)},
                                    {"FLW0524.csv", ListData("W", 2)}});
    MakeZip(Server("nlx1224.zip"), {{"NLM1224", ListData("m", 1)}, {"NLW1224", ListData("w", 1)},
                                    {"NLO1224", ListData("o", 1)}});
    // Copying the archive into the points folder installs flx0424, so it shows in InstalledList
    // and is left out of what a search offers.
    QFile::copy(Server("flx0424.zip"), Local("flx0424.zip"));
    // Each list file holds its own name as text. These files feed the drop-downs: FLB0424 for the
    // Both gender and NLO1124 for the officials list.
    for (const char* list : {"FLM0424", "FLW0424", "FLB0424", "NLO1124"}) WriteFile(Local(list), list);
    (new QVBoxLayout(&dialog))->addWidget(frame);
    frame->SetPointsFolder(folder);
    frame->SetRaceGender(Men);
    // Connected last, so statuses holds only the texts emitted after the setup calls above.
    QObject::connect(frame, &TFTPUssaFrame::StatusChanged, [this](const QString& s) { statuses << s; });
  }

  QString Server(const QString& name) const { return QDir(serverDir).filePath(name); }
  QString Local(const QString& name) const { return QDir(folder).filePath(name); }

  // A list file of about `bytes` bytes whose archive does not shrink much: a transfer to watch.
  static QByteArray RandomList(int bytes) {
    QByteArray data(bytes, '\0');
    // Worked example for 320 << 10: fillRange fills 81920 words, which is all 327680 bytes. toHex
    // doubles that to 655360 characters, and left() cuts it back to 327680, plus a newline. Each
    // character carries four random bits, and the test asserts the resulting archive stays above
    // 131072 bytes.
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(data.data()), bytes / 4);
    return data.toHex().left(bytes) + "\n";
  }

  // The server is started on root/server, so the remote path below is serverDir. The support
  // address set here appears in the refused-folder error text.
  void Create(quint16 port, const QString& host = "127.0.0.1") {
    frame->SetFTPDataPort(port);
    frame->SetSupportAddress("points@example.org");
    frame->FrameCreate(host, "/CompServices/Points/Alpine", "anonymous", "");
  }

  template <class W>
  W* Child(const char* name) const {
    // Looked up by object name. A failed lookup is reported with the name of the missing widget.
    W* w = frame->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QPushButton* Btn(const char* name) const { return Child<QPushButton>(name); }

  // The enabled buttons, by name, in a fixed order.
  QStringList EnabledButtons() const {
    QStringList on;
    for (const char* name : {"InstallAllButton", "InstallButton", "DeleteButton", "SearchButton",
                             "BrowseButton", "CancelButton"})
      if (Btn(name)->isEnabled()) on << name;
    return on;
  }

  // Each row's column 0, the archive name, and column 1 are joined by one space, which is the
  // caption form the tests compare.
  static QStringList Captions(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      out << list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1);
    return out;
  }
  QStringList AvailableCaptions() const { return Captions(Child<QTreeWidget>("AvailableList")); }
  QStringList InstalledCaptions() const { return Captions(Child<QTreeWidget>("InstalledList")); }

  // Clearing the selection first leaves exactly one selected row, so the enabled buttons depend on
  // that row alone. The row must exist in the list.
  void SelectRow(const char* list, int row) {
    auto* l = Child<QTreeWidget>(list);
    l->clearSelection();
    l->topLevelItem(row)->setSelected(true);
  }

  // Waits (a long limit, not a timing assertion) until the frame's transfer is over.
  bool WaitIdle() { return QTest::qWaitFor([&] { return !frame->Busy(); }, 60000); }

  // Returns the texts of the logged prompts of one type, in the order they were shown.
  QStringList Told(TMsgType type) const {
    QStringList out;
    for (const auto& e : prompt.Log())
      if (e.type == type) out << e.text;
    return out;
  }
};

}  // namespace

TEST_F(FTPUssaFrameTest, CreateFillsTheListsAndTheDropDownsFollowTheGender) {
  // A lower-case list with no archive: it shows in the men's drop-down but not in InstalledList,
  // which lists archives.
  WriteFile(Local("flm0324"), "lower-case list");
  // The lists come from the local folder, so a port with nothing listening is enough, and
  // AvailableList stays empty.
  Create(ClosedPort());
  EXPECT_EQ(InstalledCaptions(), QStringList{"flx0424.zip 4th FIS Points List 2024"});
  EXPECT_TRUE(AvailableCaptions().isEmpty());
  // With no row selected, only Search and Browse are enabled.
  EXPECT_EQ(EnabledButtons(), (QStringList{"SearchButton", "BrowseButton"}));
  int captions = 0;
  // Only the two list headings are counted, and both must be bold and underlined.
  for (const QLabel* caption : frame->findChildren<QLabel*>()) {
    if (caption->text() != "Available" && caption->text() != "Installed") continue;
    ++captions;
    EXPECT_TRUE(caption->font().bold() && caption->font().underline());
  }
  EXPECT_EQ(captions, 2);

  auto* fis = Child<QComboBox>("FISList");
  QStringList items;
  for (int i = 0; i < fis->count(); ++i) items << fis->itemText(i);
  // The blank item comes first, then only the men's lists. FLW0424, FLB0424 and NLO1124 are left
  // out while the gender is Men.
  EXPECT_EQ(items, (QStringList{"", "FLM0424", "flm0324"}));
  EXPECT_EQ(frame->FISPointsList(), "");

  // The lower-case name selects the existing "FLM0424" item, as the next check shows.
  frame->SetFISPointsList("flm0424");
  frame->SetOfficialsPtList("NLO1124");
  EXPECT_EQ(frame->FISPointsList(), "FLM0424");
  // The same publication in the other gender, or the blank item when it is not there.
  const struct {
    TGender gender;
    const char* fis;
  } switches[] = {{Women, "FLW0424"}, {Both, "FLB0424"}, {Men, "FLM0424"}};
  for (const auto& s : switches) {
    frame->SetRaceGender(s.gender);
    EXPECT_EQ(frame->FISPointsList(), s.fis);
    EXPECT_EQ(frame->OfficialsPtList(), "NLO1124");
  }
  // With FLW0424 gone, the switch to Women finds no match and falls back to the blank item. An
  // unknown name does the same.
  QFile::remove(Local("FLW0424"));
  frame->SetRaceGender(Women);
  EXPECT_EQ(frame->FISPointsList(), "");
  frame->SetFISPointsList("no such list");
  EXPECT_EQ(frame->FISPointsList(), "");

  frame->SetFISRace(true);
  EXPECT_TRUE(Child<QComboBox>("OfficialsList")->isHidden());
  frame->SetFISRace(false);
  EXPECT_FALSE(Child<QComboBox>("OfficialsList")->isHidden());

  // Selecting an installed archive adds Delete. Install stays off because nothing in AvailableList
  // is selected.
  SelectRow("InstalledList", 0);
  EXPECT_EQ(EnabledButtons(), (QStringList{"DeleteButton", "SearchButton", "BrowseButton"}));
}

TEST_F(FTPUssaFrameTest, SearchThenInstallTheSelectedArchiveWithTheBarMoving) {
  // The throttled server sends two 64 KiB pieces at once, then pauses: an archive larger than
  // that shows the bar part way.
  TFtpTestServer server(root.filePath("server"), {"--throttle", "65536"});
  // Guards the premise above: flx0524's archive must exceed two throttled pieces (131072 bytes)
  // for the bar to be seen part way.
  ASSERT_GT(QFileInfo(Server("flx0524.zip")).size(), 2 * 65536);
  Create(server.Port());
  QTest::mouseClick(Btn("SearchButton"), Qt::LeftButton);
  // Checked right after the click, before the event loop runs: the search has already disabled
  // everything but Cancel.
  EXPECT_EQ(EnabledButtons(), QStringList{"CancelButton"});
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(statuses, (QStringList{"Attempting connection to USSS points server.",
                                   "Connected to USSS points server.",
                                   "Found points directory on USSS points server.",
                                   "Updated available points lists."}));
  // flx0424 is installed already, so only the other two are offered.
  EXPECT_EQ(AvailableCaptions(), (QStringList{"nlx1224.zip 12th USSS Points List 2024",
                                              "flx0524.zip 5th FIS Points List 2024"}));
  // Install All is on because the search left two archives in AvailableList. Install waits for a
  // selected row.
  EXPECT_EQ(EnabledButtons(), (QStringList{"InstallAllButton", "SearchButton", "BrowseButton"}));
  EXPECT_TRUE(prompt.Log().empty());
  // Once idle, the frame must have closed its control connection on the server.
  EXPECT_EQ(server.SettledConnections(), 0);

  // Row 1 is flx0524, following the order checked above.
  SelectRow("AvailableList", 1);
  EXPECT_EQ(EnabledButtons(),
            (QStringList{"InstallAllButton", "InstallButton", "SearchButton", "BrowseButton"}));
  statuses.clear();
  auto* bar = Child<QProgressBar>("ProgressBar");
  QList<std::pair<int, int>> bars;  // value, maximum
  QStringList buttonsWhileDownloading;
  // Records each bar value with the maximum it had at that moment, so the loop below can tell the
  // download's range from the final reset.
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { bars.append({v, bar->maximum()}); });
  // Added beside the fixture's own connection, which keeps appending to statuses.
  QObject::connect(frame, &TFTPUssaFrame::StatusChanged, [&](const QString& s) {
    if (s.startsWith("Downloading")) buttonsWhileDownloading = EnabledButtons();
  });
  QTest::mouseClick(Btn("InstallButton"), Qt::LeftButton);
  ASSERT_TRUE(WaitIdle());

  EXPECT_EQ(statuses, (QStringList{"Attempting connection to USSS points server.",
                                   "Connected to USSS points server.",
                                   "Found points directory on USSS points server.",
                                   "Downloading file \"flx0524.zip\".",
                                   "Extracting files from \"flx0524.zip\"",
                                   "Building combined gender file \"FLB0524\"",
                                   "Points lists installed successfully."}));
  EXPECT_EQ(buttonsWhileDownloading, QStringList{"CancelButton"});
  // During the download the bar's maximum is the archive's byte size, which the loop below uses to
  // pick its samples.
  const int size = static_cast<int>(QFileInfo(Server("flx0524.zip")).size());
  ASSERT_FALSE(bars.isEmpty());
  int moving = 0, last = -1;
  // Within the download's range, values must never drop. A sample strictly between 0 and size,
  // such as 131072 after the first two pieces, counts as moving.
  for (const auto& [value, maximum] : bars) {
    if (maximum != size) continue;  // the bar is reset to 0 of 1 at the end
    EXPECT_GE(value, last);
    last = value;
    if (value > 0 && value < size) ++moving;
  }
  EXPECT_EQ(last, size);
  EXPECT_GT(moving, 0) << "the bar went from empty to full at once";

  // The new archive is listed above flx0424 and has left AvailableList.
  EXPECT_EQ(InstalledCaptions(), (QStringList{"flx0524.zip 5th FIS Points List 2024",
                                              "flx0424.zip 4th FIS Points List 2024"}));
  EXPECT_EQ(AvailableCaptions(), QStringList{"nlx1224.zip 12th USSS Points List 2024"});
  EXPECT_EQ(EnabledButtons(), (QStringList{"InstallAllButton", "SearchButton", "BrowseButton"}));
  // The installed archive is byte-identical to the server's copy.
  EXPECT_EQ(ReadAll(Local("flx0524.zip")), ReadAll(Server("flx0524.zip")));
  // The combined file named in the statuses exists after the install.
  EXPECT_TRUE(QFileInfo::exists(Local("FLB0524")));
  EXPECT_TRUE(prompt.Log().empty());
  EXPECT_EQ(server.SettledConnections(), 0);
}

TEST_F(FTPUssaFrameTest, CancelOrClosingTheDialogLeavesNothingOfTheArchive) {
  // A 1 MiB random men's list makes a transfer long enough, at 64 KiB pieces with pauses, to be
  // stopped midway.
  MakeZip(Server("flx0524.zip"), {{"FLM0524", RandomList(1 << 20)}});
  // Each pass starts its own server and calls Create again on the same frame. The first pass's
  // stop must leave flx0524 available for the second.
  for (const bool closeDialog : {false, true}) {
    SCOPED_TRACE(closeDialog ? "dialog closed" : "Cancel");
    TFtpTestServer server(root.filePath("server"), {"--throttle", "65536"});
    Create(server.Port());
    // The dialog is shown so that reject() in the second pass closes an open dialog.
    ASSERT_TRUE(ShowActive(&dialog));
    frame->SearchOnline();
    ASSERT_TRUE(WaitIdle());
    // Taken after the search, so any change found later comes from the install.
    const QStringList before = FolderNames(folder);
    SelectRow("AvailableList", 1);
    statuses.clear();
    frame->InstallSelected();
    auto* bar = Child<QProgressBar>("ProgressBar");
    // A value above 0 shows that bytes have arrived, so the stop falls inside the download.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 30000));
    ASSERT_TRUE(frame->Busy());
    if (closeDialog) dialog.reject();
    else QTest::mouseClick(Btn("CancelButton"), Qt::LeftButton);
    // Checked without waiting: cancelling or closing stops the transfer before the call returns.
    EXPECT_FALSE(frame->Busy());
    EXPECT_EQ(statuses.last(), "Cancelled.");
    // No partial archive or extracted list is left in the points folder.
    EXPECT_EQ(FolderNames(folder), before);
    EXPECT_EQ(EnabledButtons(), (QStringList{"InstallAllButton", "SearchButton", "BrowseButton"}));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(prompt.Log().empty());
    EXPECT_EQ(server.SettledConnections(), 0);
  }
}

TEST_F(FTPUssaFrameTest, EverythingInstalledAlreadyIsSaidAfterTheSearch) {
  // Only the already installed flx0424 remains on the server, so the search finds nothing new.
  QFile::remove(Server("flx0524.zip"));
  QFile::remove(Server("nlx1224.zip"));
  TFtpTestServer server(root.filePath("server"));
  Create(server.Port());
  frame->SearchOnline();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(AvailableCaptions().isEmpty());
  // This outcome is reported as an information box, not an error.
  EXPECT_EQ(Told(TMsgType::Information),
            QStringList{"All available points lists are currently installed."});
  EXPECT_EQ(EnabledButtons(), (QStringList{"SearchButton", "BrowseButton"}));
}

TEST_F(FTPUssaFrameTest, FailuresShowAnErrorAndLeaveTheFrameUsable) {
  // Starts with the zip signature but is not a readable archive. It is offered by every search
  // that reaches the server, and is installed only in the corrupt-archive case.
  WriteFile(Server("flx0724.zip"), "PK\x03\x04 corrupt");
  const struct {
    const char* what;
    QStringList switches;
    bool noServerName;
    bool closedPort;
    bool install;
    const char* message;  // the whole message, or its start when it ends in "*"
  } cases[] = {
      {"no server set", {}, true, false, false,
       "No points server is set: fill in the setting \"Server\" of [Points Download]."},
      {"nothing listening", {}, false, true, false,
       "Unable to connect to USSS points server.\nPlease ensure you have an active\n"
       "internet connection."},
      {"refused folder", {"--refuse", "Alpine"}, false, false, false,
       "Unable to locate the USSS points directory.\nPlease send an e-mail to:\npoints@example.org\n"
       "to have this issue corrected.\n\nUntil the problem is fixed, please download\nthe points "
       "list from the USSS web site\nvia a web browser."},
      {"corrupt archive", {}, false, false, true, "The archive \"flx0724.zip\" cannot be read: *"},
  };
  // Each case gets a fresh server and a cleared log, so it must produce exactly one error box of
  // its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompt.ClearLog();
    TFtpTestServer server(root.filePath("server"), c.switches);
    // An empty host leads to the unset-server error, and a closed port leads to the connection
    // error.
    Create(c.closedPort ? ClosedPort() : server.Port(), c.noServerName ? "" : "127.0.0.1");
    const QStringList before = FolderNames(folder);
    frame->SearchOnline();
    ASSERT_TRUE(WaitIdle());
    if (c.install) {
      // The corrupt case must pass the search cleanly, so its one error comes from the install.
      ASSERT_TRUE(prompt.Log().empty());
      SelectRow("AvailableList", 1);  // nlx1224, flx0724, flx0524
      frame->InstallSelected();
      ASSERT_TRUE(WaitIdle());
    }
    const QStringList errors = Told(TMsgType::Error);
    ASSERT_EQ(errors.size(), 1);
    const QString want = QString::fromUtf8(c.message);
    // The text after the archive name varies, so for a message ending in "*" only the part before
    // the "*" is compared.
    if (want.endsWith(u'*')) EXPECT_TRUE(errors[0].startsWith(want.chopped(1))) << errors[0].toStdString();
    else EXPECT_EQ(errors[0], want);
    // No failure leaves anything in the points folder.
    EXPECT_EQ(FolderNames(folder), before);
    // After any failure Search is back on and Cancel is off, so the frame can be used again.
    EXPECT_TRUE(EnabledButtons().contains("SearchButton"));
    EXPECT_FALSE(EnabledButtons().contains("CancelButton"));
    EXPECT_EQ(server.SettledConnections(), 0);
  }
}

TEST_F(FTPUssaFrameTest, BrowseCopiesAndDeletesInstalledPublications) {
  // Browsing reads a local folder, so no server is started.
  Create(ClosedPort());
  // A folder that does not exist is reported in an error box that includes its path.
  frame->BrowseFolder(root.filePath("missing"));
  EXPECT_EQ(Told(TMsgType::Error),
            QStringList{QString("Directory \"%1\"\nis not available.").arg(root.filePath("missing"))});
  prompt.ClearLog();

  // The combined file's name is taken by a folder: installed all the same, with a warning.
  QDir().mkpath(Local("NLB1224"));
  // serverDir is browsed as a local folder, and it offers the same two archives a search does.
  frame->BrowseFolder(serverDir);
  EXPECT_EQ(frame->BrowseDirectory(), serverDir);
  EXPECT_EQ(AvailableCaptions(), (QStringList{"nlx1224.zip 12th USSS Points List 2024",
                                              "flx0524.zip 5th FIS Points List 2024"}));
  // Both offered archives are installed in one go, by copying rather than downloading.
  QTest::mouseClick(Btn("InstallAllButton"), Qt::LeftButton);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(statuses.contains("Copying file \"nlx1224.zip\"."));
  EXPECT_TRUE(statuses.contains("Copying file \"flx0524.zip\"."));
  EXPECT_EQ(statuses.last(), "Points lists installed successfully.");
  // Only nlx1224's combined file fails, because its name is taken by the folder made above. The
  // warning is also sent as a status.
  const QStringList warnings = Told(TMsgType::Warning);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].startsWith("The combined gender file \"NLB1224\" was not built: "))
      << warnings[0].toStdString();
  EXPECT_TRUE(statuses.contains(warnings[0]));
  // nlx1224, flx0524 and flx0424 are now all installed.
  EXPECT_EQ(InstalledCaptions().size(), 3);
  EXPECT_TRUE(AvailableCaptions().isEmpty());
  // nlx1224's officials list is installed even though its combined file was not built.
  EXPECT_TRUE(QFileInfo::exists(Local("NLO1224")));

  // Browsing the same folder again: nothing left to offer.
  prompt.ClearLog();
  frame->BrowseFolder(serverDir);
  EXPECT_EQ(Told(TMsgType::Information),
            QStringList{"All available points lists are currently installed."});

  // Delete asks first; No keeps everything, Yes removes the publication's lists and archive.
  prompt.ClearLog();
  // Snapshot used to show that answering No changes nothing.
  const QStringList before = FolderNames(folder);
  SelectRow("InstalledList", 0);  // nlx1224.zip
  // Answers are used in queue order: the first Delete click takes No, the second takes Yes.
  prompt.QueueAnswer(TAnswer::No);
  QTest::mouseClick(Btn("DeleteButton"), Qt::LeftButton);
  EXPECT_EQ(FolderNames(folder), before);
  prompt.QueueAnswer(TAnswer::Yes);
  QTest::mouseClick(Btn("DeleteButton"), Qt::LeftButton);
  // The log holds one prompt per Delete click. The second one is the confirmation text checked
  // here.
  ASSERT_EQ(prompt.Log().size(), 2u);
  EXPECT_EQ(prompt.Log()[1].text, "Delete selected points lists that\nare currently installed?");
  EXPECT_EQ(InstalledCaptions(), (QStringList{"flx0524.zip 5th FIS Points List 2024",
                                              "flx0424.zip 4th FIS Points List 2024"}));
  // The archive and its three lists are removed. The folder named NLB1224 is not among the names
  // checked.
  for (const char* gone : {"nlx1224.zip", "NLM1224", "NLW1224", "NLO1224"})
    EXPECT_FALSE(QFileInfo::exists(Local(gone))) << gone;
  EXPECT_FALSE(Btn("DeleteButton")->isEnabled());
  // The deleted publication is offered again from the browse folder.
  EXPECT_EQ(AvailableCaptions(), QStringList{"nlx1224.zip 12th USSS Points List 2024"});
}
