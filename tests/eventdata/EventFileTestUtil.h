#pragma once
// Small helpers of the event file tests.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QVariant>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <ostream>
#include <vector>

#include "common/Exception.h"
#include "eventdata/Sqlite.h"

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QVariant& v, std::ostream* os) {
  if (v.isNull()) {
    *os << "NULL";
  } else {
    *os << v.typeName() << ' ' << v.toString().toStdString();
  }
}

// The message of the failure of type E that f raises; empty when it raises none.
template <class E = EGatelogError, class F>
QString FailureOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return {};
}

// Runs body where a write refused to ordinary users is refused: as root, in a child process
// switched to the unprivileged user 65534. Returns body's result (the child's exit code).
inline int AsUnprivileged(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

// The place of a write that must fail for an unprivileged process (AsUnprivileged): dir and
// the file in folder below it open to others, folder itself not writable by them. OpenFolder
// makes folder the owner's again.
inline void ShutFolderForOthers(const QString& dir, const QString& folder, const QString& file) {
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                 QFile::ExeOther);
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
}
inline void OpenFolder(const QString& folder) {
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline QString BlankTemplate() {
  return QStringLiteral(GATELOG_BLANK_DB3);
}

inline QByteArray FileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// A stored definition without the differences that carry no meaning: layout, quotes around
// names (a rename quotes the new name).
inline QString NormalizeSql(QString sql) {
  sql.remove(QLatin1Char('"'));
  sql.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
  sql.replace(QRegularExpression(QStringLiteral("\\s*([(),])\\s*")), QStringLiteral("\\1"));
  return sql.trimmed();
}

// "type name" -> normalized definition, for every object of the file.
inline std::map<QString, QString> SchemaOf(TSqliteConnection& db) {
  std::map<QString, QString> schema;
  TSqliteStatement st = db.Prepare(u"SELECT type, name, tbl_name, sql FROM sqlite_master");
  while (st.Step()) {
    schema[st.ColumnText(0) + QLatin1Char(' ') + st.ColumnText(1)] =
        st.ColumnText(2) + QStringLiteral(": ") + NormalizeSql(st.ColumnText(3));
  }
  return schema;
}

using TRows = std::vector<std::vector<QVariant>>;

inline TRows RowsOf(TSqliteConnection& db, const QString& sql) {
  TRows rows;
  TSqliteStatement st = db.Prepare(sql);
  while (st.Step()) {
    std::vector<QVariant> row;
    for (int c = 0; c < st.ColumnCount(); ++c) row.push_back(st.ColumnValue(c));
    rows.push_back(std::move(row));
  }
  return rows;
}

inline std::vector<QString> ColumnsOf(TSqliteConnection& db, const QString& tableOrView) {
  std::vector<QString> cols;
  TSqliteStatement st = db.Prepare(u"SELECT name FROM pragma_table_info(?) ORDER BY cid");
  st.BindAll(tableOrView);
  while (st.Step()) cols.push_back(st.ColumnText(0));
  return cols;
}
