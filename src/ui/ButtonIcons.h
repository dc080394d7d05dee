#pragma once
// The standard button icons of the dialogs ("TICK", "CROSS", "QUESTION", "HARD_DRIVE"), drawn
// here so that they look the same on every platform and style.

#include <QIcon>
#include <QString>
#include <QStringList>

// The icon of a name; an unknown name is a programming error.
QIcon ButtonIcon(const QString& name);
// The names ButtonIcon knows.
QStringList ButtonIconNames();
