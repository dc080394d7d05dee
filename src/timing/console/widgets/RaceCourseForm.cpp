/*
 * Builds the console window for one run: a Run menu toggling the two timer links, three framed
 * areas (start, on course, finish) holding racer panels, and a grid of posted racers below them.
 * The form registers itself with a TRaceCourse built on the form's clock and redraws from it:
 * QueuesChanged rebuilds panels and grid from the queues, ClockTicked refreshes on-course times,
 * StatusChanged refreshes caption, status panels and menu checks. User commands run through
 * Command under the course's guard, and any EGatelogError they throw ends as an error prompt
 * rather than leaving the handler.
 */
#include "timing/console/widgets/RaceCourseForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

#include "common/Messages.h"
#include "common/Prompt.h"
#include "ui/SkiRacer.h"
#include "ui/StringRowGrid.h"

namespace {

// Design sizes (pixels at the design text size).
constexpr int kStartWidth = 190;
constexpr int kCourseWidth = 360;
constexpr int kAreaHeight = 330;
constexpr int kColWidths[] = {30, 30, 155, 50, 50};
constexpr int kStatusWidths[] = {200, 60, 110, 130, 120};

// The header of the finished grid from its comma text ("\"St #\", Bib, ...").
QStringList CommaText(const QString& text) {
  QStringList out;
  for (QString part : text.split(QLatin1Char(','))) {
    part = part.trimmed();
    if (part.size() >= 2 && part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"')))
      part = part.mid(1, part.size() - 2);
    out << part;
  }
  return out;
}

QFrame* NewArea(QWidget* parent, const char* name) {
  auto* area = new QFrame(parent);
  area->setObjectName(QString::fromLatin1(name));
  area->setFrameShape(QFrame::StyledPanel);
  return area;
}

}  // namespace

TRaceCourseForm::TRaceCourseForm(QWidget* parent)
    : QMainWindow(parent), TBaseForm(this), fCourse(std::make_unique<TRaceCourse>(fClock)) {
  setObjectName(QStringLiteral("RaceCourseForm"));
  SetDesignFH(kDesignTextHeight);
  CreateMenus();
  CreateAreas();
  for (int i = 0; i < 5; ++i) {
    fStatus[i] = new QLabel(this);
    fStatus[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    fStatus[i]->setMinimumWidth(kStatusWidths[i]);
    fStatus[i]->setAutoFillBackground(true);
    statusBar()->addWidget(fStatus[i]);
  }
  fCourse->AddObserver(*this);
  fCourse->SetClockRunning(true);
  FormCreate();
  // The status panel widths are set again, now scaled, once FormCreate has run.
  for (int i = 0; i < 5; ++i) fStatus[i]->setMinimumWidth(ScaleH(kStatusWidths[i]));
  StatusChanged();
}

TRaceCourseForm::~TRaceCourseForm() {
  // Unregisters before the course is destroyed with the form, so no change notice reaches a
  // half-destroyed window.
  fCourse->RemoveObserver(*this);
  fCourse->SetClockRunning(false);
}

void TRaceCourseForm::CreateMenus() {
  QMenu* run = menuBar()->addMenu(MsgText(TMsg::ConsoleMenuRun));
  fOnLine = run->addAction(MsgText(TMsg::ConsoleMenuOnLine));
  fOnLine->setCheckable(true);
  connect(fOnLine, &QAction::triggered, this, [this] { RunOnLineExecute(); });
  fTimerB = run->addAction(MsgText(TMsg::ConsoleMenuTimerB));
  fTimerB->setCheckable(true);
  connect(fTimerB, &QAction::triggered, this, [this] { RunOnLineBExecute(); });
  run->addSeparator();
  fClose = run->addAction(MsgText(TMsg::ConsoleMenuClose));
  connect(fClose, &QAction::triggered, this, [this] { close(); });
}

void TRaceCourseForm::CreateAreas() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  auto* areas = new QHBoxLayout();
  fStartArea = NewArea(central, "StartArea");
  fCourseArea = NewArea(central, "CourseArea");
  fFinishArea = NewArea(central, "FinishArea");
  fStartArea->setMinimumSize(ScaleH(kStartWidth), ScaleV(kAreaHeight));
  fCourseArea->setMinimumSize(ScaleH(kCourseWidth), ScaleV(kAreaHeight));
  fFinishArea->setMinimumHeight(ScaleV(kAreaHeight));
  areas->addWidget(fStartArea);
  areas->addWidget(fCourseArea);
  // Stretch 1 gives the finish area all spare width; start and course keep their minimum widths.
  areas->addWidget(fFinishArea, 1);
  column->addLayout(areas);

  fGate = TSkiRacer::CreatePos(fStartArea, ScaleH(10), ScaleV(10));
  fGate->setObjectName(QStringLiteral("GatePanel"));
  fNext = TSkiRacer::CreatePos(fStartArea, ScaleH(10), ScaleV(90));
  fNext->setObjectName(QStringLiteral("NextPanel"));
  // Gate and next panels stay hidden until QueuesChanged finds racers waiting at the start.
  for (TSkiRacer* p : {fGate, fNext}) {
    p->resize(p->sizeHint());
    p->hide();
  }

  fGrid = new TStringRowGrid(central);
  fGrid->setObjectName(QStringLiteral("FinishedGrid"));
  fGrid->SetHeader(CommaText(MsgText(TMsg::ConsoleFinishedHeader)));
  std::vector<int> widths;
  for (int w : kColWidths) widths.push_back(ScaleH(w));
  fGrid->SetColWidths(widths);
  // The grid always holds at least one row; SyncGrid fills that row first and keeps it blank when
  // nothing is posted.
  fGrid->SetRowCount(1);
  column->addWidget(fGrid, 1);
  setCentralWidget(central);
}

bool TRaceCourseForm::ShowForRun(const QString& fileName) {
  fCourse->SetFileName(fileName);
  // The window is shown before loading, so an error prompt appears over it.
  show();
  raise();
  activateWindow();
  try {
    return fCourse->LoadRun();
  } catch (const EGatelogError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
    // A failed load closes the run again, so the course does not stay half loaded.
    fCourse->CloseRun();
    return false;
  }
}

void TRaceCourseForm::Command(const std::function<void()>& command) {
  // Exceptions are caught inside the guarded call, so the caller never sees them; callers learn
  // the outcome only from the course's state or their own captured flags.
  fCourse->Guard().Run([command] {
    try {
      command();
    } catch (const EGatelogError& e) {
      Prompt().Show(TMsgType::Error, e.Message());
    }
  });
}

void TRaceCourseForm::RunOnLineExecute() {
  ToggleLink(false);
}

void TRaceCourseForm::RunOnLineBExecute() {
  ToggleLink(true);
}

void TRaceCourseForm::ToggleLink(bool timerB) {
  Command([this, timerB] {
    TRaceCourse& c = *fCourse;
    if (timerB) {
      c.OnLineB() ? c.GoOffLineB() : c.GoOnLineB();
    } else {
      c.OnLine() ? c.GoOffLine() : c.GoOnLine();
    }
  });
  // Called whether or not the command succeeded: a checkable action flips its own check when
  // triggered, and StatusChanged resets it from the actual link state.
  StatusChanged();
}

bool TRaceCourseForm::CloseRun() {
  if (!fCourse->FormLoaded()) {
    hide();
    return true;
  }
  bool closed = false;
  // closed stays false both when the course refuses to close and when closing throws.
  Command([&] {
    if (!fCourse->CanClose()) return;
    fCourse->CloseRun();
    closed = true;
  });
  if (closed) {
    // While fClosingRun is set, closeEvent accepts without asking the course again.
    fClosingRun = true;
    hide();
    fClosingRun = false;
  }
  return closed;
}

void TRaceCourseForm::CloseRunNow() {
  fCourse->CloseRun();
  fClosingRun = true;
  hide();
  fClosingRun = false;
}

void TRaceCourseForm::closeEvent(QCloseEvent* event) {
  if (fClosingRun || CloseRun()) {
    event->accept();
  } else {
    // Ignoring the event keeps the window open with the run still loaded.
    event->ignore();
  }
}

TSkiRacer* TRaceCourseForm::PanelOf(const QString& bib) const {
  // Searches the on-course panels, then the finish panels, comparing bibs exactly; gate and next
  // panels are not searched.
  for (const auto* panels : {&fCoursePanels, &fFinishPanels}) {
    for (const auto& [key, panel] : *panels) {
      if (panel->Bib() == bib) return panel;
    }
  }
  return nullptr;
}

void TRaceCourseForm::ShowRacer(TSkiRacer& panel, const TRacer& racer, const QString& time) {
  panel.SetBib(racer.Bib);
  panel.SetRacerName(racer.Name);
  panel.SetRacerTime(time);
  panel.show();
}

void TRaceCourseForm::SyncPanels(TQueueIndex queue, QFrame* area, std::map<uint64_t, TSkiRacer*>& panels) {
  // Without a loaded run the list is empty, so every existing panel is deleted below.
  const std::vector<TRacer>& racers = fCourse->FormLoaded() ? fCourse->GetQueue(queue).Items() : std::vector<TRacer>();
  std::map<uint64_t, TSkiRacer*> kept;
  for (size_t i = 0; i < racers.size(); ++i) {
    const TRacer& r = racers[i];
    TSkiRacer* panel = nullptr;
    const int n = static_cast<int>(i);
    // On course: the one who started last (0) on top, in a zigzag; in the finish area from
    // the left, the one who finished last first.
    const QPoint at = queue == qiOnCourse ? QPoint(n % 2 ? 70 : 170, 10 + 50 * n) : QPoint(30 + 90 * n, n % 2 ? 70 : 20);
    const auto it = panels.find(r.Key);
    if (it != panels.end()) {
      panel = it->second;
      // Matched panels are taken out of the old map, so whatever is left afterwards belongs to
      // entries that have left this queue.
      panels.erase(it);
      panel->move(ScaleH(at.x()), ScaleV(at.y()));
    } else {
      panel = TSkiRacer::CreatePos(area, ScaleH(at.x()), ScaleV(at.y()));
      panel->setObjectName(QStringLiteral("RacerPanel"));
      panel->resize(panel->sizeHint());
    }
    ShowRacer(*panel, r,
              queue == qiOnCourse ? TRaceCourse::OnCourseText(r.OnCourseTime) : r.NetTime[fCourse->Run()]);
    kept[r.Key] = panel;
  }
  // deleteLater defers deletion until control returns to the event loop.
  for (const auto& [key, panel] : panels) panel->deleteLater();
  panels = std::move(kept);
}

void TRaceCourseForm::SyncGrid() {
  const std::vector<TRacer> none;
  const std::vector<TRacer>& posted = fCourse->FormLoaded() ? fCourse->GetQueue(qiFinished).Items() : none;
  // Rows of racers no longer posted go; new ones are added at the end; the rest are rewritten.
  for (int row = static_cast<int>(fRowKeys.size()) - 1; row >= 0; --row) {
    const uint64_t key = fRowKeys[static_cast<size_t>(row)];
    const bool still = std::any_of(posted.begin(), posted.end(), [key](const TRacer& r) { return r.Key == key; });
    if (still) continue;
    fGrid->DeleteRow(row);
    fRowKeys.erase(fRowKeys.begin() + row);
  }
  const int run = fCourse->Run();
  bool added = false;
  for (const TRacer& r : posted) {
    const QStringList cells{QString::number(r.StartNum), r.Bib, r.Name, r.NetTime[run], r.Combined};
    const auto it = std::find(fRowKeys.begin(), fRowKeys.end(), r.Key);
    if (it != fRowKeys.end()) {
      // Existing rows are rewritten where they stand, in their original order, even if the posted
      // order has changed.
      fGrid->SetRow(static_cast<int>(it - fRowKeys.begin()), cells);
      continue;
    }
    // With no tracked rows the grid holds just its blank row, which is reused for the first racer
    // instead of adding a second row.
    if (fRowKeys.empty()) {
      fGrid->SetRowCount(1);
      fGrid->SetRow(0, cells);
    } else {
      fGrid->AddRow(cells);
    }
    fRowKeys.push_back(r.Key);
    added = true;
  }
  if (fRowKeys.empty()) {
    // Only the header and one blank row.
    fGrid->SetRowCount(1);
    fGrid->SetRow(0, {});
  }
  // Scrolls only when a racer was newly posted, not on rewrites or deletions.
  if (added) fGrid->scrollToBottom();
}

void TRaceCourseForm::QueuesChanged() {
  const TSortList* start = fCourse->FormLoaded() ? &fCourse->GetQueue(qiStart) : nullptr;
  const int waiting = start ? start->Count() : 0;
  if (waiting > 0) {
    // The gate shows the first entry waiting at the start and the next panel the second, both
    // without a time.
    ShowRacer(*fGate, (*start)[0], QString());
  } else {
    fGate->hide();
  }
  if (waiting > 1) {
    ShowRacer(*fNext, (*start)[1], QString());
  } else {
    fNext->hide();
  }
  SyncPanels(qiOnCourse, fCourseArea, fCoursePanels);
  SyncPanels(qiFinish, fFinishArea, fFinishPanels);
  SyncGrid();
}

void TRaceCourseForm::ClockTicked() {
  if (!fCourse->FormLoaded()) return;
  for (const TRacer& r : fCourse->GetQueue(qiOnCourse).Items()) {
    const auto it = fCoursePanels.find(r.Key);
    // Only panels already created by SyncPanels are updated; entries without a panel are skipped
    // until the next queue change.
    if (it != fCoursePanels.end()) it->second->SetRacerTime(TRaceCourse::OnCourseText(r.OnCourseTime));
  }
}

void TRaceCourseForm::StatusChanged() {
  setWindowTitle(fCourse->Caption());
  for (int i = 0; i < 5; ++i) fStatus[i]->setText(fCourse->StatusText(i));
  QPalette p = fStatus[2]->palette();
  // Status panel 2 turns red while the course reports a warning; otherwise it takes the window's
  // own background.
  p.setColor(QPalette::Window, fCourse->WarningRed() ? QColor(Qt::red) : palette().color(QPalette::Window));
  fStatus[2]->setPalette(p);
  // Timing forerunners or snow seeds stands out in yellow.
  QPalette timed = fStatus[3]->palette();
  const bool special = fCourse->TimingForerunners() || fCourse->TimingSnowSeeds();
  // Yellow only while online as well; offline the panel keeps the window background.
  timed.setColor(QPalette::Window, special && fCourse->OnLine() ? QColor(Qt::yellow) : palette().color(QPalette::Window));
  fStatus[3]->setPalette(timed);
  fOnLine->setChecked(fCourse->OnLine());
  fTimerB->setChecked(fCourse->OnLineB());
  // Timer B can be toggled only when the course offers it and a run is loaded.
  fTimerB->setEnabled(fCourse->TimerBAvailable() && fCourse->FormLoaded());
  fOnLine->setEnabled(fCourse->FormLoaded());
}

void TRaceCourseForm::TimingChanged(bool timing) {
  // The callback is optional; unset, the notice is dropped.
  if (OnTiming) OnTiming(timing);
}
