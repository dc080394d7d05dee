#pragma once
// Whether a time field of a timer line is a time text the run-time conversion accepts:
// s, s.f, m:s, m:s.f, h:m:s or h:m:s.f (digit groups, ":" and "." only), optionally with a
// trailing "."; minutes and seconds below 60 and hours below 24 where they are given.

#include <QStringView>

bool IsValidTimeText(QStringView text);
