/*
 * Turns a failed GL_ASSERT into EAssertionFailed naming the condition, source unit and line.
 */
#include "common/Assert.h"

#include <QFileInfo>

#include "common/Format.h"

void GatelogAssertFailed(const char* condition, const char* file, int line) {
  const QString unit = QFileInfo(QString::fromUtf8(file)).completeBaseName();
  throw EAssertionFailed(FormatMsg(TMsg::AssertionFailed, {condition, unit, line}));
}
