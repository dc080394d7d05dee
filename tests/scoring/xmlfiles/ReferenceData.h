#pragma once
// The real-world reference data kept beside the project's clone (shared/reference: real timer
// captures, FIS list results, FIS documents). It is read there and never copied into the
// project; a test that needs it skips when it is absent.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The folder: GATELOG_REFERENCE when set, else "shared/reference" beside the clone or beside
// the folder of the clone (a worktree); none when there is none.
inline std::optional<QString> ReferenceDir() {
  const QString env = qEnvironmentVariable("GATELOG_REFERENCE");
  if (!env.isEmpty()) return QDir(env).exists() ? std::optional<QString>(env) : std::nullopt;
  for (const char* up : {"/../shared/reference", "/../../shared/reference"}) {
    const QString dir = QDir::cleanPath(QStringLiteral(GATELOG_SOURCE_DIR) + QLatin1String(up));
    if (QDir(dir).exists()) return dir;
  }
  return std::nullopt;
}

// The rows of a tab-separated table with a header line, each as column name -> text.
inline std::vector<QHash<QString, QString>> ReadTsv(const QString& path) {
  std::vector<QHash<QString, QString>> rows;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return rows;
  const QStringList header = QString::fromUtf8(f.readLine()).trimmed().split(u'\t');
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).remove(u'\r').remove(u'\n');
    if (line.isEmpty()) continue;
    const QStringList cells = line.split(u'\t');
    QHash<QString, QString> row;
    for (qsizetype i = 0; i < header.size(); ++i) row.insert(header.at(i), i < cells.size() ? cells.at(i) : QString());
    rows.push_back(std::move(row));
  }
  return rows;
}
