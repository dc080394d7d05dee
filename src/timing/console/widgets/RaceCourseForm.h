#pragma once
// The timing window ("Time Run"): a thin window over the timing console's logic (RaceCourse.h).
// The course picture holds a panel (TSkiRacer) for the racer in the start gate and the next
// one, for each racer on course and for each racer in the finish area; the finished grid lists
// the posted racers; the status bar tells what is timed and whether the timer is on line.
// The window follows the console after each event; its menu takes timer A and timer B on and
// off line and closes the run (refused while anybody is on course or in the finish area).
//
// Created hidden at start-up; the main window's "Time Run" shows it for the current event.

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "timing/console/RaceCourse.h"
#include "ui/BaseForm.h"

class QAction;
class QFrame;
class QLabel;
class TSkiRacer;
class TStringRowGrid;

class TRaceCourseForm : public QMainWindow, public TBaseForm, public IRaceCourseObserver {
  Q_OBJECT

 public:
  explicit TRaceCourseForm(QWidget* parent = nullptr);
  ~TRaceCourseForm() override;

  TRaceCourse& Course() { return *fCourse; }

  // Shows the window for the event file and loads the run; returns whether a run is loaded.
  bool ShowForRun(const QString& fileName);
  // The close query and, when it allows, the close of the run (the window hides).
  bool CloseRun();
  // Closes the run without questions (the program ends).
  void CloseRunNow();

  // Told when timing starts and stops (the main window's Timing).
  std::function<void(bool timing)> OnTiming;

  // Commands.
  void RunOnLineExecute();
  void RunOnLineBExecute();

  // For tests and the main window: the panels and the grid as shown.
  TSkiRacer* GatePanel() const { return fGate; }
  TSkiRacer* NextPanel() const { return fNext; }
  // The panel of a racer on course or in the finish area (nullptr when he has none).
  TSkiRacer* PanelOf(const QString& bib) const;
  QFrame* CourseArea() const { return fCourseArea; }
  QFrame* FinishArea() const { return fFinishArea; }
  TStringRowGrid* FinishedGrid() const { return fGrid; }
  QLabel* StatusPanel(int i) const { return fStatus[i]; }
  QAction* OnLineAction() const { return fOnLine; }
  QAction* TimerBAction() const { return fTimerB; }

  // IRaceCourseObserver.
  void QueuesChanged() override;
  void StatusChanged() override;
  void ClockTicked() override;
  void TimingChanged(bool timing) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void CreateAreas();
  // Panels for the entries of a queue, placed by the layout rules; the others go.
  void SyncPanels(TQueueIndex queue, QFrame* area, std::map<uint64_t, TSkiRacer*>& panels);
  void SyncGrid();
  void ShowRacer(TSkiRacer& panel, const TRacer& racer, const QString& time);
  // Timer A or timer B on line when off, off when on.
  void ToggleLink(bool timerB);
  // Runs a command through the console's guard; what it raises is shown.
  void Command(const std::function<void()>& command);

  TSystemConsoleClock fClock;
  std::unique_ptr<TRaceCourse> fCourse;
  bool fClosingRun = false;

  QAction* fOnLine = nullptr;
  QAction* fTimerB = nullptr;
  QAction* fClose = nullptr;
  QFrame* fStartArea = nullptr;
  QFrame* fCourseArea = nullptr;
  QFrame* fFinishArea = nullptr;
  TSkiRacer* fGate = nullptr;
  TSkiRacer* fNext = nullptr;
  std::map<uint64_t, TSkiRacer*> fCoursePanels;
  std::map<uint64_t, TSkiRacer*> fFinishPanels;
  TStringRowGrid* fGrid = nullptr;
  std::vector<uint64_t> fRowKeys;  // the racer of each grid row
  QLabel* fStatus[5] = {};
};
