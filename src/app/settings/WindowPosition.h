#pragma once
// How a window's position is kept in the settings: section "Form Positions - W x H" per screen
// size, key = the window's name, value "left top right bottom state". Width and height are
// stored at the design text height and scaled to the current one when read.

#include <QString>

#include "common/Exception.h"

GL_EXCEPTION(EWindowPosition, EGatelogError);

struct TFormPosition {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int state = 0;

  bool operator==(const TFormPosition&) const = default;
};

// "Form Positions - 1920 x 1080".
QString FormPositionsSection(int screenWidth, int screenHeight);
// "%d %d %d %d %d".
QString FormatFormPosition(const TFormPosition& p);
// Exactly five integers separated by blanks; anything else raises "Invalid form size string".
TFormPosition ParseFormPosition(const QString& text);

// A length at the design text height to the current one: (current × (a + 1) − 1) div design.
// Unchanged when either height is unknown (0) or both are equal; 0 stays 0.
int ScaleToCurrent(int a, int designHeight, int currentHeight);
// The reverse: (design × a) div current.
int ScaleToDesign(int a, int designHeight, int currentHeight);

// Width and height of a stored position scaled to the current text height (left and top kept),
// and the other way round for storing.
TFormPosition PositionToCurrent(const TFormPosition& stored, int designHeight, int currentHeight);
TFormPosition PositionToDesign(const TFormPosition& current, int designHeight, int currentHeight);

// Window states below this one (normal, minimised, maximised) are restored.
constexpr int kFirstUnrestoredState = 3;
