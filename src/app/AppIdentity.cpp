/*
 * Copies the program's name, display title and version from the message table into QApplication.
 */
#include "app/AppIdentity.h"

#include <QApplication>

#include "common/Messages.h"

void SetApplicationIdentity() {
  QApplication::setApplicationName(MsgText(TMsg::MwProductName));
  QApplication::setApplicationDisplayName(MsgText(TMsg::AppTitle));
  QApplication::setApplicationVersion(MsgText(TMsg::MwVersionText));
}
