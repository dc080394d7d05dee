#include "app/SkiRacerForm.h"

#include "common/Messages.h"

TSkiRacerForm::TSkiRacerForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("SkiRacerForm"));
  setWindowTitle(MsgText(TMsg::MainWindowTitle));
  resize(1000, 650);
}
