/*
 * Shows real modal message boxes through MessageDlg, MessageDlgPos and Prompt(), and answers them
 * from a timer. AnswerNextBox queues a callback before the blocking call; the callback polls for
 * the active modal QMessageBox, notes its text, icon, frame and button labels, then clicks the
 * chosen button so that the call returns. The fixture's TScopedPrompt installs boxes as the prompt
 * for each test.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "UiTestApp.h"
#include "ui/MessageBoxPrompt.h"

namespace {

struct TSeenBox {
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QRect geometry;
  QStringList buttons;
};

// Waits for the modal message box, notes what it shows and presses one of its buttons.
void AnswerNextBox(QMessageBox::StandardButton press, TSeenBox& seen) {
  // Must be queued before the dialog call, because that call blocks in its own event loop.
  QTimer::singleShot(0, [press, &seen] {
    QMessageBox* box = nullptr;
    for (int i = 0; i < 200 && !box; ++i) {
      box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) QTest::qWait(10);
    }
    // After 200 polls of 10 ms (about two seconds) the callback gives up without pressing
    // anything.
    if (!box) return;
    seen.text = box->text();
    seen.icon = box->icon();
    seen.geometry = box->frameGeometry();
    // Removes '&' so mnemonic markers do not end up in the labels.
    for (auto* b : box->buttons()) seen.buttons << b->text().remove('&');
    box->button(press)->click();
  });
}

class MessageBoxPromptTest : public TUiTest {
 protected:
  void SetUp() override {
    UiApp();
    owner.setGeometry(100, 100, 500, 400);
    ASSERT_TRUE(ShowActive(&owner));
  }
  QWidget owner;
  TMessageBoxPrompt boxes;
  // Declared after boxes, so it is built after the prompt it installs and destroyed before it.
  TScopedPrompt scope{boxes};
};

}  // namespace

TEST_F(MessageBoxPromptTest, QuestionAtAPointWithItsButtons) {
  TSeenBox seen;
  AnswerNextBox(QMessageBox::No, seen);
  const TAnswer a = MessageDlgPos(&owner, TMsgType::Confirmation, "Overwrite?", TButtons::YesNo, QPoint(150, 160));
  EXPECT_EQ(a, TAnswer::No);
  EXPECT_EQ(seen.text, "Overwrite?");
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons.size(), 2);
  // The point given to MessageDlgPos becomes the top-left of the box's frame.
  EXPECT_EQ(seen.geometry.topLeft(), QPoint(150, 160));
}

TEST_F(MessageBoxPromptTest, LogicMessagesGoToABoxOverTheOwner) {
  TSeenBox seen;
  AnswerNextBox(QMessageBox::Ok, seen);
  {
    // Within this scope, Prompt() boxes belong to owner. With no point, the box is placed over the
    // owner, which is checked by its centre lying inside the owner's frame.
    TPromptPlacement placement(&owner, std::nullopt);
    Prompt().Show(TMsgType::Error, "Disk full");
  }
  EXPECT_EQ(seen.text, "Disk full");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_TRUE(owner.frameGeometry().contains(seen.geometry.center()));

  seen = TSeenBox();
  AnswerNextBox(QMessageBox::Cancel, seen);
  EXPECT_EQ(MessageDlg(&owner, TMsgType::Warning, "Continue?", TButtons::YesNoCancel), TAnswer::Cancel);
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons.size(), 3);
}
