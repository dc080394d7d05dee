/*
 * Tests TCheckDialog, whose range checks are bound to line edits. Messages go to a
 * TScriptedPrompt, which logs them instead of showing them. A wrong field shows its message when
 * it is left by Tab, when OK or another button is pressed, or when Enter is hit. Cancel closes
 * without a message. While an error stands, OK is disabled, the status label turns red and the
 * focus returns to the wrong field. Control links copy variables into the fields on Execute(true)
 * and back only when the dialog closes with OK. WhenModal runs its lambda once the dialog is modal
 * and sets the returned flag when it has run.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "UiTestApp.h"
#include "common/Prompt.h"
#include "ui/CheckDialog.h"
#include "ui/ControlLinks.h"

namespace {

// The raw format with two %d placeholders; kAgeText is what it reads once filled with 1 and 99.
const QString kAgeMsg = QStringLiteral("Age must be between %d and %d.");
const QString kAgeText = QStringLiteral("Age must be between 1 and 99.");

// A dialog with two checked fields, a free one, a Browse button and OK/Cancel.
class TAgeDialog : public TCheckDialog {
 public:
  TAgeDialog() {
    setObjectName("AgeDialog");
    auto* layout = new QVBoxLayout(this);
    // Creates the three edits and gives each the object name the tests look up.
    for (auto [edit, name] : {std::pair{&age, "AgeEdit"}, {&year, "YearEdit"}, {&notes, "NotesEdit"}}) {
      *edit = new QLineEdit(this);
      (*edit)->setObjectName(name);
      layout->addWidget(*edit);
    }
    browse = new QPushButton("Browse", this);
    browse->setObjectName("BrowseBtn");
    layout->addWidget(browse);
    status = new QLabel(this);
    layout->addWidget(status);
    // The button box supplies buttons named "OKBtn" and "CancelBtn", which Btn finds by name.
    layout->addWidget(MakeButtonBox());
    // The status label is where the red error colour is shown.
    SetStatusBar(status);
    AddIntegerCheck(age, kAgeMsg, 1, 99);
    // The trailing true lets the year stay blank.
    AddIntegerCheck(year, "Year must be between %d and %d.", 1900, 2050, true);
  }
  QPushButton* Btn(const char* name) { return findChild<QPushButton*>(name); }
  QLineEdit* age;
  QLineEdit* year;
  QLineEdit* notes;
  QPushButton* browse;
  QLabel* status;
};

class CheckDialogTest : public TUiTest {
 protected:
  void SetUp() override { UiApp(); }
  // Puts the focus in a field and types text into it.
  static void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Counts only Error entries, in case the log holds other message types.
  int Errors() const {
    int n = 0;
    for (const auto& e : prompt.Log()) n += e.type == TMsgType::Error;
    return n;
  }
  TScriptedPrompt prompt;
  // Installs prompt for the fixture's lifetime so the dialog's messages land in its log.
  TScopedPrompt scope{prompt};
};

}  // namespace

TEST_F(CheckDialogTest, LeavingAWrongFieldForCancelClosesWithoutAMessage) {
  TAgeDialog dlg;
  auto ran = WhenModal(&dlg, [&] {
    TypeInto(dlg.age, "abc");
    // Cancel with "abc" in a checked field still closes and logs nothing.
    QTest::mouseClick(dlg.Btn("CancelBtn"), Qt::LeftButton);
  });
  EXPECT_FALSE(dlg.Execute(false));
  ASSERT_TRUE(*ran);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(prompt.Log().size(), 0u);
}

TEST_F(CheckDialogTest, ClickingOKShowsTheMessageKeepsTheDialogAndFixingReenablesOK) {
  TAgeDialog dlg;
  bool openAfterOK = false, okEnabledAfterError = true, focusBack = false, okEnabledAfterFix = false;
  QString statusColour;
  auto ran = WhenModal(&dlg, [&] {
    TypeInto(dlg.age, "0");
    QTest::mouseClick(dlg.Btn("OKBtn"), Qt::LeftButton);
    // Lets queued focus and message handling finish before the state is read.
    QTest::qWait(20);
    openAfterOK = dlg.isVisible();
    okEnabledAfterError = dlg.Btn("OKBtn")->isEnabled();
    focusBack = dlg.age->hasFocus();
    // Captured while the error stands; after the fix the colour is no longer red.
    statusColour = dlg.status->palette().color(QPalette::Window).name();
    // Fix it and leave the field with Tab.
    dlg.age->selectAll();
    QTest::keyClicks(dlg.age, "42");
    // Leaving the fixed field with Tab rechecks it, and the pass enables OK again.
    QTest::keyClick(dlg.age, Qt::Key_Tab);
    QTest::qWait(20);
    okEnabledAfterFix = dlg.Btn("OKBtn")->isEnabled();
    QTest::mouseClick(dlg.Btn("OKBtn"), Qt::LeftButton);
  });
  EXPECT_TRUE(dlg.Execute(false));
  ASSERT_TRUE(*ran);
  EXPECT_TRUE(openAfterOK);
  EXPECT_FALSE(okEnabledAfterError);
  EXPECT_TRUE(focusBack);
  EXPECT_EQ(statusColour, QColor(Qt::red).name());
  EXPECT_TRUE(okEnabledAfterFix);
  ASSERT_EQ(prompt.Log().size(), 1u);  // shown once, when OK was clicked
  EXPECT_EQ(prompt.Log()[0].text, kAgeText);
  EXPECT_EQ(prompt.Log()[0].type, TMsgType::Error);
  EXPECT_NE(dlg.status->palette().color(QPalette::Window), QColor(Qt::red));
}

TEST_F(CheckDialogTest, TabOutOfAWrongFieldShowsTheMessageAndReturnsTheFocus) {
  TAgeDialog dlg;
  ASSERT_TRUE(ShowActive(&dlg));
  // Surrounding spaces are trimmed, leaving 150, which is above 99; the cursor ends at 3, after
  // the last digit.
  TypeInto(dlg.age, "  150 ");
  QTest::keyClick(dlg.age, Qt::Key_Tab);
  // QTRY_COMPARE waits, since the message may arrive after the key event returns.
  QTRY_COMPARE(prompt.Log().size(), size_t{1});
  EXPECT_EQ(prompt.Log()[0].text, kAgeText);
  EXPECT_TRUE(dlg.age->hasFocus());
  EXPECT_EQ(dlg.age->text(), "150");  // trimmed and written back
  EXPECT_EQ(dlg.age->cursorPosition(), 3);
  EXPECT_FALSE(dlg.Btn("OKBtn")->isEnabled());
  // ErrorControl names the field that holds the current error.
  EXPECT_EQ(dlg.ErrorControl(), dlg.age);
  // Leaving the same wrong field again does not repeat the message.
  QTest::keyClick(dlg.age, Qt::Key_Tab);
  QTest::qWait(20);
  EXPECT_EQ(prompt.Log().size(), 1u);
  dlg.reject();
}

TEST_F(CheckDialogTest, AnotherButtonShowsTheMessageAtOnce) {
  TAgeDialog dlg;
  int browsed = 0;
  ASSERT_TRUE(ShowActive(&dlg));
  dlg.SetButtonOnClick(dlg.browse, [&] { ++browsed; });
  TypeInto(dlg.age, "abc");
  // Only a press: the message and the focus change come before the button is released.
  QTest::mousePress(dlg.browse, Qt::LeftButton);
  QTRY_COMPARE(Errors(), 1);
  EXPECT_TRUE(dlg.age->hasFocus());
  QTest::mouseRelease(dlg.browse, Qt::LeftButton);
  dlg.reject();
}

TEST_F(CheckDialogTest, AllowBlankAndTheOtherFieldsAreCheckedAgain) {
  TAgeDialog dlg;
  ASSERT_TRUE(ShowActive(&dlg));
  // The year may stay blank.
  TypeInto(dlg.age, "30");
  // An empty year passes because blanks are allowed for it.
  TypeInto(dlg.year, "");
  QTest::keyClick(dlg.year, Qt::Key_Tab);
  QTest::qWait(20);
  EXPECT_EQ(prompt.Log().size(), 0u);
  // A wrong year, then the age field: fixing the year brings no error from the age field,
  // which was never left.
  TypeInto(dlg.year, "1800");
  QTest::keyClick(dlg.year, Qt::Key_Tab);
  QTRY_COMPARE(Errors(), 1);
  EXPECT_EQ(prompt.Log()[0].text, "Year must be between 1900 and 2050.");
  dlg.year->selectAll();
  QTest::keyClicks(dlg.year, "1990");
  QTest::keyClick(dlg.year, Qt::Key_Tab);
  QTest::qWait(20);
  EXPECT_EQ(Errors(), 1);
  // Age holds 30 and the year is fixed, so no error remains and OK is enabled.
  EXPECT_TRUE(dlg.Btn("OKBtn")->isEnabled());
  EXPECT_FALSE(dlg.HasError());
  dlg.reject();
}

TEST_F(CheckDialogTest, EnterRunsTheCloseCheckOnTheActiveField) {
  TAgeDialog dlg;
  auto ran = WhenModal(&dlg, [&] {
    TypeInto(dlg.age, "7");
    TypeInto(dlg.year, "3000");
    // Enter: OK is the default button; its check finds the wrong year and stays open.
    QTest::keyClick(dlg.year, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Errors(), 1);
    EXPECT_TRUE(dlg.year->hasFocus());
    // OK is now disabled: Enter checks the field again; fixed, it enables OK.
    dlg.year->selectAll();
    QTest::keyClicks(dlg.year, "2000");
    // With OK disabled, Enter rechecks the field; 2000 passes, so OK is enabled and the next
    // Return accepts.
    QTest::keyClick(dlg.year, Qt::Key_Return);
    EXPECT_TRUE(dlg.Btn("OKBtn")->isEnabled());
    QTest::keyClick(dlg.year, Qt::Key_Return);
  });
  EXPECT_TRUE(dlg.Execute(false));
  ASSERT_TRUE(*ran);
  // The whole run logs one error, from the first Return.
  EXPECT_EQ(Errors(), 1);
}

// Notes has no check; OK still checks the untouched age field and moves the focus there.
TEST_F(CheckDialogTest, OKChecksFieldsThatWereNeverVisited) {
  TAgeDialog dlg;
  auto ran = WhenModal(&dlg, [&] {
    dlg.notes->setFocus();
    QTest::keyClicks(dlg.notes, "hello");
    QTest::mouseClick(dlg.Btn("OKBtn"), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.age->hasFocus());
    dlg.reject();
  });
  EXPECT_FALSE(dlg.Execute(false));
  ASSERT_TRUE(*ran);
  ASSERT_EQ(Errors(), 1);
  EXPECT_EQ(prompt.Log()[0].text, kAgeText);
}

TEST_F(CheckDialogTest, LinksCopyInOnExecuteAndBackOnlyOnOK) {
  TAgeDialog dlg;
  QString notes = "first";
  int32_t age = 30;
  // Links the notes text to a QString; the integer link takes converters from text to int and from
  // int to text.
  dlg.AddLink<TStringControlLink>(dlg.notes, "text", &notes);
  dlg.AddLink<TIntegerControlLink>(dlg.age, "text", [](const QString& s) { return s.toInt(); },
                                   [](int v) { return QString::number(v); }, &age);
  QString shown;
  auto ran = WhenModal(&dlg, [&] {
    shown = dlg.notes->text() + "/" + dlg.age->text();
    TypeInto(dlg.notes, "second");
    TypeInto(dlg.age, "31");
    QTest::mouseClick(dlg.Btn("CancelBtn"), Qt::LeftButton);
  });
  // Execute(true) copies the variables in; Cancel leaves both at their first values.
  EXPECT_FALSE(dlg.Execute(true));
  ASSERT_TRUE(*ran);
  EXPECT_EQ(shown, "first/30");
  EXPECT_EQ(notes, "first");
  EXPECT_EQ(age, 30);
  EXPECT_FALSE(dlg.DialogOK());

  ran = WhenModal(&dlg, [&] {
    shown = dlg.notes->text();
    TypeInto(dlg.notes, "third");
    TypeInto(dlg.age, "32");
    QTest::mouseClick(dlg.Btn("OKBtn"), Qt::LeftButton);
  });
  EXPECT_TRUE(dlg.Execute(true));
  ASSERT_TRUE(*ran);
  EXPECT_EQ(shown, "first");  // Execute wrote the variable in again
  EXPECT_EQ(notes, "third");
  EXPECT_EQ(age, 32);
  EXPECT_TRUE(dlg.DialogOK());
}

TEST_F(CheckDialogTest, CurrencyFieldWithItsSymbolAndItsConversionError) {
  TCheckDialog dlg;
  auto* fee = new QLineEdit(&dlg);
  auto* other = new QLineEdit(&dlg);
  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(fee);
  layout->addWidget(other);
  layout->addWidget(dlg.MakeButtonBox());
  // Bounds are in ten-thousandths, so 99999900 is 9999.99; the trailing arguments disallow blanks
  // and ask for the symbol.
  dlg.AddCurrencyCheck(fee, "Amount Paid must be between 0.00 and 9999.99.", 0, 99999900, false, true);
  ASSERT_TRUE(ShowActive(&dlg));
  fee->setFocus();
  QTest::keyClicks(fee, "12.5");
  QTest::keyClick(fee, Qt::Key_Tab);
  QTest::qWait(20);
  // Leaving a valid amount rewrites it with the symbol and two decimals.
  EXPECT_EQ(fee->text(), "$12.50");
  EXPECT_EQ(prompt.Log().size(), 0u);
  fee->setFocus();
  fee->selectAll();
  QTest::keyClicks(fee, "12,5");
  QTest::keyClick(fee, Qt::Key_Tab);
  QTRY_COMPARE(Errors(), 1);
  // A text that is not an amount gets the conversion message, which quotes it as typed, instead of
  // the range message.
  EXPECT_EQ(prompt.Log()[0].text, "\"12,5\" is not a valid amount.");
  EXPECT_TRUE(dlg.HasError());  // OK cannot take it
  dlg.reject();
}

TEST_F(CheckDialogTest, ControlWithoutTextIsAnInternalError) {
  TCheckDialog dlg;
  QWidget plain(&dlg);
  plain.setObjectName("Plain");
  try {
    // A widget with no text property makes the check throw ECheckDialog naming the object.
    dlg.CheckIntegerControl(&plain, kAgeMsg, 1, 99);
    FAIL() << "no exception";
  } catch (const ECheckDialog& e) {
    EXPECT_EQ(e.Message(), "INTERNAL: No Text property for \"Plain\".");
  }
}
