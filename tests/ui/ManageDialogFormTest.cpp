/*
 * Tests TManageDialogForm. It keeps a reference to one record of the caller's type, copies whole
 * records in and out of it, and runs a list of control links. DialogName comes from the form's
 * objectName. Copying before SetRecord, or with a different type, throws.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "ui/logic/ManageDialogForm.h"

namespace {

struct TTestRecord {
  QString name;
  int count = 0;
};

// Records the order in which links run.
class TOrderLink : public IControlLink {
 public:
  // Appends the id in lower case for ToControl and in upper case for FromControl, so the log shows
  // both the order and the direction.
  TOrderLink(QString& log, char id) : fLog(log), fId(id) {}
  void ToControl() override { fLog += QLatin1Char(fId); }
  void FromControl() override { fLog += QChar(QLatin1Char(fId)).toUpper(); }

 private:
  QString& fLog;
  char fId;
};

}  // namespace

TEST(ManageDialogForm, RecordCopiedInAndOutAsAWhole) {
  QObject form;
  form.setObjectName("ForerunnerDialog");
  TTestRecord dialogRecord;
  TManageDialogForm m(&form);
  EXPECT_FALSE(m.HasDialogRecord());
  m.SetRecord(dialogRecord);
  IManageDialog& dlg = m;
  EXPECT_TRUE(dlg.HasDialogRecord());
  EXPECT_EQ(dlg.DialogName(), "ForerunnerDialog");
  // RecordSize is the size of the type passed to SetRecord.
  EXPECT_EQ(m.RecordSize(), sizeof(TTestRecord));

  // CopyToDialog overwrites dialogRecord, the variable registered by SetRecord.
  dlg.CopyToDialog(TTestRecord{"Alpha", 3});
  EXPECT_EQ(dialogRecord.name, "Alpha");
  dialogRecord.count = 7;
  TTestRecord out;
  dlg.CopyFromDialog(out);
  EXPECT_EQ(out.name, "Alpha");
  EXPECT_EQ(out.count, 7);
  // Another type is a programming error.
  int wrong = 0;
  EXPECT_ANY_THROW(dlg.CopyFromDialog(wrong));
}

TEST(ManageDialogForm, NoRecordIsAProgrammingError) {
  TManageDialogForm m(nullptr);
  TTestRecord r;
  EXPECT_ANY_THROW(m.CopyToDialog(r));
}

TEST(ManageDialogForm, LinksRunNewestFirst) {
  QString log;
  TManageDialogForm m(nullptr);
  m.AddControlLink(std::make_unique<TOrderLink>(log, 'a'));
  m.AddControlLink(std::make_unique<TOrderLink>(log, 'b'));
  m.AddControlLink(std::make_unique<TOrderLink>(log, 'c'));
  m.LinksToControls();
  m.LinksFromControls();
  // Both directions run the links newest first, hence "cba" then "CBA".
  EXPECT_EQ(log, "cbaCBA");
}
