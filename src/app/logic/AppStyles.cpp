/*
 * Maps Style menu entries to and from their stored setting names and displayed captions by their
 * index in kStyleEntries; an unknown stored name falls back to index 0.
 */
#include "app/logic/AppStyles.h"

#include "common/Assert.h"

int StyleIndexOfName(const QString& name) {
  for (int i = 0; i < kStyleCount; ++i) {
    if (name == QLatin1String(kStyleEntries[i].name)) return i;
  }
  return 0;
}

QString StyleName(int index) {
  GL_ASSERT(index >= 0 && index < kStyleCount);
  return QString::fromLatin1(kStyleEntries[index].name);
}

QString StyleDisplayName(int index) {
  GL_ASSERT(index >= 0 && index < kStyleCount);
  return MsgText(kStyleEntries[index].caption).remove(QLatin1Char('&'));
}
