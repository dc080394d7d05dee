/*
 * Placements form a stack through a global pointer and each object's previous link: construction
 * pushes, destruction pops, and Box reads the innermost one for owner and position. The MessageDlg
 * functions open a placement for the duration of one call and then go through Prompt(), so
 * whatever prompt is installed answers them. Small helpers map the message type, button set and
 * pressed button between the program's enums and QMessageBox, and OnScreen keeps a positioned box
 * on its monitor.
 */
#include "ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

// The innermost living placement; null when none exists.
const TPromptPlacement* gPlacement = nullptr;

QMessageBox::Icon IconOf(TMsgType type) {
  switch (type) {
    case TMsgType::Information: return QMessageBox::Information;
    case TMsgType::Warning: return QMessageBox::Warning;
    case TMsgType::Error: return QMessageBox::Critical;
    case TMsgType::Confirmation: return QMessageBox::Question;
  }
  // Values outside the listed types get no icon.
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(TButtons buttons) {
  switch (buttons) {
    case TButtons::OK: return QMessageBox::Ok;
    case TButtons::OKCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case TButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case TButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

TAnswer AnswerOf(int button, TButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return TAnswer::OK;
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    case QMessageBox::Cancel: return TAnswer::Cancel;
    // The exec() result is a standard button; any other value goes to CautiousAnswer for the
    // button set.
    default: return CautiousAnswer(buttons);  // closed by other means
  }
}

// Keeps a rectangle on the screen that holds its corner.
QPoint OnScreen(const QPoint& topLeft, const QSize& size) {
  // Uses the screen under the corner, then the primary one, and with no screen leaves the point as
  // it is.
  QScreen* screen = QGuiApplication::screenAt(topLeft);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return topLeft;
  const QRect avail = screen->availableGeometry();
  QPoint p = topLeft;
  // Right and bottom are pulled in before left and top, so a box larger than the screen keeps its
  // top-left edge visible; with an available area ending at 1919, x 1800 and width 300 becomes
  // 1620.
  if (p.x() + size.width() > avail.right() + 1) p.setX(avail.right() + 1 - size.width());
  if (p.y() + size.height() > avail.bottom() + 1) p.setY(avail.bottom() + 1 - size.height());
  if (p.x() < avail.left()) p.setX(avail.left());
  if (p.y() < avail.top()) p.setY(avail.top());
  return p;
}

}  // namespace

TPromptPlacement::TPromptPlacement(QWidget* owner, std::optional<QPoint> globalPos)
    : fOwner(owner), fGlobalPos(globalPos), fPrevious(gPlacement) {
  gPlacement = this;
}

// Restores the previous placement, so placements must end in the reverse order of their creation,
// as scoped objects do.
TPromptPlacement::~TPromptPlacement() { gPlacement = fPrevious; }

const TPromptPlacement* TPromptPlacement::Current() { return gPlacement; }

void TMessageBoxPrompt::Show(TMsgType type, const QString& text) { Ask(type, text, TButtons::OK); }

TAnswer TMessageBoxPrompt::Ask(TMsgType type, const QString& text, TButtons buttons) {
  return Box(type, text, buttons, 0);
}

TAnswer TMessageBoxPrompt::AskHelp(TMsgType type, const QString& text, TButtons buttons, int helpContext) {
  // Without a handler the help context drops to 0 and no Help button appears.
  return Box(type, text, buttons, fHelp ? helpContext : 0);
}

TAnswer TMessageBoxPrompt::Box(TMsgType type, const QString& text, TButtons buttons, int helpContext) {
  const TPromptPlacement* placement = TPromptPlacement::Current();
  // The placement's owner while it still exists, else the active window, in both cases its
  // top-level window.
  QWidget* owner = placement && placement->Owner() ? placement->Owner() : QApplication::activeWindow();
  if (owner) owner = owner->window();
  QMessageBox box(IconOf(type), QGuiApplication::applicationDisplayName(), text, ButtonsOf(buttons), owner);
  box.setObjectName(QStringLiteral("MessageBox"));
  // Plain text, so markup characters in messages show as written.
  box.setTextFormat(Qt::PlainText);
  // Escape answers Cancel where that button exists and No for Yes/No; an OK-only box keeps the
  // QMessageBox default.
  if (buttons == TButtons::OKCancel || buttons == TButtons::YesNoCancel)
    box.setEscapeButton(QMessageBox::Cancel);
  else if (buttons == TButtons::YesNo)
    box.setEscapeButton(QMessageBox::No);
  if (helpContext > 0) {
    // Help shows the topic and leaves the question open: the button does not close the box.
    QAbstractButton* help = box.addButton(QMessageBox::Help);
    // Removing every connection of the button drops the box's own closing, so only the handler
    // runs and the question stays open.
    QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(help, &QAbstractButton::clicked, &box,
                     [this, &box, helpContext] { fHelp(&box, helpContext); });
  }
  if (placement && placement->GlobalPos()) {
    // Sized first so the size hint reflects the text before OnScreen clamps the corner.
    box.adjustSize();
    box.move(OnScreen(*placement->GlobalPos(), box.sizeHint()));
  }
  return AnswerOf(box.exec(), buttons);
}

TAnswer MessageDlg(QWidget* owner, TMsgType type, const QString& text, TButtons buttons) {
  TPromptPlacement placement(owner, std::nullopt);
  // An OK-only box always reports OK.
  if (buttons == TButtons::OK) {
    Prompt().Show(type, text);
    return TAnswer::OK;
  }
  return Prompt().Ask(type, text, buttons);
}

TAnswer MessageDlgHelp(QWidget* owner, TMsgType type, const QString& text, TButtons buttons, int helpContext) {
  // The placement lives only for this call.
  TPromptPlacement placement(owner, std::nullopt);
  return Prompt().AskHelp(type, text, buttons, helpContext);
}

TAnswer MessageDlgPos(QWidget* owner, TMsgType type, const QString& text, TButtons buttons,
                      const QPoint& globalPos) {
  TPromptPlacement placement(owner, globalPos);
  if (buttons == TButtons::OK) {
    Prompt().Show(type, text);
    return TAnswer::OK;
  }
  return Prompt().Ask(type, text, buttons);
}
