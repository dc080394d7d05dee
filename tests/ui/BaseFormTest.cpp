/*
 * Tests TBaseForm mixed into a QWidget. A fake persistence server, installed for the fixture's
 * lifetime by TScopedPersistenceServer, holds stored placements keyed by object name. The form
 * applies a stored placement when shown, but falls back to its design rectangle when the stored
 * one is too small, too large or unreadable. It stores its placement again when destroyed. Scaling
 * from a design text height runs once in FormCreate and reports through OnScale. Read-only and
 * disabled edits are given panel colours, and button icons are taken by name.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "FakePersistenceServer.h"
#include "UiTestApp.h"
#include "common/Exception.h"
#include "ui/BaseForm.h"
#include "ui/ButtonIcons.h"
#include "ui/EditControl.h"

namespace {

// The design rectangle 20, 20, 300, 200 set here is what placement falls back to whenever a stored
// one is rejected.
class TTestForm : public QWidget, public TBaseForm {
 public:
  explicit TTestForm(const char* name) : TBaseForm(this) {
    setObjectName(name);
    setGeometry(20, 20, 300, 200);
    auto* layout = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    layout->addWidget(edit);
    button = new QPushButton("OK", this);
    layout->addWidget(button);
  }
  QLineEdit* edit;
  QPushButton* button;
  int scaleCalls = 0;
  int mv = 0, dv = 0, mh = 0, dh = 0;

 protected:
  // Records each call and its arguments so the tests can check what FormCreate passed: mv and dv
  // for vertical, mh and dh for horizontal.
  void OnScale(int amv, int adv, int amh, int adh) override {
    ++scaleCalls;
    mv = amv, dv = adv, mh = amh, dh = adh;
  }
};

class BaseFormTest : public TUiTest {
 protected:
  void SetUp() override { UiApp(); }
  // A form designed for the current text size, so that nothing is scaled.
  static std::unique_ptr<TTestForm> MakeForm(const char* name) {
    auto f = std::make_unique<TTestForm>(name);
    // Design height equal to the current text height means a ratio of one, so FormCreate scales
    // nothing.
    f->SetDesignFH(f->ManageWindowSize().NewTextHeight());
    return f;
  }
  QRect Screen() const { return QGuiApplication::primaryScreen()->geometry(); }
  TFakePersistenceServer store;
  // Declared after store, so the scope is removed before the fake store it points to is destroyed.
  TScopedPersistenceServer scope{store};
};

}  // namespace

TEST_F(BaseFormTest, StoredPlacementIsAppliedUnderTheRules) {
  const int w = Screen().width();
  // stored holds left, top, right, bottom and state; for "Fits", 450 - 50 and 340 - 40 give the
  // expected 400 x 300.
  struct {
    const char* name;
    TStoredPlacement stored;
    QRect expected;
  } cases[] = {
      {"Fits", {50, 40, 450, 340, 0}, QRect(50, 40, 400, 300)},
      {"Tiny", {10, 10, 60, 60, 0}, QRect(20, 20, 300, 200)},  // 50 x 50: design position kept
      {"Huge", {0, 0, w + 10, 300, 0}, QRect(20, 20, 300, 200)},
      {"PastRight", {w - 100, 40, w + 300, 340, 0}, QRect(w - 400, 40, 400, 300)},
      {"Minimised", {50, 40, 450, 340, 1}, QRect(50, 40, 400, 300)},
  };
  // For "PastRight", the 400-wide form is moved left so its right edge meets the screen edge at w;
  // "Minimised" state 1 comes back as a normal window.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Placements are keyed by the form's object name, which MakeForm sets from c.name.
    store.positions[c.name] = c.stored;
    auto form = MakeForm(c.name);
    form->show();
    EXPECT_EQ(form->geometry(), c.expected);
    EXPECT_FALSE(form->isMinimized());
  }
}

TEST_F(BaseFormTest, MaximisedIsRestoredAndTheNormalSizeKept) {
  // State 2 is the maximised case; the rectangle is the normal placement kept for when the window
  // is restored.
  store.positions["Big"] = {50, 40, 450, 340, 2};
  {
    auto form = MakeForm("Big");
    form->show();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
  }
  // Stored again on destruction: still maximised, with its normal rectangle.
  EXPECT_EQ(store.positions["Big"].state, 2);
  EXPECT_EQ(store.positions["Big"].left, 50);
  EXPECT_EQ(store.positions["Big"].right, 450);
}

TEST_F(BaseFormTest, PlacementIsStoredWhenTheFormGoes) {
  {
    auto form = MakeForm("Moving");
    ASSERT_TRUE(ShowActive(form.get()));
    form->setGeometry(70, 60, 350, 250);
    // Lets the geometry change be processed before the block ends and the form stores its
    // placement.
    QTest::qWait(10);
  }
  ASSERT_TRUE(store.positions.contains("Moving"));
  const auto& p = store.positions["Moving"];
  EXPECT_EQ(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), QRect(70, 60, 350, 250));
  EXPECT_EQ(p.state, 0);
  // A form never shown and never placed stores nothing; one without a name is not asked.
  const int saves = store.saves;
  { auto hidden = MakeForm("Hidden"); hidden->FormCreate(); }
  EXPECT_FALSE(store.positions.contains("Hidden"));
  { auto unnamed = MakeForm(""); unnamed->show(); }
  EXPECT_EQ(store.saves, saves + 1);
}

TEST_F(BaseFormTest, CorruptStoredValueKeepsTheDesignPosition) {
  // The load fails; show must not throw, the design rectangle stays, and loads == 1 proves the
  // load was attempted once.
  store.failLoad = true;
  auto form = MakeForm("Corrupt");
  EXPECT_NO_THROW(form->show());
  EXPECT_EQ(form->geometry(), QRect(20, 20, 300, 200));
  EXPECT_EQ(store.loads, 1);
}

TEST_F(BaseFormTest, ScalesDesignedSizesToTheTextSize) {
  TTestForm form("Scaled");
  const int now = form.ManageWindowSize().NewTextHeight();
  ASSERT_GT(now, 0);
  // With now = 16, dv is 32, so 100 becomes (1616 - 1) / 32 = 50 in integer division.
  form.SetDesignFH(now * 2);  // designed for text twice as high: everything halves
  form.Constraints().MinWidth = 200;
  form.FormCreate();
  EXPECT_EQ(form.scaleCalls, 1);
  EXPECT_EQ(form.mv, now);
  EXPECT_EQ(form.dv, now * 2);
  EXPECT_EQ(form.ScaleV(100), (now * 101 - 1) / (now * 2));
  // MinWidth was set before FormCreate, so it comes out scaled horizontally like the other sizes.
  EXPECT_EQ(form.minimumWidth(), form.ScaleH(200));
  EXPECT_EQ(form.ScaleV(0), 0);
  form.FormCreate();  // once only
  EXPECT_EQ(form.scaleCalls, 1);

  auto same = MakeForm("NotScaled");
  same->FormCreate();
  // Equal design and current heights: OnScale is never called and ScaleV returns its input.
  EXPECT_EQ(same->scaleCalls, 0);
  EXPECT_EQ(same->ScaleV(100), 100);
}

TEST_F(BaseFormTest, ReadOnlyAndDisabledEditsLookAlike) {
  auto form = MakeForm("Edits");
  form->show();
  QLineEdit* edit = form->edit;
  // The edit gets a TEditControl child, which is what changes its palette.
  ASSERT_NE(edit->findChild<TEditControl*>(), nullptr);
  const QColor editable = edit->palette().color(QPalette::Active, QPalette::Base);
  const QColor panel = form->palette().color(QPalette::Active, QPalette::Window);
  // If the two colours were equal, the read-only check below could not tell them apart.
  ASSERT_NE(editable, panel);
  edit->setReadOnly(true);
  EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base), panel);
  edit->setReadOnly(false);
  EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base), editable);
  edit->setEnabled(false);
  // Disabled text is gray and the disabled base matches the form's disabled window colour.
  EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::gray));
  EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Base), form->palette().color(QPalette::Disabled, QPalette::Window));
  // Enabling the container enables the edit disabled on its own.
  EnableContainer(form.get(), true);
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base), editable);
}

TEST_F(BaseFormTest, ButtonIcons) {
  auto form = MakeForm("Icons");
  QPushButton other("Save", form.get());
  // Icons are matched to buttons by position: the first name goes to the first button.
  form->SetBtnIcons({form->button, &other}, {"TICK", "HARD_DRIVE"});
  EXPECT_FALSE(form->button->icon().isNull());
  EXPECT_FALSE(other.icon().isNull());
  for (const QString& name : ButtonIconNames()) EXPECT_FALSE(ButtonIcon(name).pixmap(16).isNull()) << name.toStdString();
  // An unknown icon name throws rather than giving an empty icon.
  EXPECT_THROW(ButtonIcon("SMILEY"), EGatelogError);
}
