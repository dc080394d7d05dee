#pragma once
// Small helpers the EET windows build their controls with.

#include <QStringList>
#include <QWidget>

#include "common/Messages.h"
#include "ui/RadioGroup.h"

// The widget, named (the windows' tests and settings find controls by name).
template <class W>
W* EETNamed(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A titled radio group with its items and the item chosen.
inline TRadioGroup* EETRadioGroup(QWidget* parent, const char* name, TMsg caption, const QStringList& items,
                                  int index) {
  auto* g = EETNamed(new TRadioGroup(parent), name);
  g->setTitle(MsgText(caption));
  g->SetItems(items);
  g->SetItemIndex(index);
  return g;
}
