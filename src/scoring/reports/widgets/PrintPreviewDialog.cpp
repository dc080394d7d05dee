/*
 * A preview window for a report job: a QPrintPreviewWidget over a screen-resolution QPrinter, with
 * a bar for zoom, printer, paper, saving, printing and options. Rebuild runs the job into the
 * shared output, keeps its pages in fPages and asks the preview to repaint; the repaint calls
 * Paint, which renders fPages. The printer box, the paper box and an accepted options dialog each
 * trigger Rebuild. Saving PDF or RTF and printing use fPages, while saving text runs the job
 * again. Every button command goes through Guarded, so failures show as messages. The save, print
 * and options dialogs are stored as functions and can be swapped.
 */
#include "scoring/reports/widgets/PrintPreviewDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "app/settings/SettingsLinks.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "scoring/reports/RtfWriter.h"
#include "scoring/reports/SaveToText.h"
#include "scoring/reports/render/ReportRenderer.h"
#include "scoring/reports/widgets/PrintOptionsForm.h"
#include "ui/ButtonIcons.h"

namespace {

// The zoom list: percentages, then the whole page and the page's width.
constexpr int kZoomPercent[] = {25, 50, 75, 100, 125, 150, 200};
// Combo indexes after the seven percentages: 7 is the whole page and 8 is the page width.
constexpr int kZoomFit = 7;
constexpr int kZoomPageWidth = 8;

// Any type other than RTF or PDF, including an unknown value, gives txt.
QString Extension(int type) {
  switch (type) {
    case TPrintPreviewDialog::stRTF:
      return QStringLiteral("rtf");
    case TPrintPreviewDialog::stPDF:
      return QStringLiteral("pdf");
    default:
      return QStringLiteral("txt");
  }
}

// The filters come from one message split on ";;", and type is a 1-based index into them, so stTXT
// selects the first filter. On cancel the result is empty and type is unchanged.
QString DefaultSaveDialog(QWidget* parent, const QString& path, int& type) {
  QFileDialog dialog(parent, MsgText(TMsg::PreviewSaveAs), path);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList filters = MsgText(TMsg::PreviewSaveFilter).split(QStringLiteral(";;"));
  dialog.setNameFilters(filters);
  // A type outside the filter list leaves the dialog's own default filter.
  if (type >= 1 && type <= filters.size()) dialog.selectNameFilter(filters[type - 1]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const int chosen = filters.indexOf(dialog.selectedNameFilter());
  // Only the first three filters map back to a type; picking any other filter keeps the type
  // passed in.
  if (chosen >= 0 && chosen < 3) type = chosen + 1;
  return dialog.selectedFiles().first();
}

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

TPrintPreviewDialog::TPrintPreviewDialog(TPrinterSingleton& output, const TReportJob& job,
                                         TReportOptions& options, QWidget* parent)
    : TBaseDialog(parent),
      fOutput(output),
      fJob(job),
      fOptions(options),
      fPrinter(QPrinter::ScreenResolution),
      fLinks(new TSettingsLinkList(this)) {
  setObjectName(QStringLiteral("PrintPreviewDialog"));
  setWindowTitle(MsgText(TMsg::PreviewCaption));
  setWindowFlag(Qt::WindowMaximizeButtonHint);

  // The widget draws through fPrinter, and RenderReportPages sets the report's page layout on it
  // at each paint.
  fPreview = Named(new QPrintPreviewWidget(&fPrinter, this), "PreviewWidget");
  fZoom = Named(new QComboBox(this), "ZoomCombo");
  for (int pct : kZoomPercent) fZoom->addItem(QString::number(pct) + QLatin1Char('%'));
  fZoom->addItem(MsgText(TMsg::PreviewZoomFit));
  fZoom->addItem(MsgText(TMsg::PreviewZoomPageWidth));
  // Fit is the zoom until a stored setting replaces it.
  fZoom->setCurrentIndex(kZoomFit);
  fPrinterBox = Named(new QComboBox(this), "PrinterCombo");
  fPrinterBox->addItems(fOutput.Printers());
  fPrinterBox->setCurrentIndex(fOutput.PrinterIndex());
  fPaper = Named(new QComboBox(this), "PaperSizeCombo");
  fPaper->addItems({PaperSizeName(psA4), PaperSizeName(psLetter)});
  // psLetter serves as a combo index, so the items must stay in the order A4, Letter for PaperSize
  // to read them back.
  fPaper->setCurrentIndex(psLetter);
  fShowMargins = Named(new QCheckBox(MsgText(TMsg::PreviewShowMargins), this), "ShowMarginsCheckBox");
  fShowMargins->setVisible(false);

  fSave = Named(new QToolButton(this), "SaveBtn");
  fSave->setText(MsgText(TMsg::PreviewSave));
  fSave->setToolTip(MsgText(TMsg::PreviewSaveHint));
  fSave->setIcon(ButtonIcon(QStringLiteral("HARD_DRIVE")));
  fSave->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  fSave->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(fSave);
  const struct {
    TMsg caption;
    TSaveType type;
    const char* name;
  } saves[] = {{TMsg::PreviewSavePdf, stPDF, "SavePdfAction"},
               {TMsg::PreviewSaveRtf, stRTF, "SaveRtfAction"},
               {TMsg::PreviewSaveTxt, stTXT, "SaveTxtAction"}};
  for (const auto& s : saves) {
    QAction* a = menu->addAction(MsgText(s.caption));
    a->setObjectName(QString::fromLatin1(s.name));
    // Copied out of the array, which is local to the constructor, so each lambda keeps a value
    // that is still valid after the constructor returns.
    const TSaveType type = s.type;
    connect(a, &QAction::triggered, this, [this, type] { Guarded([this, type] { SaveAs(type); }); });
  }
  fSave->setMenu(menu);

  fPrint = Named(new QPushButton(MsgText(TMsg::PreviewPrint), this), "PrintBtn");
  // Without a printer the Print button is disabled, and its hint gives the reason.
  if (fOutput.HavePrinter()) {
    fPrint->setToolTip(MsgText(TMsg::PreviewPrintHint));
  } else {
    fPrint->setEnabled(false);
    fPrint->setToolTip(MsgText(TMsg::ReportNoPrinters));
  }
  fOptionsBtn = Named(new QPushButton(MsgText(TMsg::PreviewReportOptions), this), "ReportOptionsBtn");
  // The options button appears only for jobs that have options.
  fOptionsBtn->setVisible(fJob.hasOptions);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  close->setObjectName(QStringLiteral("CloseBtn"));
  close->setText(MsgText(TMsg::PreviewClose));
  close->setToolTip(MsgText(TMsg::PreviewCloseHint));
  buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("HelpBtn"));
  SetBtnIcons({close, buttons->button(QDialogButtonBox::Help)},
              {QStringLiteral("CROSS"), QStringLiteral("QUESTION")});
  // Close maps to rejected, so closing always passes through done.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { HelpClicked(); });

  auto* bar = new QHBoxLayout;
  const auto label = [this](TMsg text, QWidget* buddy) {
    auto* l = new QLabel(MsgText(text), this);
    l->setBuddy(buddy);
    return l;
  };
  bar->addWidget(label(TMsg::PreviewZoom, fZoom));
  bar->addWidget(fZoom);
  bar->addWidget(label(TMsg::PreviewPrinter, fPrinterBox));
  bar->addWidget(fPrinterBox, 1);
  bar->addWidget(label(TMsg::PreviewPageSize, fPaper));
  bar->addWidget(fPaper);
  bar->addWidget(fShowMargins);
  bar->addStretch();
  bar->addWidget(fSave);
  bar->addWidget(fPrint);
  bar->addWidget(fOptionsBtn);
  bar->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(fPreview, 1);
  resize(900, 700);

  // Settings are linked only when a persistence server exists; otherwise the defaults set above
  // stay.
  if (HasPersistenceServer()) {
    namespace K = Settings::ReportPreview;
    IPersistenceServer& store = PersistenceServer();
    fLinks->Add(new TIntegerLink(fZoom, "currentIndex", store, K::Section, K::ZoomIndex.key));
    fLinks->Add(new TIntegerLink(fPaper, "currentIndex", store, K::Section, K::PaperSize.key));
    fLinks->Add(new TBoolLink(fShowMargins, "checked", store, K::Section, K::ShowMargins.key));
    // The folder is linked through the TextFileDirectory property declared on this class.
    fLinks->Add(new TStringLink(this, "TextFileDirectory", store, K::Section, K::TextFileDirectory.key));
    fLinks->Load();
    // A stored value outside the lists reads as the default.
    if (fZoom->currentIndex() < 0) fZoom->setCurrentIndex(kZoomFit);
    if (fPaper->currentIndex() < 0) fPaper->setCurrentIndex(psLetter);
  }
  fShowMargins->setChecked(false);

  fPrintSetup = PrintDialogSetup(this);
  // The defaults capture this, so their dialogs open as children of the preview.
  fSaveDialog = [this](const QString& path, int& type) { return DefaultSaveDialog(this, path, type); };
  fOptionsDialog = [this](TReportOptions& o) {
    // The form lives only for this call, and EditOptions rebuilds only when Execute's result is
    // true.
    TPrintOptionsForm form(o, this);
    form.SetHelp(fShowHelp);
    return form.Execute();
  };

  // updatePreview makes the widget emit paintRequested, which lands in Paint.
  connect(fPreview, &QPrintPreviewWidget::paintRequested, this, &TPrintPreviewDialog::Paint);
  connect(fZoom, &QComboBox::currentIndexChanged, this, [this] { ApplyZoom(); });
  // The output learns the new printer before the job runs again.
  connect(fPrinterBox, &QComboBox::currentIndexChanged, this, [this](int index) {
    Guarded([this, index] {
      fOutput.SetPrinterIndex(index);
      Rebuild();
    });
  });
  connect(fPaper, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { Rebuild(); }); });
  connect(fPrint, &QPushButton::clicked, this, [this] { Guarded([this] { PrintReport(); }); });
  connect(fOptionsBtn, &QPushButton::clicked, this, [this] { Guarded([this] { EditOptions(); }); });
  // The zoom was set before these connections existed, so the default or loaded zoom has to be
  // applied here.
  ApplyZoom();
}

TPrintPreviewDialog::~TPrintPreviewDialog() = default;

void TPrintPreviewDialog::Guarded(const std::function<void()>& command) {
  // Only EGatelogError is caught and shown; any other exception passes on.
  try {
    command();
  } catch (const EGatelogError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
  }
}

TPaperSize TPrintPreviewDialog::PaperSize() const {
  // Any index but A4's, including -1, reads as Letter.
  return fPaper->currentIndex() == psA4 ? psA4 : psLetter;
}

void TPrintPreviewDialog::SetPaperSize(TPaperSize paper) {
  fPaper->setCurrentIndex(paper);
}

qreal TPrintPreviewDialog::ZoomFactor() const {
  return fPreview->zoomFactor();
}

void TPrintPreviewDialog::ApplyZoom() {
  const int index = fZoom->currentIndex();
  if (index == kZoomPageWidth) {
    fPreview->fitToWidth();
  } else if (index >= 0 && index < kZoomFit) {
    fPreview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    fPreview->setZoomFactor(kZoomPercent[index] / 100.0);
  } else {
    fPreview->fitInView();
  }
}

void TPrintPreviewDialog::Rebuild() {
  // Paper, gender and title are set on the output before the job prints into it.
  fOutput.SetPaperSize(PaperSize());
  fOutput.SetGender(fOptions.Gender());
  fOutput.SetTitle(fJob.title);
  fJob.print(fOutput, fOptions);
  // Paint, saving and printing all use fPages, so they show the result of the last rebuild.
  fPages = fOutput.Pages();
  ++fRebuilds;
  fPreview->updatePreview();
}

void TPrintPreviewDialog::Paint(QPrinter* printer) {
  // Before the first rebuild there is nothing to draw, so the preview stays blank.
  if (fPages.isEmpty()) return;
  // Drawn with the geometry of the paper selected now; a failure is shown rather than passed up.
  Guarded([&] { RenderReportPages(*printer, fPages, PageGeometry(PaperSize())); });
}

QString TPrintPreviewDialog::SaveFileName(TSaveType type) const {
  return ProposedReportFileName(fJob.raceCode, fJob.raceLevel, Extension(type));
}

void TPrintPreviewDialog::SaveAs(TSaveType type) {
  // A folder never chosen starts at the home folder.
  const QString folder = fTextFileDirectory.isEmpty() ? QDir::homePath() : fTextFileDirectory;
  int chosenType = type;
  // The proposed name uses the type clicked, but the dialog may return another type through
  // chosenType.
  QString path = fSaveDialog(QDir(folder).filePath(SaveFileName(type)), chosenType);
  if (path.isEmpty()) return;
  QFileInfo info(path);
  // The folder is remembered even if the save below fails.
  fTextFileDirectory = info.absolutePath();
  // A name typed without an extension gets the type's.
  if (info.suffix().isEmpty()) {
    // E.g. "results" saved with the PDF filter becomes "results.pdf".
    path += QLatin1Char('.') + Extension(chosenType);
    info.setFile(path);
  }
  const TPageGeometry geometry = PageGeometry(PaperSize());
  // The file's suffix, not the filter, chooses the writer, so any suffix other than rtf or pdf
  // writes text.
  const QString suffix = info.suffix().toLower();
  if (suffix == QLatin1String("rtf")) {
    SaveReportRtf(path, fPages, geometry);
  } else if (suffix == QLatin1String("pdf")) {
    SaveReportPdf(path, fPages, geometry, fJob.title);
  } else {
    // Text runs the job again into its own output, with the same paper, gender and title that
    // Rebuild sets.
    TSaveToText text(path);
    text.SetPaperSize(PaperSize());
    text.SetGender(fOptions.Gender());
    text.SetTitle(fJob.title);
    fJob.print(text, fOptions);
  }
}

void TPrintPreviewDialog::PrintReport() {
  // Without a printer an error is shown and nothing prints.
  if (!fOutput.HavePrinter()) {
    Prompt().Show(TMsgType::Error, MsgText(TMsg::ReportNoPrinters));
    return;
  }
  // Uses the printer's full resolution, separate from the screen-resolution printer behind the
  // preview.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(fOutput.CurrentPrinter());
  printer.setDocName(fJob.title);
  // Offers pages 1 to the page count with all pages selected. fPrintSetup may change them, and a
  // false result stops printing.
  printer.setFromTo(1, fPages.size());
  printer.setPrintRange(QPrinter::AllPages);
  if (!fPrintSetup(printer, fPages.size())) return;
  PrintReportPages(printer, fPages, PageGeometry(PaperSize()));
  // The printer chosen in the print dialog becomes the preview's.
  const int chosen = fOutput.Printers().indexOf(printer.printerName());
  if (chosen >= 0 && chosen != fOutput.PrinterIndex()) {
    // Blocking signals keeps the combo's change handler from setting the printer again and
    // rerunning the job.
    const QSignalBlocker block(fPrinterBox);
    fOutput.SetPrinterIndex(chosen);
    fPrinterBox->setCurrentIndex(chosen);
  }
}

void TPrintPreviewDialog::EditOptions() {
  if (fOptionsDialog(fOptions)) Rebuild();
}

void TPrintPreviewDialog::HelpClicked() {
  if (fShowHelp) fShowHelp(this, fOptions.Setup().helpContext);
}

void TPrintPreviewDialog::done(int result) {
  // The linked settings are saved whenever the dialog closes, whatever the result.
  fLinks->Save();
  TBaseDialog::done(result);
}
