#pragma once
// The message helper of the windows: a message box of a given type and button set, centred
// over its owner or with its corner at a given point. TMessageBoxPrompt is the window-side
// prompt that main() installs, so logic that tells or asks the operator gets these boxes;
// the windows themselves go through MessageDlg/MessageDlgPos, which use the same prompt, so
// that a test's scripted prompt answers for them as well.

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "common/Prompt.h"

class TMessageBoxPrompt : public IPrompt {
 public:
  // Shows a help topic over a window (the program's help viewer).
  using THelpHandler = std::function<void(QWidget* owner, int helpContext)>;

  void Show(TMsgType type, const QString& text) override;
  TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) override;
  // The box gets a Help button when a help handler is set.
  TAnswer AskHelp(TMsgType type, const QString& text, TButtons buttons, int helpContext) override;
  void SetHelpHandler(THelpHandler handler) { fHelp = std::move(handler); }

 private:
  TAnswer Box(TMsgType type, const QString& text, TButtons buttons, int helpContext);

  THelpHandler fHelp;
};

// A message box over owner (the active window when none).
TAnswer MessageDlg(QWidget* owner, TMsgType type, const QString& text, TButtons buttons = TButtons::OK);
// The same with a Help button for the help topic helpContext.
TAnswer MessageDlgHelp(QWidget* owner, TMsgType type, const QString& text, TButtons buttons, int helpContext);
// The same with the box's top-left corner at a screen point (moved back onto the screen when it
// would stick out).
TAnswer MessageDlgPos(QWidget* owner, TMsgType type, const QString& text, TButtons buttons,
                      const QPoint& globalPos);

// Where the boxes of TMessageBoxPrompt appear while this object lives (innermost wins).
class TPromptPlacement {
 public:
  TPromptPlacement(QWidget* owner, std::optional<QPoint> globalPos);
  ~TPromptPlacement();
  TPromptPlacement(const TPromptPlacement&) = delete;
  TPromptPlacement& operator=(const TPromptPlacement&) = delete;

  static const TPromptPlacement* Current();
  QWidget* Owner() const { return fOwner; }
  const std::optional<QPoint>& GlobalPos() const { return fGlobalPos; }

 private:
  QPointer<QWidget> fOwner;
  std::optional<QPoint> fGlobalPos;
  const TPromptPlacement* fPrevious;
};
