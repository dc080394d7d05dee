#pragma once
// The points list manager that the race information dialog embeds: the archives installed in
// the points folder and those on the federation's server or in a folder the user browses to,
// installing (">", ">>") and deleting them, and the three drop-downs of the installed FIS,
// national and officials lists. Thin over the points list logic: a search, download or copy
// runs as a TPointsTransfer stepped from the event loop (no thread, nothing blocks), with a
// progress bar and Cancel while the other buttons are disabled. Closing the window it sits in
// cancels the transfer, leaving nothing of the archive under way. UI thread only.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "eventdata/Enums.h"
#include "scoring/pointslists/PointsTransfer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TFTPUssaFrame : public QFrame, private IPointsTransferObserver {
  Q_OBJECT

 public:
  explicit TFTPUssaFrame(QWidget* parent = nullptr);
  ~TFTPUssaFrame() override;

  // Disables ">" and delete, keeps the server, folder and login, and fills the installed list
  // and the drop-downs from the points folder.
  void FrameCreate(const QString& server, const QString& directory, const QString& user,
                   const QString& password);

  // The drop-downs' file names: read, the text trimmed; write, the item equal to the value
  // without regard to case is selected, or none.
  QString FISPointsList() const;
  void SetFISPointsList(const QString& name);
  QString USSAPointsList() const;
  void SetUSSAPointsList(const QString& name);
  QString OfficialsPtList() const;
  void SetOfficialsPtList(const QString& name);

  bool FISRace() const { return fFISRace; }
  void SetFISRace(bool fis);  // refreshes; a FIS race hides "Officials:"
  TGender RaceGender() const { return fRaceGender; }
  void SetRaceGender(TGender gender);  // refreshes

  QString FTPServer() const { return fOptions.server; }
  void SetFTPServer(const QString& server) { fOptions.server = server; }
  QString FTPDirectory() const { return fOptions.directory; }
  void SetFTPDirectory(const QString& directory) { fOptions.directory = directory; }
  quint16 FTPDataPort() const { return fOptions.port; }
  void SetFTPDataPort(quint16 port) { fOptions.port = port; }
  QString UserName() const { return fOptions.user; }
  void SetUserName(const QString& user) { fOptions.user = user; }
  QString Password() const { return fOptions.password; }
  void SetPassword(const QString& password) { fOptions.password = password; }
  // Named in the message about a missing server folder.
  void SetSupportAddress(const QString& address) { fOptions.supportAddress = address; }
  // The folder of the installed lists (before FrameCreate); the program's alpine points
  // folder when not set.
  void SetPointsFolder(const QString& folder) { fFolder = folder; }
  QString PointsFolder() const { return fFolder; }

  bool Busy() const { return fTransfer->Busy(); }
  const QStringList& AvailableZipFiles() const { return fAvailableZipFiles; }
  const QStringList& InstalledZipFiles() const { return fInstalledZipFiles; }
  QString BrowseDirectory() const { return fBrowseDirectory; }

 public slots:
  void SearchOnline();
  void Browse();  // asks for the folder, then BrowseFolder
  void BrowseFolder(const QString& folder);
  void InstallSelected();  // ">"
  void InstallAll();       // ">>"
  void DeleteSelected();
  void CancelTransfer();

 signals:
  // Every status text, in the order shown.
  void StatusChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // IPointsTransferObserver.
  void TransferStatus(const QString& text) override;
  void TransferProgress(int64_t done, int64_t total) override;
  void TransferInstalled(const TInstallReport& report) override;

  void BuildControls();
  void RefreshInstalled();
  void FillDropDown(QComboBox* box, const QString& mask);
  void ShowAvailable();  // the available archives that are not installed
  void Install(const QStringList& names);
  void StartTransfer();
  void StepTransfer();
  void EndTransfer();
  void UpdateButtons();
  void SetStatus(const QString& text);
  void Fail(const QString& message);

  TFtpOptions fOptions;
  QString fFolder;
  QString fBrowseDirectory;
  QStringList fAvailableZipFiles, fInstalledZipFiles;
  bool fFISRace = false;
  TGender fRaceGender = Both;
  bool fSearching = false;
  QStringList fWarnings;  // of the archives installed by the transfer under way
  std::unique_ptr<TPointsTransfer> fTransfer;
  QTimer fStepTimer;
  QPointer<QWidget> fWatchedWindow;

  QLabel* fAvailableLabel;
  QLabel* fInstalledLabel;
  QTreeWidget* fAvailable;
  QTreeWidget* fInstalled;
  QPushButton* fInstallAllBtn;
  QPushButton* fInstallBtn;
  QPushButton* fDeleteBtn;
  QPushButton* fSearchBtn;
  QPushButton* fBrowseBtn;
  QPushButton* fCancelBtn;
  QComboBox* fFISList;
  QComboBox* fUSSAList;
  QComboBox* fOfficialsList;
  QLabel* fOfficialsLabel;
  QLineEdit* fStatus;
  QProgressBar* fProgress;
};
