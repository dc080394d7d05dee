// The gatelog desktop program.

#include <QApplication>

#include "app/SkiRacerForm.h"
#include "common/Format.h"
#include "common/Messages.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  InitNumericLocale();
  QApplication::setApplicationName(QStringLiteral("Gatelog"));
  QApplication::setApplicationDisplayName(MsgText(TMsg::AppTitle));

  TSkiRacerForm form;
  form.show();
  return QApplication::exec();
}
