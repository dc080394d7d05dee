#pragma once
// Writing the spreadsheet: the sheet's name, the file's name, the sheet itself and opening it
// afterwards.
//
// A sheet name is valid when it is not empty, has at most 24 characters, holds none of
// [ ] : * ? / \, neither begins nor ends with an apostrophe and is not "History" (Excel keeps
// that name for itself); with any of these the file fails to write or Excel repairs it. A
// proposed name (a race code) is mended instead: "_" for each character that may not stand
// where it is.
//
// The file is written whole or not at all (XlsxSheetFile): a failure leaves an existing file
// as it was. Opening the file goes through an opener the caller gives (the windows pass the
// desktop's; tests their own) and never through a shell or a command line.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class TExportDM;

inline constexpr int kSheetNameMaxLength = 24;

bool IsValidSheetName(const QString& name);
// The name mended into a valid one (cut to 24 characters); "Gatelog" for an empty one.
QString ProposedSheetName(const QString& name);
// The name the save dialog's choice is written to: ".xlsx" added to a name without an
// extension, ".xls" turned into ".xlsx" (the file written is always .xlsx).
QString ExcelFileName(const QString& chosen);

// Writes the rows of the data module in their current order as one sheet: a header row of the
// column names, then a row per racer with the columns (known names) in the given order. An invalid sheet name
// raises EExport "\"%s\" is not a valid sheet name."; a file that cannot be written raises
// EXlsxWrite with the reason and the file's name, and the file is left as it was.
void WriteExportFile(const QString& path, const QString& sheetName, const TExportDM& data,
                     const QStringList& columns);

// Asks the desktop to open a file; false when it refused.
using TFileOpener = std::function<bool(const QUrl& url)>;
// Opens the written file with the opener; a refusal is shown as the error "Unable to open
// \"%s\"." Returns whether it was opened.
bool LaunchExportFile(const QString& path, const TFileOpener& opener);
