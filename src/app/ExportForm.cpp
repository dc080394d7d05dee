/*
 * The dialog that exports one race's racers to a spreadsheet. TExportForm owns a TExportDM with
 * the rows and a TExportColumnEditor with the chosen column lists; TExportTableModel shows every
 * column, and ArrangeExportColumns reorders and hides header sections to match the editor. Columns
 * move by drag and drop: the list box and the grid encode each drag as MIME data, and DropOnGrid
 * or DropOnList change the editor and rearrange. The caller sets races, digits, database file and
 * race index in that order before exec; while shown, the time format uses kExportMicroDigits and
 * the previous value returns when the dialog ends.
 */
#include "app/ExportForm.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "app/HelpViewer.h"
#include "app/logic/AppConfig.h"
#include "app/logic/ExportDM.h"
#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "app/settings/SettingsLinks.h"
#include "common/Format.h"
#include "eventdata/TimeClass.h"
#include "ui/MessageBoxPrompt.h"

namespace {

// A drag carries "G:" for a grid column or "L:" for a list box name, followed by the column name,
// in UTF-8.
const QString kColumnMime = QStringLiteral("application/x-gatelog-export-column");

// What a column drag carries: where it comes from and the column's name.
struct TColumnDrag {
  bool fromGrid = false;
  QString column;
};

// "G:Bib" gives fromGrid true and column "Bib"; any first character other than G counts as the
// list box, and "L:" alone gives an empty name. A payload under two characters or without the
// colon is not a column drag.
std::optional<TColumnDrag> ReadColumnDrag(const QMimeData* data) {
  if (!data || !data->hasFormat(kColumnMime)) return std::nullopt;
  const QString payload = QString::fromUtf8(data->data(kColumnMime));
  if (payload.size() < 2 || payload.at(1) != u':') return std::nullopt;
  return TColumnDrag{payload.at(0) == u'G', payload.mid(2)};
}

// A drop position from an x coordinate of the header or the grid: the listed column there, or
// the end of the list past them.
int DropPosition(const QHeaderView* header, int x, int listed) {
  // visualIndexAt gives -1 past the last section; hidden sections lie beyond the listed ones. With
  // listed = 3, a drop over visual 5 or past the end gives 3, the end of the list.
  const int visual = header->visualIndexAt(x);
  return visual < 0 || visual > listed ? listed : visual;
}

}  // namespace

// The racers of the chosen race, one column per view column in natural order; the cells as the
// sheet gets them.
class TExportTableModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // A full model reset is needed because rows and their count change with the data module.
  void SetData(const TExportDM* data) {
    beginResetModel();
    fData = data;
    endResetModel();
  }
  // Resets without new data, after the module has been sorted or switched to another race in
  // place.
  void Refresh() {
    beginResetModel();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    // A flat table: child indexes have no rows, and without data there are none at all.
    return parent.isValid() || !fData ? 0 : fData->RowCount();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kExportColumnCount;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!fData || !index.isValid()) return {};
    // The model itself has every export column; which ones are shown is decided by the header
    // only.
    const TExportCell cell = ExportCell(fData->Row(index.row()), index.column());
    if (role == Qt::DisplayRole) return ExportCellText(cell);
    if (role == Qt::TextAlignmentRole && cell.kind == TExportCell::Number)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Vertical headers and other roles fall back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return ExportColumnName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  const TExportDM* fData = nullptr;
};

namespace {

// The grid's header: a click sorts, a drag takes a listed column elsewhere (another position or
// the list box), and columns from the list box are dropped on it.
class TExportHeader : public QHeaderView {
 public:
  // The sort indicator starts off with -1, so no column appears sorted until a click. Drops must
  // be allowed on the viewport as well as on the widget itself.
  TExportHeader(TExportForm* form, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), fForm(form) {
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setSortIndicator(-1, Qt::AscendingOrder);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The press is reset each time and recorded only for a left press away from a section edge, so
    // resizing a section never starts a column drag.
    fPressSection = -1;
    if (event->button() == Qt::LeftButton && !OnSectionEdge(event->position().toPoint().x())) {
      fPressSection = logicalIndexAt(event->position().toPoint());
      fPressPos = event->position().toPoint();
    }
    QHeaderView::mousePressEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    // A drag starts only after the mouse has moved the platform's drag distance; fPressSection is
    // cleared first, so one press gives at most one drag, and the base handler is skipped so the
    // header does not move the section itself.
    if (fPressSection >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - fPressPos).manhattanLength() >= QApplication::startDragDistance()) {
      const QString column = ExportColumnName(fPressSection);
      fPressSection = -1;
      auto* drag = new QDrag(this);
      // QDrag takes ownership of the MIME data, hence the release; exec blocks until the drop
      // ends.
      drag->setMimeData(TExportForm::ColumnDragData(column, true).release());
      drag->exec(Qt::MoveAction);
      return;
    }
    QHeaderView::mouseMoveEvent(event);
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    if (TExportForm::IsColumnDrag(event->mimeData())) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (TExportForm::IsColumnDrag(event->mimeData())) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    // The count of listed columns bounds the drop position, as the hidden sections after them are
    // not places to drop.
    const int position = DropPosition(this, event->position().toPoint().x(),
                                      static_cast<int>(fForm->Columns().Columns().size()));
    if (fForm->DropOnGrid(event->mimeData(), position)) event->acceptProposedAction();
  }

 private:
  // Near a section's edge a press resizes the section instead.
  bool OnSectionEdge(int x) const {
    const int logical = logicalIndexAt(x);
    if (logical < 0) return false;
    // A press within 3 pixels of either edge of its section counts as a resize.
    const int left = sectionViewportPosition(logical), right = left + sectionSize(logical);
    return x - left <= 3 || right - x <= 3;
  }

  TExportForm* fForm;
  int fPressSection = -1;
  QPoint fPressPos;
};

// The grid: columns from the list box are dropped on its cells as on its header.
class TExportGrid : public QTableView {
 public:
  TExportGrid(TExportForm* form, QWidget* parent) : QTableView(parent), fForm(form) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (TExportForm::IsColumnDrag(event->mimeData())) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (TExportForm::IsColumnDrag(event->mimeData())) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    // The grid uses its header's sections to turn the drop's x coordinate into a position, so a
    // drop on a cell acts as on the header above it.
    const int position = DropPosition(horizontalHeader(), event->position().toPoint().x(),
                                      static_cast<int>(fForm->Columns().Columns().size()));
    if (fForm->DropOnGrid(event->mimeData(), position)) event->acceptProposedAction();
  }

 private:
  TExportForm* fForm;
};

// "Available Columns:": its names are dragged onto the grid; grid columns dropped on it leave the
// list of columns.
class TColumnListBox : public QListWidget {
 public:
  TColumnListBox(TExportForm* form, QWidget* parent) : QListWidget(parent), fForm(form) {
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
  }

 protected:
  // The requested actions are ignored: the drag carries the current item's name and always asks
  // for a move.
  void startDrag(Qt::DropActions) override {
    const QListWidgetItem* item = currentItem();
    if (!item) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(TExportForm::ColumnDragData(item->text(), false).release());
    drag->exec(Qt::MoveAction);
  }
  void dragEnterEvent(QDragEnterEvent* event) override { AcceptFromGrid(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { AcceptFromGrid(event); }
  void dropEvent(QDropEvent* event) override {
    if (fForm->DropOnList(event->mimeData())) event->acceptProposedAction();
  }

 private:
  // The list box's own names are not dropped back on it.
  static void AcceptFromGrid(QDropEvent* event) {
    // Drags from the list box itself and anything that is not a column drag are refused, so a name
    // can only be dropped here to remove a grid column.
    const auto drag = ReadColumnDrag(event->mimeData());
    if (drag && drag->fromGrid)
      event->acceptProposedAction();
    else
      event->ignore();
  }

  TExportForm* fForm;
};

// The filter text holds several filters joined by ";;"; xlsx is added when the typed name has no
// suffix. Cancel gives an empty string, as does value(0) on an empty selection.
QString ChooseSaveFile(QWidget* parent, const QString& folder, const QString& proposal) {
  QFileDialog dialog(parent, MsgText(TMsg::XlsSaveDialogTitle), folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(MsgText(TMsg::XlsSaveFilter).split(QStringLiteral(";;")));
  dialog.setDefaultSuffix(QStringLiteral("xlsx"));
  dialog.selectFile(proposal);
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

}  // namespace

// ---- TExportForm

TExportForm::TExportForm(QWidget* parent)
    : TCheckDialog(parent),
      fPreviousMicroDigits(TimeMicroDigits()),
      fSaveChooser(ChooseSaveFile),
      fOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
  setObjectName(QStringLiteral("ExportForm"));
  SetTitle(MsgText(TMsg::XlsCaption));
  Constraints().MinWidth = 700;
  Constraints().MinHeight = 500;
  BuildControls();

  // Until the races are given, the only race is the first.
  fRaceCombo->addItem(FormatMsg(TMsg::XlsRaceEntry, {1}));
  // The editor reads its column lists from the settings store, and the combo lists them in the
  // editor's order.
  fEditor = std::make_unique<TExportColumnEditor>(PersistenceServer());
  fColumnsCombo->addItems(fEditor->ListNames());
  fColumnsCombo->setCurrentIndex(fEditor->SelectedList());
  // The data folder is only the default; loading the links below can replace it with the last
  // export's folder.
  fExportDirectory = AppConfig().folders.dataFolder;

  fSettingsLinks = new TSettingsLinkList(this);
  IPersistenceServer& store = PersistenceServer();
  namespace keys = Settings::ExportDialog;
  fSettingsLinks->Add(
      new TIntegerLink(fColumnsCombo, "currentIndex", store, keys::Section, keys::ExportSelect.key));
  fSettingsLinks->Add(
      new TBoolLink(fLaunchCheck, "checked", store, keys::Section, keys::LaunchSpreadsheet.key));
  fSettingsLinks->Add(
      new TStringLink(this, "exportDirectory", store, keys::Section, keys::ExportDirectory.key));
  // The stored combo index is loaded first and then passed to the editor, so the editor loads the
  // list the user last chose.
  fSettingsLinks->Load();
  fEditor->SetSelectedList(fColumnsCombo->currentIndex());
  fEditor->Load();
  ArrangeExportColumns();
}

TExportForm::~TExportForm() {
  // The grid outlives the data module while the window goes: it shows no rows from here on.
  fModel->SetData(nullptr);
  // done has usually restored the digits already; restoring again is harmless, because it only
  // sets the value saved at construction.
  RestoreMicroDigits();
  // Saves the combo index, the launch check and the export folder for the next time the dialog
  // opens.
  fSettingsLinks->Save();
}

void TExportForm::BuildControls() {
  const auto label = [this](TMsg text, QWidget* buddy) {
    auto* l = new QLabel(MsgText(text), this);
    l->setBuddy(buddy);
    return l;
  };
  // With auto-default off, Enter triggers only the Export button, which is made the default below.
  const auto button = [this](TMsg text, const char* name) {
    auto* b = new QPushButton(MsgText(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };

  fRaceCombo = new QComboBox(this);
  fRaceCombo->setObjectName(QStringLiteral("RaceComboBox"));
  fRaceCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  fColumnsCombo = new QComboBox(this);
  fColumnsCombo->setObjectName(QStringLiteral("ColumnsComboBox"));
  fLoadBtn = button(TMsg::XlsLoadBtn, "LoadBtn");
  fSaveBtn = button(TMsg::XlsSaveBtn, "SaveBtn");
  fDefaultBtn = button(TMsg::XlsDefaultBtn, "DefaultBtn");
  fSheetNameEdit = new QLineEdit(MsgText(TMsg::XlsSheetDefault), this);
  fSheetNameEdit->setObjectName(QStringLiteral("SheetNameEdit"));
  fSheetNameEdit->setMaxLength(kSheetNameMaxLength);
  fLaunchCheck = new QCheckBox(this);
  fLaunchCheck->setObjectName(QStringLiteral("LaunchCheckBox"));
  fColumnList = new TColumnListBox(this, this);
  fColumnList->setObjectName(QStringLiteral("ColumnListBox"));
  fGrid = new TExportGrid(this, this);
  fGrid->setObjectName(QStringLiteral("ExportDBAdvGrid"));
  // The custom header replaces the default one, so clicks, drags and drops on it reach the form.
  fGrid->setHorizontalHeader(new TExportHeader(this, fGrid));
  fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fGrid->verticalHeader()->hide();
  fModel = new TExportTableModel(this);
  fGrid->setModel(fModel);
  fExportBtn = button(TMsg::XlsExportBtn, "ExportBtn");
  fExportBtn->setDefault(true);
  fCloseBtn = button(TMsg::XlsCloseBtn, "CloseBtn");
  fHelpBtn = button(TMsg::XlsHelpBtn, "HelpBtn");
  SetBtnIcons({fExportBtn, fCloseBtn, fHelpBtn},
              {QStringLiteral("HARD_DRIVE"), QStringLiteral("CROSS"), QStringLiteral("QUESTION")});

  auto* top = new QGridLayout;
  top->addWidget(label(TMsg::XlsRaceLabel, fRaceCombo), 0, 0);
  top->addWidget(fRaceCombo, 0, 1);
  top->addWidget(label(TMsg::XlsColumnsLabel, fColumnsCombo), 0, 2);
  top->addWidget(fColumnsCombo, 0, 3);
  top->addWidget(fLoadBtn, 0, 4);
  top->addWidget(fSaveBtn, 0, 5);
  top->addWidget(fDefaultBtn, 0, 6);
  top->addWidget(label(TMsg::XlsSheetNameLabel, fSheetNameEdit), 1, 0);
  top->addWidget(fSheetNameEdit, 1, 1);
  top->addWidget(label(TMsg::XlsLaunchLabel, fLaunchCheck), 1, 2);
  top->addWidget(fLaunchCheck, 1, 3);
  top->setColumnStretch(1, 1);

  auto* available = new QVBoxLayout;
  available->addWidget(label(TMsg::XlsAvailableLabel, fColumnList));
  available->addWidget(fColumnList, 1);
  fColumnList->setMaximumWidth(180);
  auto* middle = new QHBoxLayout;
  middle->addLayout(available);
  middle->addWidget(fGrid, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(fExportBtn);
  buttons->addWidget(fCloseBtn);
  buttons->addWidget(fHelpBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);

  // The Close button is also what Escape activates.
  SetCancelButton(fCloseBtn);
  AddFieldCheck(fSheetNameEdit, [this] { CheckSheetName(); });
  // Each command runs inside Run, so an EGatelogError thrown by it shows as a message box instead
  // of leaving the slot.
  connect(fRaceCombo, &QComboBox::activated, this,
          [this](int index) { Run([=, this] { RaceChosen(index); }); });
  connect(fColumnsCombo, &QComboBox::activated, this,
          [this](int index) { Run([=, this] { ColumnsChosen(index); }); });
  connect(fLoadBtn, &QPushButton::clicked, this, [this] { Run([this] { LoadColumns(); }); });
  connect(fSaveBtn, &QPushButton::clicked, this, [this] { Run([this] { SaveColumns(); }); });
  connect(fDefaultBtn, &QPushButton::clicked, this, [this] { Run([this] { RestoreDefaultColumns(); }); });
  connect(fExportBtn, &QPushButton::clicked, this, [this] { Run([this] { Export(); }); });
  connect(fCloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(fHelpBtn, &QPushButton::clicked, this, [this] { HelpClicked(); });
  connect(fGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { Run([=, this] { SortByColumn(column); }); });
}

// Only EGatelogError is caught; other exceptions pass on to the caller.
void TExportForm::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EGatelogError& e) {
    MessageDlg(this, TMsgType::Error, e.Message());
  }
}

// ---- what the main window sets

void TExportForm::SetRaces(const QStringList& entries) {
  // Replaces the placeholder entry that the constructor added.
  fRaceCombo->clear();
  fRaceCombo->addItems(entries);
}

void TExportForm::SetMicroDigits(int digits) {
  // The value is kept and also made the current time format.
  fMicroDigits = digits;
  SetTimeMicroDigits(digits);
}

void TExportForm::SetDBFile(const QString& file) {
  // The model lets go of the old module before it is freed, so it never holds a dangling pointer;
  // the new module is given only after the codes and IDs are read.
  fModel->SetData(nullptr);
  fData.reset();
  fDBFile = file;
  fData = std::make_unique<TExportDM>(file);
  fRaceCodex = fData->RaceCodex();
  fRaceIDs.clear();
  // fRaceIDs is in the module's race order, so it is indexed by the same positions as the combo
  // entries and fRaceCodex.
  for (const TExportRace& race : fData->Races()) fRaceIDs.push_back(race.raceID);
  fModel->SetData(fData.get());
}

void TExportForm::SetRaceIdx(int index) {
  // An out-of-range index clears the combo's selection; RaceChosen still runs and clears the race.
  fRaceCombo->setCurrentIndex(index >= 0 && index < fRaceCombo->count() ? index : -1);
  RaceChosen(index);
}

void TExportForm::RaceChosen(int index) {
  fRaceIdx = index;
  // Valid needs an entry in both the combo and the ID list: with three entries but two races,
  // index 2 is invalid, the race ID becomes 0 and the sheet name keeps its old text.
  const bool valid = index >= 0 && index < fRaceCombo->count() && index < static_cast<int>(fRaceIDs.size());
  if (valid) {
    fSheetNameEdit->setText(fRaceCodex.value(index));
    CheckSheetName();
  }
  // A new race drops the sort, because the data module delivers its rows unsorted again.
  fSortColumn = -1;
  fGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  if (fData) fData->SetRaceID(valid ? fRaceIDs[static_cast<size_t>(index)] : 0);
  fModel->Refresh();
  ArrangeExportColumns();
}

// ---- showing and ending

void TExportForm::showEvent(QShowEvent* event) {
  TCheckDialog::showEvent(event);
  // Show events from the window system, such as restoring from minimised, are ignored; the race,
  // digits and columns are set up only when the program shows the dialog.
  if (event->spontaneous()) return;
  Run([this] {
    SetRaceIdx(fRaceIdx);
    // The export's own digit count applies while the dialog is open; done and the destructor put
    // the previous one back.
    SetTimeMicroDigits(kExportMicroDigits);
    LoadColumns();
  });
}

void TExportForm::done(int result) {
  RestoreMicroDigits();
  TCheckDialog::done(result);
}

void TExportForm::RestoreMicroDigits() {
  // Restores only when a previous value was recorded at construction.
  if (fPreviousMicroDigits) SetTimeMicroDigits(*fPreviousMicroDigits);
}

void TExportForm::HelpClicked() {
  ShowHelpTopic(this, kHelpContext);
}

// ---- the columns

void TExportForm::ArrangeExportColumns() {
  // GridOrder gives the logical columns in the order the grid should show them; the first listed
  // ones are shown and the rest hidden. With order 4, 0, 7, … and listed = 2, columns 4 and 0 come
  // first and 7 onward disappear.
  QHeaderView* header = fGrid->horizontalHeader();
  // The scroll position is saved because resizing the columns moves it; it is put back at the end.
  const int left = fGrid->horizontalScrollBar()->value();
  const std::vector<int> order = fEditor->GridOrder();
  const int listed = static_cast<int>(fEditor->Columns().size());
  for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
    const int logical = order[static_cast<size_t>(visual)];
    // Sections are placed left to right, so each move leaves the already placed positions in front
    // of it unchanged.
    header->moveSection(header->visualIndex(logical), visual);
    header->setSectionHidden(logical, visual >= listed);
  }
  fColumnList->clear();
  fColumnList->addItems(fEditor->AvailableColumns());
  fGrid->resizeColumnsToContents();
  fGrid->resizeRowsToContents();
  fGrid->horizontalScrollBar()->setValue(left);
  // Load and Save are enabled only for a changed list that is a named one; Export needs at least
  // one listed column.
  const bool canStore = fEditor->Modified() && fEditor->SelectedList() >= 0;
  fLoadBtn->setEnabled(canStore);
  fSaveBtn->setEnabled(canStore);
  fExportBtn->setEnabled(listed > 0);
}

void TExportForm::ColumnsChosen(int index) {
  // The editor switches to the chosen stored list; the grid is then rebuilt from it.
  fEditor->ChooseList(index);
  ArrangeExportColumns();
}

void TExportForm::LoadColumns() {
  fEditor->Load();
  ArrangeExportColumns();
}

void TExportForm::SaveColumns() {
  // Saving changes no columns, so the grid is not rearranged.
  fEditor->Save();
}

void TExportForm::RestoreDefaultColumns() {
  fEditor->Default();
  ArrangeExportColumns();
}

std::unique_ptr<QMimeData> TExportForm::ColumnDragData(const QString& column, bool fromGrid) {
  auto data = std::make_unique<QMimeData>();
  data->setData(kColumnMime, ((fromGrid ? QStringLiteral("G:") : QStringLiteral("L:")) + column).toUtf8());
  return data;
}

bool TExportForm::IsColumnDrag(const QMimeData* data) {
  return ReadColumnDrag(data).has_value();
}

bool TExportForm::DropOnGrid(const QMimeData* data, int position) {
  const auto drag = ReadColumnDrag(data);
  if (!drag) return false;
  // A grid column moves from its current place in the list; a list box name is inserted as a new
  // column at the position.
  const bool changed =
      drag->fromGrid
          ? fEditor->MoveColumn(static_cast<int>(fEditor->Columns().indexOf(drag->column)), position)
          : fEditor->InsertColumn(drag->column, position);
  if (changed) ArrangeExportColumns();
  return changed;
}

bool TExportForm::DropOnList(const QMimeData* data) {
  const auto drag = ReadColumnDrag(data);
  // Only grid columns can be removed by dropping them on the list box.
  if (!drag || !drag->fromGrid) return false;
  const bool changed = fEditor->RemoveColumn(static_cast<int>(fEditor->Columns().indexOf(drag->column)));
  if (changed) ArrangeExportColumns();
  return changed;
}

void TExportForm::SortByColumn(int column) {
  if (!fData) return;
  // A second click on the same column turns ascending into descending, and a third turns it back;
  // a click on another column always starts ascending.
  const bool descending = column == fSortColumn && !fSortDescending;
  fData->Sort(column, descending);
  fSortColumn = column;
  fSortDescending = descending;
  fGrid->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  fModel->Refresh();
}

// Collects the logical columns that are visible, in the order shown on screen.
std::vector<int> TExportForm::ShownSections() const {
  std::vector<int> out;
  const QHeaderView* header = fGrid->horizontalHeader();
  for (int v = 0; v < header->count(); ++v)
    if (const int logical = header->logicalIndex(v); !header->isSectionHidden(logical))
      out.push_back(logical);
  return out;
}

QStringList TExportForm::ShownColumns() const {
  QStringList out;
  for (int column : ShownSections()) out << ExportColumnName(column);
  return out;
}

QStringList TExportForm::ShownRow(int row) const {
  QStringList out;
  // The cells are the model's display texts, in the same order as ShownColumns.
  for (int column : ShownSections()) out << fModel->index(row, column).data().toString();
  return out;
}

// ---- export

void TExportForm::CheckSheetName() {
  const QString name = fSheetNameEdit->text();
  // An empty status clears the error; a bad name marks the edit with a message that names the bad
  // text.
  SetErrorStatus(fSheetNameEdit,
                 IsValidSheetName(name) ? QString() : FormatMsg(TMsg::XlsBadSheetName, {name}));
}

QString TExportForm::ChooseFile(const QString& proposal) {
  // Without a chooser there is no file, and Export stops silently.
  return fSaveChooser ? fSaveChooser(this, fExportDirectory, proposal) : QString();
}

void TExportForm::Export() {
  // Nothing happens without data or columns, and the fields must pass CloseQuery before a file is
  // asked for; the file name is proposed from the sheet name.
  if (!fData || fEditor->Columns().isEmpty()) return;
  if (!CloseQuery()) return;
  const QString sheet = fSheetNameEdit->text();
  const QString chosen = ChooseFile(sheet + QStringLiteral(".xlsx"));
  if (chosen.isEmpty()) return;
  const QString path = ExcelFileName(chosen);
  const int left = fGrid->horizontalScrollBar()->value();
  WriteExportFile(path, sheet, *fData, fEditor->Columns());
  // The folder of the file written becomes the start folder of the next chooser and is stored when
  // the dialog is destroyed.
  fExportDirectory = QFileInfo(path).absolutePath();
  if (fLaunchCheck->isChecked()) LaunchExportFile(path, fOpener);
  fGrid->horizontalScrollBar()->setValue(left);
}

void ShowExportForm(QWidget* parent, const QStringList& races, int microDigits, const QString& dbFile,
                    int raceIdx) {
  // The races must be set before the file and the race index, because SetRaceIdx checks the
  // combo's count and the race IDs read from the file; exec is modal, and the form saves its
  // settings when it goes out of scope.
  TExportForm form(parent);
  form.SetRaces(races);
  form.SetMicroDigits(microDigits);
  form.SetDBFile(dbFile);
  form.SetRaceIdx(raceIdx);
  form.exec();
}
