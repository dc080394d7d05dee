#pragma once
// The standard button icons of the dialogs ("TICK", "CROSS", "QUESTION", "HARD_DRIVE"), drawn
// here so that they look the same on every platform and style.

#include <QIcon>
#include <QPainter>
#include <QString>
#include <QStringList>

// The icon of a name; an unknown name is a programming error.
QIcon ButtonIcon(const QString& name);
// The names ButtonIcon knows.
QStringList ButtonIconNames();

// The white question mark of the "QUESTION" icon on a square of side s, its dot centred at
// dotY (a fraction of s); the application's help icon draws the same mark.
void PaintQuestionMark(QPainter& p, double s, double dotY);
