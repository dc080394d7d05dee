/*
 * Tests the print preview dialog over a job that runs the sample report, with a scripted prompt,
 * an ini settings file in a temporary folder and fixed printer lists. The job's print callback
 * counts its runs and records the line width, so a test can see whether a change built the pages
 * again. The system dialogs are replaced through SetPrintSetup, SetSaveDialog and
 * SetOptionsDialog, so printing and saving run unattended, and printing goes to a PDF file checked
 * with poppler's tools. Settings the dialog stores when it closes are read back from the ini file.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "QtPrinters.h"
#include "ReportSample.h"
#include "ToolRun.h"
#include "UiTestApp.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Prompt.h"
#include "scoring/reports/LayoutFormat.h"
#include "scoring/reports/PrinterList.h"
#include "scoring/reports/widgets/PrintPreviewDialog.h"

using namespace report_test;

namespace {

class PrintPreviewTest : public TUiTest {
 protected:
  PrintPreviewTest() {
    fJob.title = QStringLiteral("1234");
    fJob.raceCode = QStringLiteral("1234");
    fJob.raceLevel = rlNorAm;
    fJob.setup = {rtResults, rtCombined, false, Men, rlNorAm, true, 7};
    // The sample job, with the line width it was given on its first line.
    fJob.print = [this](TPrinterSingleton& out, const TReportOptions&) {
      ++fRuns;
      RunSampleJob(out);
      fLastColumns = out.Columns();
    };
  }

  // Sets the printer list first, then builds the pages, so a test starts with the sample job
  // already run once: five sheets at the Letter width.
  std::unique_ptr<TPrintPreviewDialog> Open(const IPrinterList& printers) {
    fOutput.SetPrinterList(&printers);
    auto dlg = std::make_unique<TPrintPreviewDialog>(fOutput, fJob, fOptions);
    dlg->Rebuild();
    return dlg;
  }
  template <class W>
  static W* Child(const QWidget& dlg, const char* name) {
    auto* w = dlg.findChild<W*>(QString::fromLatin1(name));
    // A missing child fails the test and names the widget looked for.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString Path(const QString& name) const { return fDir.filePath(name); }

  // Members are built in this order and destroyed in reverse: the folder exists before the ini
  // file inside it, and each scope object goes before the store or prompt it installs.
  QTemporaryDir fDir;
  TIniPersistenceServer fStore{fDir.filePath(QStringLiteral("Gatelog.ini"))};
  TScopedPersistenceServer fScope{fStore};
  TScriptedPrompt fPrompt;
  TScopedPrompt fPromptScope{fPrompt};
  TPrinterSingleton fOutput;
  TReportOptions fOptions{TReportSetup{rtResults, rtCombined, false, Men, rlNorAm, true, 7}};
  TReportJob fJob;
  int fRuns = 0;
  int fLastColumns = 0;
  // fNone has no printers; fTwo lists two and names "Finish Hut" as the default, which the combo
  // selects.
  const TFixedPrinterList fNone;
  const TFixedPrinterList fTwo{{QStringLiteral("Office"), QStringLiteral("Finish Hut")},
                               QStringLiteral("Finish Hut")};
};

}  // namespace

// Without a printer the preview shows the pages and saves them; only printing is refused.
TEST_F(PrintPreviewTest, WithoutPrinterPreviewsAndSavesButDoesNotPrint) {
  auto dlg = Open(fNone);
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Print Preview"));
  EXPECT_EQ(dlg->Pages().size(), 5);
  auto* print = Child<QPushButton>(*dlg, "PrintBtn");
  EXPECT_FALSE(print->isEnabled());
  EXPECT_EQ(print->toolTip(),
            QStringLiteral(
                "There are no printers installed.  Please\ninstall a printer prior to selecting a report."));
  EXPECT_EQ(Child<QComboBox>(*dlg, "PrinterCombo")->count(), 0);

  int setups = 0;
  // The comma makes the lambda count the call and return true; a count of 0 below shows printing
  // was refused before the print setup was asked for.
  dlg->SetPrintSetup([&](QPrinter&, int) { return ++setups, true; });
  dlg->PrintReport();
  EXPECT_EQ(setups, 0);
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Error);
  // The error shown is the same text as the button's tooltip.
  EXPECT_EQ(fPrompt.Log()[0].text, print->toolTip());

  // Saving as text works without a printer.
  dlg->SetSaveDialog([&](const QString&, int&) { return Path(QStringLiteral("saved.txt")); });
  dlg->SaveAs(TPrintPreviewDialog::stTXT);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("saved.txt"))));
}

TEST_F(PrintPreviewTest, ListsThePrintersAndRebuildsOnAChange) {
  auto dlg = Open(fTwo);
  auto* printers = Child<QComboBox>(*dlg, "PrinterCombo");
  ASSERT_EQ(printers->count(), 2);
  EXPECT_EQ(printers->currentText(), QStringLiteral("Finish Hut"));
  EXPECT_TRUE(Child<QPushButton>(*dlg, "PrintBtn")->isEnabled());
  // isVisibleTo is used because the dialog itself is never shown; it asks whether the box would be
  // visible once the dialog is.
  EXPECT_FALSE(Child<QWidget>(*dlg, "ShowMarginsCheckBox")->isVisibleTo(dlg.get()));

  dlg->SetPaperSize(psA4);
  const int runs = fRuns;
  printers->setCurrentIndex(0);
  // Choosing another printer runs the job exactly once more.
  EXPECT_EQ(fRuns, runs + 1);
  EXPECT_EQ(fOutput.CurrentPrinter(), QStringLiteral("Office"));
  EXPECT_EQ(dlg->PaperSize(), psA4);  // a new printer keeps the paper
}

// The paper sets the line width and length, so a change runs the job again on the new page.
TEST_F(PrintPreviewTest, PaperChangeRunsTheJobAgain) {
  auto dlg = Open(fNone);
  EXPECT_EQ(dlg->PaperSize(), psLetter);
  // Letter gives 90 columns and A4 87, so the line width follows the paper.
  EXPECT_EQ(fLastColumns, 90);
  const int runs = fRuns;
  // The combo's index is the TPaperSize value.
  Child<QComboBox>(*dlg, "PaperSizeCombo")->setCurrentIndex(psA4);
  EXPECT_EQ(fRuns, runs + 1);
  EXPECT_EQ(fLastColumns, 87);
  // A4 is 842 points high, the height pdfinfo also reports for it.
  EXPECT_EQ(fOutput.Geometry().pageHeight, 842);
  dlg->reject();
  // The paper is stored even when the dialog is rejected.
  EXPECT_EQ(ReadSetting(fStore, Settings::ReportPreview::PaperSize), psA4);
}

TEST_F(PrintPreviewTest, ZoomChoices) {
  auto dlg = Open(fNone);
  auto* zoom = Child<QComboBox>(*dlg, "ZoomCombo");
  EXPECT_EQ(zoom->currentText(), QStringLiteral("Fit"));
  EXPECT_EQ(dlg->Preview()->zoomMode(), QPrintPreviewWidget::FitInView);
  zoom->setCurrentText(QStringLiteral("50%"));
  EXPECT_EQ(dlg->Preview()->zoomMode(), QPrintPreviewWidget::CustomZoom);
  EXPECT_DOUBLE_EQ(dlg->ZoomFactor(), 0.5);
  zoom->setCurrentText(QStringLiteral("Page Width"));
  EXPECT_EQ(dlg->Preview()->zoomMode(), QPrintPreviewWidget::FitToWidth);
  dlg->reject();
  // The setting keeps the combo index of the last choice, not its text.
  EXPECT_EQ(ReadSetting(fStore, Settings::ReportPreview::ZoomIndex), 8);
}

// Each type of file, the name proposed for it in the folder of the last save, and a name
// typed without an extension getting the type's.
TEST_F(PrintPreviewTest, SavesEachTypeUnderTheProposedName) {
  // The folder the proposed names start in.
  WriteSetting(fStore, Settings::ReportPreview::TextFileDirectory, fDir.path());
  auto dlg = Open(fNone);
  EXPECT_EQ(Child<QToolButton>(*dlg, "SaveBtn")->menu()->actions().size(), 3);
  const struct {
    TPrintPreviewDialog::TSaveType type;
    const char* typed;  // empty: take the proposal
    const char* proposed;
    const char* written;
    // The bytes the written file must begin with.
    QByteArray head;
  } cases[] = {{TPrintPreviewDialog::stPDF, "", "F1234.pdf", "F1234.pdf", "%PDF"},
               {TPrintPreviewDialog::stRTF, "", "F1234.rtf", "F1234.rtf", "{\\rtf1"},
               {TPrintPreviewDialog::stTXT, "", "F1234.txt", "F1234.txt", "  REPORT 1\r\n"},
               {TPrintPreviewDialog::stPDF, "typed", "F1234.pdf", "typed.pdf", "%PDF"},
               {TPrintPreviewDialog::stPDF, "notes.log", "F1234.pdf", "notes.log", "  REPORT 1\r\n"}};
  // The proposal is "F" followed by 1234, which here is both the title and the race code, plus the
  // type's extension; "typed" gets ".pdf" added, while "notes.log" keeps its own extension and,
  // though PDF was chosen, is written as plain text with CRLF line ends.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    QString offered;
    dlg->SetSaveDialog([&](const QString& path, int& type) {
      offered = path;
      // The hook receives the chosen type as an int.
      EXPECT_EQ(type, c.type);
      // With nothing typed, the offered path is returned unchanged, as if accepted.
      return *c.typed ? Path(QString::fromUtf8(c.typed)) : path;
    });
    dlg->SaveAs(c.type);
    EXPECT_EQ(offered, Path(QString::fromUtf8(c.proposed)));
    QFile file(Path(QString::fromUtf8(c.written)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(c.head));
  }
  // None of the saves raised a message.
  EXPECT_TRUE(fPrompt.Log().empty());

  // The folder chosen is the next one offered, and is kept.
  QDir(fDir.path()).mkdir(QStringLiteral("sub"));
  dlg->SetSaveDialog([&](const QString&, int&) { return Path(QStringLiteral("sub/x.txt")); });
  dlg->SaveAs(TPrintPreviewDialog::stTXT);
  EXPECT_EQ(dlg->TextFileDirectory(), Path(QStringLiteral("sub")));
  dlg->accept();
  // accept stores the folder of the last save.
  EXPECT_EQ(ReadSetting(fStore, Settings::ReportPreview::TextFileDirectory), Path(QStringLiteral("sub")));
}

TEST_F(PrintPreviewTest, ReportOptionsRebuildOnlyWhenConfirmed) {
  auto dlg = Open(fNone);
  bool answer = false;
  dlg->SetOptionsDialog([&](TReportOptions&) { return answer; });
  const int runs = fRuns;
  QTest::mouseClick(Child<QPushButton>(*dlg, "ReportOptionsBtn"), Qt::LeftButton);
  // A refused options dialog leaves the pages as they were; a confirmed one runs the job once
  // more.
  EXPECT_EQ(fRuns, runs);
  answer = true;
  QTest::mouseClick(Child<QPushButton>(*dlg, "ReportOptionsBtn"), Qt::LeftButton);
  EXPECT_EQ(fRuns, runs + 1);
}

TEST_F(PrintPreviewTest, AReportWithoutOptionsOffersNone) {
  auto dlg = Open(fNone);
  EXPECT_FALSE(Child<QPushButton>(*dlg, "ReportOptionsBtn")->isHidden());
  // hasOptions is read when a dialog is built, so it is changed before the second Open.
  fJob.hasOptions = false;
  auto plain = Open(fNone);
  EXPECT_TRUE(Child<QPushButton>(*plain, "ReportOptionsBtn")->isHidden());
}

// The print dialog's range picks sheets of the whole job as the preview shows them, also over
// chained reports whose footers restart at page 1; printed here into a PDF file.
TEST_F(PrintPreviewTest, PrintsTheSheetsOfTheRange) {
  // Both tools are needed; without them the test skips rather than fails.
  if (!HaveTool(QStringLiteral("pdfinfo")) || !HaveTool(QStringLiteral("pdftotext")))
    GTEST_SKIP() << "poppler-utils are not installed";
  const auto sheets = SampleSheets();
  const struct { int from, to; } ranges[] = {{1, 1}, {2, 3}, {3, 3}};
  for (bool direct : {false, true}) {
    for (const auto& r : ranges) {
      SCOPED_TRACE(
          QStringLiteral("%1 %2-%3").arg(direct ? "direct" : "preview").arg(r.from).arg(r.to).toStdString());
      // Each case writes its own file, so no case can read a file left by the one before.
      const QString file = Path(QStringLiteral("print-%1-%2-%3.pdf").arg(direct).arg(r.from).arg(r.to));
      const TPrintSetup setup = [&](QPrinter& printer, int count) {
        // The callback sees the count of the whole job, five sheets, whatever range it then sets.
        EXPECT_EQ(count, 5);
        EXPECT_EQ(printer.docName(), QStringLiteral("1234"));
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(r.from, r.to);
        return true;
      };
      if (direct) {
        fOutput.SetPrinterList(&fTwo);
        ASSERT_TRUE(PrintReportDirect(fOutput, fJob, fOptions, setup));
      } else {
        auto dlg = Open(fTwo);
        dlg->SetPrintSetup(setup);
        dlg->PrintReport();
      }
      const auto info = RunTool(QStringLiteral("pdfinfo"), {file});
      ASSERT_TRUE(info.has_value());
      EXPECT_TRUE(QString::fromUtf8(*info).contains(
          QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(r.to - r.from + 1))));
      for (int page = 1; page <= r.to - r.from + 1; ++page) {
        const auto text = RunTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                   QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
        ASSERT_TRUE(text.has_value());
        // Page 1 of the range 2-3 maps to index 1, the job's second sheet.
        const QStringList& sheet = sheets[r.from + page - 2];
        // The title and the footer name the report and its own page number.
        const QString got = QString::fromUtf8(*text).simplified();
        EXPECT_TRUE(got.contains(sheet.first().simplified())) << got.toStdString();
        EXPECT_TRUE(got.contains(sheet.last().simplified())) << got.toStdString();
      }
    }
  }
  EXPECT_TRUE(fPrompt.Log().empty());
}
