#pragma once
// The four looks of the Style menu, each a palette of our own over Qt's Fusion style, so the
// program looks the same on every desktop.

class QApplication;

// Applies the look of a Style menu entry (index into kStyleEntries) to the application.
void ApplyAppTheme(int styleIndex);
