/*
 * Tests the control link classes, which tie a widget property named by a string to a variable, a
 * fixed character buffer or a getter and setter pair. A link copies the value one way or the other
 * only when asked. Each test builds links, calls ToControl to push the bound values into the
 * widgets, changes the widgets, then calls FromControl and checks the variables. The property is
 * checked when the link is constructed, so a wrong name, type or access throws EControlLink before
 * any copy. Widgets need the application object, so every test starts with UiApp.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "UiTestApp.h"
#include "ui/ControlLinks.h"

class ControlLinksTest : public TUiTest {
 protected:
  // The application object must exist before the test body creates any widget.
  void SetUp() override { UiApp(); }
};

// The constructor checks the property, and the message quotes the widget's objectName and the
// property name.
TEST_F(ControlLinksTest, MissingOrMistypedPropertyRaises) {
  QLineEdit edit;
  edit.setObjectName("NameEdit");
  QString s;
  bool b = false;
  int32_t i = 0;
  try {
    TStringControlLink link(&edit, "Caption", &s);
    // Reached only if the constructor accepts a property the widget lacks.
    FAIL() << "no exception";
  } catch (const EControlLink& e) {
    EXPECT_EQ(e.Message(), "Control link: \"NameEdit\" has no property \"Caption\".");
  }
  EXPECT_THROW(TBoolControlLink(&edit, "text", &b), EControlLink);        // text, not Boolean
  EXPECT_THROW(TIntegerControlLink(&edit, "text", &i), EControlLink);     // text without functions
  // maxLength is an int property, so the text conversion functions are rejected; a pair of
  // converters is accepted only with a string property.
  EXPECT_THROW(TIntegerControlLink(&edit, "maxLength", [](const QString&) { return 0; },
                                   [](int) { return QString(); }, &i),
               EControlLink);                                              // functions need a text
  EXPECT_THROW(TStringControlLink(&edit, "selectedText", &s), EControlLink);  // read-only
  // An int property bound straight to an int32_t needs no converters.
  EXPECT_NO_THROW(TIntegerControlLink(&edit, "maxLength", &i));
}

TEST_F(ControlLinksTest, ToAndFromControl) {
  QCheckBox check;
  QSpinBox spin;
  spin.setRange(0, 1000);
  QDoubleSpinBox amount;
  amount.setRange(-1000, 1000);
  amount.setDecimals(2);
  QLineEdit edit;
  bool flag = true;
  int16_t count = 300;
  uint8_t byte = 200;
  // Raw currency values here are ten-thousandths: 125000 / 10000 = 12.5 in the spin box, and -3.25
  // read back gives -32500.
  int64_t fee = 125000;  // 12.50
  QString yes = "Y";
  bool yesFlag = false;

  TBoolControlLink boolLink(&check, "checked", &flag);
  TIntegerControlLink intLink(&spin, "value", &count);
  TCurrencyControlLink currLink(&amount, "value", &fee);
  // The converters let a bool live in a text property: false writes "N", and only the exact text
  // "Y" reads back as true.
  TBoolControlLink textBool(&edit, "text", [](const QString& s) { return s == "Y"; },
                            [](bool v) { return QString(v ? "Y" : "N"); }, &yesFlag);
  boolLink.ToControl();
  intLink.ToControl();
  currLink.ToControl();
  textBool.ToControl();
  EXPECT_TRUE(check.isChecked());
  EXPECT_EQ(spin.value(), 300);
  EXPECT_DOUBLE_EQ(amount.value(), 12.5);
  EXPECT_EQ(edit.text(), "N");

  check.setChecked(false);
  spin.setValue(999);
  amount.setValue(-3.25);
  edit.setText("Y");
  boolLink.FromControl();
  intLink.FromControl();
  currLink.FromControl();
  textBool.FromControl();
  EXPECT_FALSE(flag);
  EXPECT_EQ(count, 999);
  EXPECT_EQ(fee, -32500);
  EXPECT_TRUE(yesFlag);

  // 99999900 raw is 9999.99, above the spin box's range of ±1000, so the spin box clamps what it
  // receives.
  Currency paid = Currency::FromRaw(99999900);
  TCurrencyControlLink paidLink(&amount, "value", &paid);
  paidLink.ToControl();
  EXPECT_DOUBLE_EQ(amount.value(), 1000.0);  // the spin box's maximum
  amount.setValue(42.05);
  paidLink.FromControl();
  // 42.05 in the spin box scales to exactly 420500 raw units.
  EXPECT_EQ(paid.Raw(), 420500);

  // The same spin box can take a second link; the uint8_t target is written and read as an
  // unsigned value.
  TByteControlLink byteLink(&spin, "value", &byte);
  byteLink.ToControl();
  EXPECT_EQ(spin.value(), 200);  // unsigned, not -56
  spin.setValue(17);
  byteLink.FromControl();
  EXPECT_EQ(byte, 17);
  // Size is the byte width of the bound variable.
  EXPECT_EQ(byteLink.Size(), 1);
}

TEST_F(ControlLinksTest, FixedBuffersCutTheText) {
  QLineEdit edit;
  char nation[4] = "SUI";
  char16_t team[6] = u"Alpha";
  // The length 4 counts the terminator, so FromControl stores at most three characters and cuts
  // "AUSTRIA" to "AUS".
  TStringControlLink nationLink(&edit, "text", nation, 4);
  nationLink.ToControl();
  EXPECT_EQ(edit.text(), "SUI");
  edit.setText("AUSTRIA");
  nationLink.FromControl();
  EXPECT_STREQ(nation, "AUS");  // three characters and the zero

  // The length is in char16_t units: five characters plus the terminator, so "Zürich Ski Club"
  // becomes "Züric".
  TStringControlLink teamLink(&edit, "text", team, 6);
  teamLink.ToControl();
  EXPECT_EQ(edit.text(), "Alpha");
  edit.setText(QString::fromUtf8("Zürich Ski Club"));
  teamLink.FromControl();
  EXPECT_EQ(QString::fromUtf16(team), QString::fromUtf8("Züric"));

  QString stored = "via methods";
  // With TStringMethods, ToControl calls the getter and FromControl calls the setter; no variable
  // is bound.
  TStringControlLink methods(&edit, "text", TStringMethods{[&] { return stored; }, [&](const QString& s) { stored = s; }});
  methods.ToControl();
  EXPECT_EQ(edit.text(), "via methods");
  edit.setText("changed");
  methods.FromControl();
  EXPECT_EQ(stored, "changed");
}

TEST_F(ControlLinksTest, ComboBoxTextSelectsTheMatchingItem) {
  QComboBox list;
  list.addItems({"Slalom", "Giant Slalom", "Downhill"});
  list.setCurrentIndex(0);
  QString value = "Downhill";
  // On a combo box, currentText is matched against the items rather than written as text.
  TStringControlLink link(&list, "currentText", &value);
  link.ToControl();
  EXPECT_EQ(list.currentIndex(), 2);
  value = "Super-G";  // not in a list-only box: nothing selected
  link.ToControl();
  EXPECT_EQ(list.currentIndex(), -1);
  // With no item selected, currentText is empty, so FromControl clears the variable.
  link.FromControl();
  EXPECT_EQ(value, "");

  QComboBox editable;
  editable.setEditable(true);
  editable.addItems({"Alpha", "Beta"});
  TStringControlLink editLink(&editable, "currentText", &value);
  value = "Gamma";  // an editable one shows the text
  editLink.ToControl();
  EXPECT_EQ(editable.currentText(), "Gamma");
  // The match ignores case, so "beta" selects item 1, "Beta".
  value = "beta";
  editLink.ToControl();
  EXPECT_EQ(editable.currentIndex(), 1);
}

TEST_F(ControlLinksTest, DateLinks) {
  QDateEdit dateEdit;
  TDateTime when = 45000.0;  // 2023-03-15
  TDateControlLink link(&dateEdit, "date", &when);
  link.ToControl();
  EXPECT_EQ(dateEdit.date(), QDate(2023, 3, 15));
  dateEdit.setDate(QDate(2024, 2, 29));
  link.FromControl();
  // 2023-03-15 to 2024-02-29 is 351 days, and 45000 + 351 = 45351.
  EXPECT_DOUBLE_EQ(when, 45351.0);

  QLineEdit edit;
  // The text link stores the day count itself; QString::number prints 45351.0 as "45351".
  TDateControlLink textLink(&edit, "text", [](const QString& s) { return s.toDouble(); },
                            [](TDateTime v) { return QString::number(v); }, &when);
  textLink.ToControl();
  EXPECT_EQ(edit.text(), "45351");
}
