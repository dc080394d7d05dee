/*
 * Checks the SQLite wrapper on real files in a temporary folder. It covers binding and reading
 * each value type including NULL, and errors that keep SQLite's result codes and message. It also
 * covers open modes and the settings of a created connection, transactions that roll back unless
 * committed, the process-wide record of open files, scripts, statement tails and online backup. A
 * prepared statement is reused by calling Reset between each Execute.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "EventFileTestUtil.h"
#include "common/Assert.h"
#include "eventdata/Sqlite.h"

namespace {

class SqliteTest : public ::testing::Test {
 protected:
  QString PathOf(const char* name) const { return fDir.filePath(QString::fromUtf8(name)); }
  QTemporaryDir fDir;
};

TEST_F(SqliteTest, BindsAndReadsEveryTypeIncludingNull) {
  TSqliteConnection db(PathOf("t.db3"), TSqliteOpenMode::ReadWriteCreate);
  db.ExecScript(
      u"CREATE TABLE T (i INTEGER, r REAL, t TEXT, b BLOB, d DATE, n INTEGER, RunTime REAL);"
      u"CREATE TABLE U (x INTEGER)");
  TSqliteStatement ins = db.Prepare(u"INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, :rt)");
  EXPECT_EQ(ins.ParamCount(), 7);
  // Named and positional parameters share one numbering, so :rt is the seventh; its name is looked
  // up with the colon.
  EXPECT_EQ(ins.ParamIndex(":rt"), 7);
  const std::optional<int> none;
  // BindAll binds its arguments to parameters 1 onward. The empty optional becomes NULL, and the
  // date is stored as ISO text, as the read of column 4 shows.
  ins.BindAll(int64_t{1} << 40, 0.1 + 0.2, QStringLiteral("Zoë, \"O'Brien\"; DROP TABLE U"),
              QByteArray("\0\1\2", 3), QDate(2024, 2, 29), none, std::optional<double>(75.25));
  ins.Execute();
  EXPECT_EQ(db.Changes(), 1);
  EXPECT_EQ(db.LastInsertRowId(), 1);
  // Same statement again with other values: NULL everywhere through the other routes.
  ins.Reset();
  // After ClearBindings every parameter is NULL, so 4, 6 and 7 need no Bind. Bind returns the
  // statement for chaining, and nullptr, an invalid QVariant, a null char pointer and an invalid
  // QDate each bind NULL.
  ins.ClearBindings();
  ins.Bind(1, nullptr).Bind(2, QVariant()).Bind(3, static_cast<const char*>(nullptr)).Bind(5, QDate());
  ins.Execute();

  TSqliteStatement sel = db.Prepare(u"SELECT i, r, t, b, d, n, RunTime, i + 1 FROM T ORDER BY rowid");
  ASSERT_TRUE(sel.Step());
  EXPECT_EQ(sel.ColumnInt64(0), int64_t{1} << 40);
  EXPECT_EQ(sel.ColumnDouble(1), 0.1 + 0.2);  // bit for bit
  EXPECT_EQ(sel.ColumnText(2), QStringLiteral("Zoë, \"O'Brien\"; DROP TABLE U"));
  EXPECT_EQ(sel.ColumnBlob(3), QByteArray("\0\1\2", 3));
  EXPECT_EQ(sel.ColumnText(4), QStringLiteral("2024-02-29"));
  EXPECT_EQ(sel.ColumnDate(4), QDate(2024, 2, 29));
  EXPECT_TRUE(sel.IsNull(5));
  EXPECT_EQ(sel.ColumnOptInt64(5), std::nullopt);
  EXPECT_EQ(sel.ColumnOptDouble(6), 75.25);
  // Column names match without regard to case, and an unknown name gives -1.
  EXPECT_EQ(sel.ColumnIndex(u"runtime"), 6);
  EXPECT_EQ(sel.ColumnIndex(u"nothing"), -1);
  EXPECT_EQ(sel.ColumnDeclType(6), QStringLiteral("REAL"));
  EXPECT_EQ(sel.ColumnDeclType(7), QString());  // an expression has none
  ASSERT_TRUE(sel.Step());
  for (int c = 0; c < 7; ++c) {
    EXPECT_TRUE(sel.IsNull(c)) << c;
    EXPECT_FALSE(sel.ColumnValue(c).isValid()) << c;
  }
  // On NULL the typed readers give 0, an empty string and an invalid date.
  EXPECT_EQ(sel.ColumnInt(0), 0);
  EXPECT_EQ(sel.ColumnText(2), QString());
  EXPECT_FALSE(sel.ColumnDate(4).isValid());
  EXPECT_FALSE(sel.Step());
  EXPECT_TRUE(db.HasTable(QStringLiteral("U")));  // the text was a value, not SQL
}

TEST_F(SqliteTest, ErrorsKeepResultCodeAndMessage) {
  TSqliteConnection db(PathOf("e.db3"), TSqliteOpenMode::ReadWriteCreate);
  db.ExecScript(
      u"CREATE TABLE T (a INTEGER NOT NULL UNIQUE);"
      u"CREATE TRIGGER G BEFORE INSERT ON T BEGIN SELECT CASE WHEN NEW.a > 9 "
      u"THEN RAISE(ABORT, 'a must be below 10.') END; END");
  TSqliteStatement ins = db.Prepare(u"INSERT INTO T VALUES (?)");
  try {
    ins.BindAll(10).Execute();
    FAIL() << "trigger did not fire";
  } catch (const ESqliteError& e) {
    // RAISE(ABORT) in a trigger comes out as SQLITE_CONSTRAINT with the trigger extended code, and
    // Message is the raised text alone.
    EXPECT_EQ(e.Code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(e.ExtendedCode(), SQLITE_CONSTRAINT_TRIGGER);
    EXPECT_EQ(e.Message(), QStringLiteral("a must be below 10."));
  }
  // The statement was reset and is usable again.
  ins.Reset();
  // The first insert of 1 succeeds, and the second one breaks UNIQUE.
  ins.BindAll(1).Execute();
  ins.Reset();
  try {
    ins.BindAll(1).Execute();
    FAIL();
  } catch (const ESqliteError& e) {
    EXPECT_EQ(e.ExtendedCode(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("UNIQUE constraint failed: T.a"))) << e.what();
  }
  try {
    // Prepare throws on bad SQL instead of returning an invalid statement.
    db.Prepare(u"SELEC 1");
    FAIL();
  } catch (const ESqliteError& e) {
    EXPECT_EQ(e.Code(), SQLITE_ERROR);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("syntax error"))) << e.what();
  }
  // The error type is the program's common failure: commands catch it with the others.
  EXPECT_THROW(db.ExecScript(u"INSERT INTO Missing VALUES (1)"), EGatelogError);
}

TEST_F(SqliteTest, OpenModesAndEventFileOptions) {
  const QString path = PathOf("o.db3");
  try {
    // ReadWrite does not create a missing file: it fails with SQLITE_CANTOPEN and leaves no file
    // behind.
    TSqliteConnection missing(path, TSqliteOpenMode::ReadWrite);
    FAIL() << "opened a file that does not exist";
  } catch (const ESqliteError& e) {
    EXPECT_EQ(e.Code(), SQLITE_CANTOPEN);
  }
  EXPECT_FALSE(QFile::exists(path));
  {
    TSqliteConnection db(path, TSqliteOpenMode::ReadWriteCreate);
    // A created connection starts with foreign keys on, the rollback journal in delete mode and
    // full sync.
    EXPECT_TRUE(db.ForeignKeysEnabled());
    EXPECT_EQ(db.QueryText(u"PRAGMA journal_mode"), QStringLiteral("delete"));
    EXPECT_EQ(db.QueryInt(u"PRAGMA synchronous"), 2);  // FULL
    db.ExecScript(u"CREATE TABLE P (id INTEGER PRIMARY KEY); CREATE TABLE C (p INTEGER REFERENCES P(id))");
    EXPECT_THROW(db.Exec(u"INSERT INTO C VALUES (?)", 5), ESqliteError);
    // The row with p = 5 goes in only with the checks off. It is committed at once, outside any
    // transaction, so the read-only connection later counts 1 even though tx ends uncommitted.
    db.SetForeignKeys(false);
    db.Exec(u"INSERT INTO C VALUES (?)", 5);
    TSqliteTransaction tx(db);
    EXPECT_THROW(db.SetForeignKeys(true), EAssertionFailed);  // no effect inside a transaction
  }
  TSqliteConnection ro(path, TSqliteOpenMode::ReadOnly);
  EXPECT_TRUE(ro.IsReadOnly());
  EXPECT_EQ(ro.QueryInt(u"SELECT count(*) FROM C"), 1);
  try {
    ro.Exec(u"INSERT INTO P VALUES (?)", 1);
    FAIL();
  } catch (const ESqliteError& e) {
    EXPECT_EQ(e.Code(), SQLITE_READONLY);
  }
}

// A transaction left by scope or by an exception without Commit rolls back. Of the values 1, 2 and
// 3, only the committed 2 remains, and it reads back as a 64-bit integer.
TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted) {
  TSqliteConnection db(PathOf("tx.db3"), TSqliteOpenMode::ReadWriteCreate);
  db.ExecScript(u"CREATE TABLE T (a)");
  {
    TSqliteTransaction tx(db);
    db.Exec(u"INSERT INTO T VALUES (?)", 1);
    EXPECT_TRUE(db.InTransaction());
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM T"), 0);
  {
    TSqliteTransaction tx(db);
    db.Exec(u"INSERT INTO T VALUES (?)", 2);
    tx.Commit();
    EXPECT_FALSE(tx.IsActive());
  }
  try {
    TSqliteTransaction tx(db);
    db.Exec(u"INSERT INTO T VALUES (?)", 3);
    throw std::runtime_error("failure in the middle");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(RowsOf(db, QStringLiteral("SELECT a FROM T")), (TRows{{QVariant(2LL)}}));
  // A second writer waits out the busy timeout and then gets SQLITE_BUSY.
  TSqliteConnection other(db.Path(), TSqliteOpenMode::ReadWrite);
  TSqliteTransaction tx(db);
  try {
    // The failure comes from the constructor, so a transaction takes the write lock when it
    // begins, while db's transaction still holds it.
    TSqliteTransaction blocked(other);
    FAIL() << "two write transactions at once";
  } catch (const ESqliteError& e) {
    EXPECT_EQ(e.Code(), SQLITE_BUSY);
  }
}

TEST_F(SqliteTest, KnowsWhichFilesAreOpenInThisProcess) {
  const QString path = PathOf("open.db3");
  EXPECT_FALSE(TSqliteConnection::IsOpenInProcess(path));
  TSqliteConnection a(path, TSqliteOpenMode::ReadWriteCreate);
  // Another spelling of the same file counts too.
  EXPECT_TRUE(TSqliteConnection::IsOpenInProcess(fDir.path() + QStringLiteral("/./open.db3")));
  TSqliteConnection b(path, TSqliteOpenMode::ReadOnly);
  TSqliteConnection moved = std::move(a);
  b.Close();
  EXPECT_TRUE(TSqliteConnection::IsOpenInProcess(path));
  moved.Close();
  EXPECT_FALSE(TSqliteConnection::IsOpenInProcess(path));
}

TEST_F(SqliteTest, CloseWithALiveStatementReportsBusyAndStaysSafe) {
  TSqliteConnection db(PathOf("c.db3"), TSqliteOpenMode::ReadWriteCreate);
  auto st = std::make_unique<TSqliteStatement>(db.Prepare(u"SELECT 1"));
  // Close with a statement still prepared returns SQLITE_BUSY, yet the connection reports closed
  // at once.
  EXPECT_EQ(db.Close(), SQLITE_BUSY);
  EXPECT_FALSE(db.IsOpen());
  st.reset();  // SQLite frees the connection with its last statement (checked by the sanitizers)
}

TEST_F(SqliteTest, ScriptsAndTails) {
  TSqliteConnection db(PathOf("s.db3"), TSqliteOpenMode::ReadWriteCreate);
  // ExecScript runs each statement in turn, across the newline and up to the trailing comment: 1 +
  // 2 = 3.
  db.ExecScript(u"CREATE TABLE A (x); INSERT INTO A VALUES (1);\n INSERT INTO A VALUES (2); -- done");
  EXPECT_EQ(db.QueryInt(u"SELECT sum(x) FROM A"), 3);
  // Prepare compiles only the first statement and keeps the rest as the tail; text with no
  // statement gives an invalid statement rather than an error.
  TSqliteStatement st = db.Prepare(u"SELECT 1; DROP TABLE A");
  EXPECT_EQ(st.Tail().trimmed(), QStringLiteral("DROP TABLE A"));
  EXPECT_FALSE(db.Prepare(u"  -- nothing").IsValid());
}

TEST_F(SqliteTest, OnlineBackupCopiesTheWholeDatabase) {
  TSqliteConnection src(PathOf("src.db3"), TSqliteOpenMode::ReadWriteCreate);
  src.ExecScript(u"CREATE TABLE T (a, b)");
  TSqliteStatement ins = src.Prepare(u"INSERT INTO T VALUES (?, ?)");
  {
    TSqliteTransaction tx(src);
    for (int i = 0; i < 2000; ++i) {  // many pages, many steps
      ins.BindAll(i, QString(200, QLatin1Char('x')));
      ins.Execute();
      ins.Reset();
    }
    tx.Commit();
  }
  TSqliteConnection dst(PathOf("dst.db3"), TSqliteOpenMode::ReadWriteCreate);
  dst.ExecScript(u"CREATE TABLE Old (z)");
  // The copy replaces the whole target, so its table Old is gone and T holds all 2000 rows.
  EXPECT_EQ(SqliteBackup(dst, src, 10), TBackupEnd::Done);
  EXPECT_EQ(dst.QueryInt(u"SELECT count(*) FROM T"), 2000);
  EXPECT_FALSE(dst.HasTable(QStringLiteral("Old")));

  WriteBytes(PathOf("junk.db3"), QByteArray(8192, 'j'));
  // Opening the junk file read-only succeeds, and the copy from it then ends Incomplete.
  TSqliteConnection junk(PathOf("junk.db3"), TSqliteOpenMode::ReadOnly);
  EXPECT_EQ(SqliteBackup(dst, junk, 10), TBackupEnd::Incomplete);
  // A failed copy leaves the target as it was.
  EXPECT_EQ(dst.QueryInt(u"SELECT count(*) FROM T"), 2000);
}

}  // namespace
