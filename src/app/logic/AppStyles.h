#pragma once
// The entries of the Style menu: the caption the user sees and the name the settings keep
// ([Gatelog] "Style"). The look of each is the window layer's.

#include <QString>

#include "common/Messages.h"

struct TStyleEntry {
  TMsg caption;      // "&Aqua Light Slate", ...
  const char* name;  // "AquaLightSlate1", ...
};

inline constexpr TStyleEntry kStyleEntries[] = {
    {TMsg::MwStyleAquaLightSlate, "AquaLightSlate1"},
    {TMsg::MwStyleSky, "Sky1"},
    {TMsg::MwStyleSlateClassico, "Sky2"},
    {TMsg::MwStyleWindows10, "Windows101"},
};
inline constexpr int kStyleCount = 4;

// The entry of a stored name; a name of no entry gives the first ("Aqua Light Slate").
int StyleIndexOfName(const QString& name);
QString StyleName(int index);
// The caption without "&".
QString StyleDisplayName(int index);
