/*
 * Runs the embedded points list manager: an available and an installed list view, the move and
 * delete buttons between them, three drop-downs of installed lists, and a status row with a
 * progress bar and Cancel. A search, download or copy is started on the TPointsTransfer and then
 * driven by the single-shot step timer. Each timeout calls Step once and rearms the timer, either
 * at once or after a short poll when the next step waits on the network. The transfer reports back
 * through the observer methods, which update the status line and the bar, collect warnings and
 * refresh the installed side after each archive. EndTransfer is the one way back to idle, whether
 * the work finished, failed or was cancelled.
 */
#include "scoring/pointslists/widgets/FTPUssaFrame.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <tuple>

#include "app/logic/AppConfig.h"
#include "common/Format.h"
#include "scoring/pointslists/PointsDownload.h"
#include "ui/ButtonIcons.h"
#include "ui/MessageBoxPrompt.h"

namespace {

// How long a step that waits on the network leaves the event loop to itself.
constexpr int kNetworkPollMs = 10;

// Sorting stays off, so the order in which FillList inserts rows is the order shown.
QTreeWidget* ArchiveList(QWidget* parent, const char* name) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setColumnCount(2);
  list->setHeaderLabels({MsgText(TMsg::PtsColFile), MsgText(TMsg::PtsColDescription)});
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSortingEnabled(false);  // filled in list-number order, highest first
  list->header()->setStretchLastSection(true);
  return list;
}

// Fills a list view with archives (already in order); the list number rides along as the
// entry's sort key.
void FillList(QTreeWidget* list, const QStringList& archives) {
  // The file column shows the name in lower case, but the name exactly as passed in is stored
  // under UserRole. For example, "FIS123.ZIP" is shown as "fis123.zip" while Names and AllNames
  // still return "FIS123.ZIP".
  list->clear();
  for (const QString& name : archives) {
    auto* item = new QTreeWidgetItem(list, {name.toLower(), PointsListDescription(name)});
    item->setData(0, Qt::UserRole, name);
    item->setData(1, Qt::UserRole, PointsListNumber(name));
  }
}

// Returns the stored names, not the lower-cased display text, in the order the items are given.
QStringList Names(const QList<QTreeWidgetItem*>& items) {
  QStringList names;
  for (const QTreeWidgetItem* item : items) names << item->data(0, Qt::UserRole).toString();
  return names;
}

// Takes every row in display order, whatever the selection.
QStringList AllNames(const QTreeWidget* list) {
  QStringList names;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    names << list->topLevelItem(i)->data(0, Qt::UserRole).toString();
  return names;
}

QLabel* Caption(QWidget* parent, TMsg text) {
  auto* label = new QLabel(MsgText(text), parent);
  QFont f = label->font();
  f.setBold(true);
  f.setUnderline(true);
  label->setFont(f);
  return label;
}

QPushButton* Button(QWidget* parent, const QString& text, TMsg hint, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(MsgText(hint));
  return b;
}

// Trimmed, so a value with surrounding blanks reads the same as the item it came from.
QString ComboText(const QComboBox* box) { return box->currentText().trimmed(); }

// Picks the first item that matches the trimmed name without regard to case, so "fis123.zip"
// selects "FIS123.ZIP". An empty name or no match leaves the box with no selection (index -1).
void SelectNoCase(QComboBox* box, const QString& name) {
  const QString want = name.trimmed();
  for (int i = 0; i < box->count(); ++i) {
    if (!want.isEmpty() && box->itemText(i).compare(want, Qt::CaseInsensitive) == 0) {
      box->setCurrentIndex(i);
      return;
    }
  }
  box->setCurrentIndex(-1);
}

}  // namespace

// The first transfer has no points folder, so Busy() can be asked before FrameCreate. FrameCreate
// replaces it with one over the real folder. Because the timer is single-shot and each step rearms
// it, at most one step is ever pending.
TFTPUssaFrame::TFTPUssaFrame(QWidget* parent)
    : QFrame(parent),
      fTransfer(std::make_unique<TPointsTransfer>(QString(), static_cast<IPointsTransferObserver&>(*this))) {
  setObjectName(QStringLiteral("FTPUssaFrame"));
  fStepTimer.setSingleShot(true);
  connect(&fStepTimer, &QTimer::timeout, this, &TFTPUssaFrame::StepTransfer);
  BuildControls();
  UpdateButtons();
}

// The timer is stopped before the transfer goes, so no pending step can reach a destroyed
// transfer.
TFTPUssaFrame::~TFTPUssaFrame() {
  fStepTimer.stop();
  fTransfer.reset();  // drops a transfer under way: nothing of its archive stays
}

// The grid puts the available list in column 0, the move and delete buttons in column 1 and the
// installed list in column 2, with the source buttons under the available list. The drop-downs and
// the status row follow below. Every widget is parented to the frame.
void TFTPUssaFrame::BuildControls() {
  fAvailableLabel = Caption(this, TMsg::PtsAvailableCaption);
  fInstalledLabel = Caption(this, TMsg::PtsInstalledCaption);
  fAvailable = ArchiveList(this, "AvailableList");
  fInstalled = ArchiveList(this, "InstalledList");

  fInstallAllBtn = Button(this, QStringLiteral(">>"), TMsg::PtsInstallAllHint, "InstallAllButton");
  fInstallBtn = Button(this, QStringLiteral(">"), TMsg::PtsInstallSelectedHint, "InstallButton");
  fDeleteBtn = Button(this, QString(), TMsg::PtsDeleteHint, "DeleteButton");
  fDeleteBtn->setIcon(ButtonIcon(QStringLiteral("CROSS")));
  fSearchBtn = Button(this, MsgText(TMsg::PtsSearchOnline), TMsg::PtsSearchOnlineHint, "SearchButton");
  fBrowseBtn = Button(this, MsgText(TMsg::PtsBrowse), TMsg::PtsBrowseHint, "BrowseButton");
  fCancelBtn = new QPushButton(MsgText(TMsg::PtsCancel), this);
  fCancelBtn->setObjectName(QStringLiteral("CancelButton"));
  // The transfer's busy cursor is over the frame; Cancel keeps the plain arrow.
  fCancelBtn->setCursor(Qt::ArrowCursor);

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(fInstallAllBtn);
  middle->addWidget(fInstallBtn);
  middle->addSpacing(12);
  middle->addWidget(fDeleteBtn);
  middle->addStretch();

  auto* lists = new QGridLayout;
  lists->addWidget(fAvailableLabel, 0, 0);
  lists->addWidget(fInstalledLabel, 0, 2);
  lists->addWidget(fAvailable, 1, 0);
  lists->addLayout(middle, 1, 1);
  lists->addWidget(fInstalled, 1, 2);
  auto* sourceButtons = new QHBoxLayout;
  sourceButtons->addWidget(fSearchBtn);
  sourceButtons->addWidget(fBrowseBtn);
  sourceButtons->addStretch();
  lists->addLayout(sourceButtons, 2, 0);

  auto* dropDowns = new QGridLayout;
  // Each label is the buddy of its box, so the label's mnemonic focuses that box. Only the
  // officials label is kept, because SetFISRace hides it.
  auto addDropDown = [&](int row, TMsg caption, const char* name) {
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    auto* label = new QLabel(MsgText(caption), this);
    label->setBuddy(box);
    dropDowns->addWidget(label, row, 0);
    dropDowns->addWidget(box, row, 1);
    return std::make_pair(label, box);
  };
  fFISList = addDropDown(0, TMsg::PtsFISListLabel, "FISList").second;
  fUSSAList = addDropDown(1, TMsg::PtsUSSSListLabel, "USSAList").second;
  std::tie(fOfficialsLabel, fOfficialsList) = addDropDown(2, TMsg::PtsOfficialsLabel, "OfficialsList");
  dropDowns->setColumnStretch(1, 1);

  fStatus = new QLineEdit(this);
  fStatus->setObjectName(QStringLiteral("StatusEdit"));
  fStatus->setReadOnly(true);
  fProgress = new QProgressBar(this);
  fProgress->setObjectName(QStringLiteral("ProgressBar"));
  // A range of 0..1 at value 0 draws an empty bar while idle. TransferProgress switches it to 0..0
  // (busy) or to a real range, and EndTransfer restores this state.
  fProgress->setRange(0, 1);
  fProgress->setValue(0);
  fProgress->setTextVisible(false);
  auto* status = new QHBoxLayout;
  status->addWidget(new QLabel(MsgText(TMsg::PtsStatusLabel), this));
  status->addWidget(fStatus, 1);
  status->addWidget(fProgress);
  status->addWidget(fCancelBtn);

  auto* top = new QVBoxLayout(this);
  top->addLayout(lists, 1);
  top->addLayout(dropDowns);
  top->addLayout(status);

  // Any selection change re-evaluates which buttons are enabled.
  connect(fAvailable, &QTreeWidget::itemSelectionChanged, this, &TFTPUssaFrame::UpdateButtons);
  connect(fInstalled, &QTreeWidget::itemSelectionChanged, this, &TFTPUssaFrame::UpdateButtons);
  connect(fInstallAllBtn, &QPushButton::clicked, this, &TFTPUssaFrame::InstallAll);
  connect(fInstallBtn, &QPushButton::clicked, this, &TFTPUssaFrame::InstallSelected);
  connect(fDeleteBtn, &QPushButton::clicked, this, &TFTPUssaFrame::DeleteSelected);
  connect(fSearchBtn, &QPushButton::clicked, this, &TFTPUssaFrame::SearchOnline);
  connect(fBrowseBtn, &QPushButton::clicked, this, &TFTPUssaFrame::Browse);
  connect(fCancelBtn, &QPushButton::clicked, this, &TFTPUssaFrame::CancelTransfer);
}

void TFTPUssaFrame::FrameCreate(const QString& server, const QString& directory,
                                const QString& user, const QString& password) {
  fOptions.server = server;
  fOptions.directory = directory;
  fOptions.user = user;
  fOptions.password = password;
  // The configured alpine points folder applies only when SetPointsFolder has not already set a
  // folder.
  if (fFolder.isEmpty()) fFolder = AppConfig().folders.alpinePointsFolder;
  // The new transfer is bound to the chosen folder and replaces the one made in the constructor.
  fTransfer = std::make_unique<TPointsTransfer>(fFolder, static_cast<IPointsTransferObserver&>(*this));
  // Clearing both selections leaves ">" and delete disabled once RefreshInstalled updates the
  // buttons.
  fAvailable->clearSelection();
  fInstalled->clearSelection();
  RefreshInstalled();
}

QString TFTPUssaFrame::FISPointsList() const { return ComboText(fFISList); }
void TFTPUssaFrame::SetFISPointsList(const QString& name) { SelectNoCase(fFISList, name); }
QString TFTPUssaFrame::USSAPointsList() const { return ComboText(fUSSAList); }
void TFTPUssaFrame::SetUSSAPointsList(const QString& name) { SelectNoCase(fUSSAList, name); }
QString TFTPUssaFrame::OfficialsPtList() const { return ComboText(fOfficialsList); }
void TFTPUssaFrame::SetOfficialsPtList(const QString& name) { SelectNoCase(fOfficialsList, name); }

void TFTPUssaFrame::SetFISRace(bool fis) {
  fFISRace = fis;
  // Only the officials label and box are hidden; the FIS and national drop-downs stay.
  fOfficialsLabel->setVisible(!fis);
  fOfficialsList->setVisible(!fis);
  RefreshInstalled();
}

void TFTPUssaFrame::SetRaceGender(TGender gender) {
  fRaceGender = gender;
  // DropDownItems filters by this gender, so the refresh refills the drop-downs for it.
  RefreshInstalled();
}

void TFTPUssaFrame::FillDropDown(QComboBox* box, const QString& mask) {
  // The current text is read before the box is cleared, so DropDownSelection can keep the previous
  // choice among the new items.
  const QString previous = ComboText(box);
  const QStringList items = DropDownItems(fFolder, mask, fRaceGender);
  box->clear();
  box->addItems(items);
  box->setCurrentIndex(DropDownSelection(items, previous, mask, fRaceGender));
}

void TFTPUssaFrame::RefreshInstalled() {
  // Does nothing until a folder is known. Afterwards the folder is re-read on every call, and the
  // installed list and all three drop-downs are rebuilt from it.
  if (fFolder.isEmpty()) return;  // before FrameCreate
  fInstalledZipFiles = ArchivesInFolder(fFolder);
  FillList(fInstalled, fInstalledZipFiles);
  FillDropDown(fFISList, kFISListMask);
  FillDropDown(fOfficialsList, kOfficialsListMask);
  FillDropDown(fUSSAList, kNationalListMask);
  UpdateButtons();
}

void TFTPUssaFrame::ShowAvailable() {
  QStringList shown;
  for (const QString& name : fAvailableZipFiles)
    if (!fInstalledZipFiles.contains(name, Qt::CaseInsensitive)) shown << name;
  FillList(fAvailable, shown);
  UpdateButtons();
}

void TFTPUssaFrame::UpdateButtons() {
  // While busy only Cancel is enabled. ">>" needs any available row, ">" needs a selected
  // available row, and delete needs a selected installed row.
  const bool busy = fTransfer->Busy();
  fInstallAllBtn->setEnabled(!busy && fAvailable->topLevelItemCount() > 0);
  fInstallBtn->setEnabled(!busy && !fAvailable->selectedItems().isEmpty());
  fDeleteBtn->setEnabled(!busy && !fInstalled->selectedItems().isEmpty());
  fSearchBtn->setEnabled(!busy);
  fBrowseBtn->setEnabled(!busy);
  fCancelBtn->setEnabled(busy);
}

void TFTPUssaFrame::SetStatus(const QString& text) {
  fStatus->setText(text);
  // Every text shown is also emitted, in the same order.
  emit StatusChanged(text);
}

void TFTPUssaFrame::Fail(const QString& message) { MessageDlg(this, TMsgType::Error, message); }

void TFTPUssaFrame::SearchOnline() {
  if (fTransfer->Busy()) return;
  RefreshInstalled();
  fAvailableZipFiles.clear();
  fAvailable->clear();
  // Clearing the browse folder makes a later Install download from the server instead of copying.
  fBrowseDirectory.clear();
  try {
    // Set before the start so that EndTransfer takes the search result. If the start raises, it is
    // reset and no transfer runs.
    fSearching = true;
    fTransfer->StartSearch(fOptions);
  } catch (const EGatelogError& e) {
    fSearching = false;
    UpdateButtons();
    Fail(e.Message());
    return;
  }
  StartTransfer();
}

void TFTPUssaFrame::Browse() {
  if (fTransfer->Busy()) return;
  // The dialog opens in the folder last browsed; an empty result means the user cancelled it.
  const QString folder = QFileDialog::getExistingDirectory(this, MsgText(TMsg::PtsBrowseTitle),
                                                           fBrowseDirectory);
  if (!folder.isEmpty()) BrowseFolder(folder);
}

void TFTPUssaFrame::BrowseFolder(const QString& folder) {
  if (fTransfer->Busy()) return;
  QStringList archives;
  try {
    // Listing a folder runs no transfer. On failure the previous browse folder and available list
    // stay as they were.
    archives = ArchivesToBrowse(folder);
  } catch (const EGatelogError& e) {
    RefreshInstalled();
    Fail(e.Message());
    return;
  }
  fBrowseDirectory = folder;
  fAvailableZipFiles = archives;
  RefreshInstalled();
  ShowAvailable();
  // The message appears only when the folder had archives and all of them are already installed;
  // an empty folder shows none.
  if (fAvailable->topLevelItemCount() == 0 && !archives.isEmpty())
    MessageDlg(this, TMsgType::Information, MsgText(TMsg::PtsAllInstalled));
}

void TFTPUssaFrame::InstallSelected() { Install(Names(fAvailable->selectedItems())); }

void TFTPUssaFrame::InstallAll() { Install(AllNames(fAvailable)); }

void TFTPUssaFrame::Install(const QStringList& names) {
  if (fTransfer->Busy() || names.isEmpty()) return;
  // Cleared so that the warning dialog at the end lists only this run's archives.
  fWarnings.clear();
  try {
    // Reset so that EndTransfer keeps the current available list instead of taking a search
    // result.
    fSearching = false;
    // The source follows the last list shown: no browse folder means a download with the server
    // options, otherwise a copy from that folder.
    if (fBrowseDirectory.isEmpty()) fTransfer->StartDownload(fOptions, names);
    else fTransfer->StartCopy(fBrowseDirectory, names);
  } catch (const EGatelogError& e) {
    RefreshInstalled();
    ShowAvailable();
    Fail(e.Message());
    return;
  }
  fAvailable->clearSelection();
  StartTransfer();
}

void TFTPUssaFrame::DeleteSelected() {
  if (fTransfer->Busy()) return;
  const QStringList names = Names(fInstalled->selectedItems());
  if (names.isEmpty()) return;
  // Deletion happens only after a Yes answer.
  if (MessageDlg(this, TMsgType::Confirmation, MsgText(TMsg::PtsDeleteQuestion), TButtons::YesNo) !=
      TAnswer::Yes)
    return;
  QString error;
  try {
    // The first failure ends the loop; the archives deleted before it stay deleted. Both lists are
    // refreshed before the error is shown.
    for (const QString& name : names) DeleteInstalledArchive(fFolder, name);
  } catch (const EGatelogError& e) {
    error = e.Message();
  }
  fInstalled->clearSelection();
  RefreshInstalled();
  ShowAvailable();
  if (!error.isEmpty()) Fail(error);
}

void TFTPUssaFrame::CancelTransfer() {
  // Does nothing when idle, so the window's Close and Hide filter can call it unconditionally.
  if (!fTransfer->Busy()) return;
  fTransfer->Cancel();
  // Cancel from inside a step (a status or progress handler) ends the work when the step returns.
  if (!fTransfer->Busy()) EndTransfer();
}

void TFTPUssaFrame::StartTransfer() {
  // The busy cursor covers the frame, and the buttons lock until EndTransfer. A 0 ms start runs
  // the first step on the next pass of the event loop.
  setCursor(Qt::BusyCursor);
  UpdateButtons();
  fStepTimer.start(0);
}

void TFTPUssaFrame::StepTransfer() {
  bool more = false;
  try {
    // A raise here means the transfer has already dropped its work. The UI is restored before the
    // message box appears.
    more = fTransfer->Step();
  } catch (const EGatelogError& e) {
    EndTransfer();
    Fail(e.Message());
    return;
  }
  if (more) {
    // When more work is ready, the next step runs at once. When it waits on the network, a short
    // pause keeps the loop from spinning.
    fStepTimer.start(fTransfer->WaitingOnNetwork() ? kNetworkPollMs : 0);
    return;
  }
  EndTransfer();
  // After a search that leaves nothing to offer, the user is told everything is already installed.
  if (fSearching && fAvailable->topLevelItemCount() == 0)
    MessageDlg(this, TMsgType::Information, MsgText(TMsg::PtsAllInstalled));
  // The warnings collected during the run appear in one dialog, one per line.
  if (!fWarnings.isEmpty()) MessageDlg(this, TMsgType::Warning, fWarnings.join(u'\n'));
}

// After the work, also when it failed or was cancelled: the lists refreshed, the buttons back.
void TFTPUssaFrame::EndTransfer() {
  fStepTimer.stop();
  unsetCursor();
  // The bar goes back to its idle empty state.
  fProgress->setRange(0, 1);
  fProgress->setValue(0);
  // Only a search replaces the available list. After a download or copy, ShowAvailable drops the
  // archives that were just installed.
  if (fSearching) fAvailableZipFiles = fTransfer->Available();
  RefreshInstalled();
  ShowAvailable();
}

void TFTPUssaFrame::TransferStatus(const QString& text) { SetStatus(text); }

void TFTPUssaFrame::TransferProgress(int64_t done, int64_t total) {
  // A total of -1 (still connecting or listing) makes the bar a busy indicator.
  if (total <= 0) {
    fProgress->setRange(0, 0);  // busy
    return;
  }
  // The bar counts in units that fit its int range (archives are capped well below it).
  int64_t unit = 1;
  while (total / unit > std::numeric_limits<int>::max()) unit *= 1024;
  // For example, a total of 5,000,000,000 bytes exceeds the int range, so unit becomes 1024 and
  // the range is 0..4,882,812. The done value is clamped to the total before scaling.
  fProgress->setRange(0, static_cast<int>(total / unit));
  fProgress->setValue(static_cast<int>(std::min(done, total) / unit));
}

void TFTPUssaFrame::TransferInstalled(const TInstallReport& report) {
  // Each skipped entry becomes one warning line naming the entry, its archive and the reason.
  for (const auto& [entry, reason] : report.skipped)
    fWarnings << FormatMsg(TMsg::PtsSkippedEntry, {entry, report.archive, reason});
  if (!report.combined.warning.isEmpty()) fWarnings << report.combined.warning;
  // Refreshing here makes the installed side grow while the transfer is still running.
  RefreshInstalled();
}

void TFTPUssaFrame::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // This is checked on every show, because the frame may now sit in a different window. The old
  // filter is removed first, and QPointer is null if that window was destroyed.
  if (QWidget* w = window(); w != fWatchedWindow) {
    if (fWatchedWindow) fWatchedWindow->removeEventFilter(this);
    fWatchedWindow = w;
    // No filter is installed when the frame is its own window.
    if (w != this) w->installEventFilter(this);
  }
}

bool TFTPUssaFrame::eventFilter(QObject* watched, QEvent* event) {
  // The window closing or hidden (a dialog's OK or Cancel only hides it) ends the transfer.
  if (watched == fWatchedWindow && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
    CancelTransfer();
  // The event is never consumed; the window still closes or hides normally.
  return QFrame::eventFilter(watched, event);
}
