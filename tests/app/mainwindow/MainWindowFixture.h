#pragma once
// The main window on the offscreen platform over events in memory: a settings file and a
// data folder of its own, a scripted operator and a scripted file dialog.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "FakeEvent.h"
#include "UiTestApp.h"
#include "app/SkiRacerForm.h"
#include "app/logic/AppConfig.h"
#include "app/settings/IniPersistenceServer.h"
#include "common/Prompt.h"
#include "ui/StringRowGrid.h"

class MainWindowTest : public TUiTest {
 protected:
  MainWindowTest() {
    // Times show with the digits of the race read last: a test starts with the default.
    ClearRunTimeDigitsHook();
    fStore = std::make_unique<TIniPersistenceServer>(fDir.filePath("Gatelog.ini"));
    fInstalledStore.emplace(*fStore);
    TAppConfig config;
    config.folders = ComputeAppFolders(fDir.filePath("program"), fDir.path());
    CreateAppFolders(config.folders);
    SetAppConfig(config);
    fData = config.folders.dataFolder;
    fCup = fData + "Cup.db3";
    MakeCup();
  }

  ~MainWindowTest() override {
    fForm.reset();
    ClearRunTimeDigitsHook();
  }

  // Race 1: two-run GS in run 2, F 1010; race 2: one-run SL in run 1, F 730.
  void MakeCup() {
    auto e = fFiles.Add(fCup);
    TFakeRace& gs = e->races.emplace_back();
    gs.raceID = 1;
    gs.description = "F GS U101 01/09/2027";
    gs.info = FakeRaceInfo(TwoRunGS, rsRun2, 1010);
    gs.info.friRaceInfo.riScored = true;
    TFakeRace& sl = e->races.emplace_back();
    sl.raceID = 2;
    sl.description = "F SL U102 01/10/2027";
    sl.info = FakeRaceInfo(OneRunSL, rsRun1, 730);
    e->AddRacer(1, "11", 1, "Timed 1:00.00", "Timed 1:01.00");  // 2:01.00, the best
    e->AddRacer(1, "12", 2, "Timed 1:00.50", "Timed 1:01.50");  // 2:02.00
    e->AddRacer(1, "13", 3, "Timed 59.00", "DNF");
    e->AddRacer(1, "14", 0, "", "").rec.srIsDeleted = true;
    e->AddRacer(1, "15", 4, "Timed 1:02.00", "Timed 1:00.00");  // 2:02.00
    e->AddRacer(2, "21", 1, "Timed 45.00");
    e->AddRacer(2, "22", 2, "Timed 46.00");
    e->AddRacer(2, "23", 3, "");
    e->currentRaceID = 1;
  }

  TSkiRacerForm& MakeForm(TSkiRacerFormOptions options = {}) {
    options.splash = false;
    fForm = std::make_unique<TSkiRacerForm>(fFiles, options);
    fForm->SetFileChooser([this](QWidget*, TFileDialogKind kind, const QString& proposal) {
      fChooserRequests.push_back({kind, proposal});
      return fChooserAnswers.isEmpty() ? QString() : fChooserAnswers.takeFirst();
    });
    return *fForm;
  }

  // Shows the window and lets its first showing run (which opens the start-up file).
  TSkiRacerForm& ShowForm(TSkiRacerFormOptions options = {}) {
    TSkiRacerForm& f = MakeForm(options);
    f.show();
    QTest::qWait(20);
    return f;
  }

  TSkiRacerForm& OpenCup() {
    TSkiRacerForm& f = MakeForm();
    f.OpenEventFile(fCup, true);
    return f;
  }

  TStringRowGrid& Grid() { return *fForm->Grid(); }
  QString Cell(int col, int row) { return Grid().Cell(col, row); }
  int RowOfBib(const QString& bib) {
    for (int r = 0; r < Grid().RowCount(); ++r) {
      if (Grid().Cell(1, r) == bib) return r;
    }
    return -1;
  }
  TFakeEvent& Cup() { return *fFiles.Event(fCup); }
  // The racer as the event database would announce it after a change.
  TSkiRacerRecord Announced(TFakeRacer& r) {
    TSkiRacerRecord rec = r.rec;
    rec.srRunTime = &r.times;
    return rec;
  }
  bool Enabled(TMainAction a) { return fForm->Action(a)->isEnabled(); }
  std::vector<QString> ErrorsShown() {
    std::vector<QString> out;
    for (const auto& e : fPrompt.Log()) {
      if (e.type == TMsgType::Error) out.push_back(e.text);
    }
    return out;
  }

  // Runs script when a modal dialog of type T has come up.
  template <class T>
  std::shared_ptr<bool> WhenDialog(std::function<void(T&)> script) {
    return WhenModalOf<T>(std::move(script));
  }

  struct TChooserRequest {
    TFileDialogKind kind;
    QString proposal;
  };

  QTemporaryDir fDir;
  std::unique_ptr<TIniPersistenceServer> fStore;
  std::optional<TScopedPersistenceServer> fInstalledStore;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScopedPrompt{fPrompt};
  TFakeEventFiles fFiles;
  QString fData;
  QString fCup;
  QStringList fChooserAnswers;
  std::vector<TChooserRequest> fChooserRequests;
  std::unique_ptr<TSkiRacerForm> fForm;
};
