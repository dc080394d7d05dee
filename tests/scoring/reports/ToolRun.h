#pragma once
// Runs one of the document tools (pdfinfo, pdftotext, unrtf) the output tests check files
// with; a test skips when the tool is not installed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace report_test {

inline bool HaveTool(const QString& tool) {
  return !QStandardPaths::findExecutable(tool).isEmpty();
}

// The tool's standard output, or nothing when it failed.
inline std::optional<QByteArray> RunTool(
    const QString& tool, const QStringList& args,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return std::nullopt;
  return p.readAllStandardOutput();
}

// Trailing blanks do not count.
inline QString TrimEnd(QString s) {
  while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
  return s;
}

}  // namespace report_test
