#pragma once
// The program's own icons, drawn so they look the same on every desktop: the program icon
// and the pictures of the main window's commands.

#include <QIcon>
#include <QPixmap>

enum class TAppIcon {
  Program,
  New,
  Open,
  Save,
  SaveAs,
  ExportResults,
  Exit,
  RaceAdd,
  RaceCopy,
  RaceDelete,
  RacerDelete,
  TimeRun,
  About,
  Help,
};

QIcon AppIcon(TAppIcon which);
// One picture of an icon at a size in pixels.
QPixmap AppPixmap(TAppIcon which, int size);
