#pragma once
// The scoreboard models: their line builder and serial capabilities. The process-wide list
// and the current model are in Scoreboards.h.

#include <QString>

#include <functional>

#include "timing/protocols/PortSettings.h"

// Builds one scoreboard line from the time text, bib, rank and type letter.
using TScoreBdMapper =
    std::function<QString(const QString& time, const QString& bib, const QString& rank, const QString& type)>;

// The constant description of one scoreboard model.
struct TScoreBdRecord {
  TScoreBdMapper trMapperProc;
  const TPortConfigRecord* trPortConfig = nullptr;  // the owning object's own copy
};

class IScoreBoard : public virtual IPortSettings {
 public:
  virtual TScoreBdMapper GetMapper() const = 0;
  virtual QString GetName() const = 0;
  virtual TScoreBdRecord GetScoreBdParameters() const = 0;
};

class TScoreBdClass : public TPortSettings, public IScoreBoard {
 public:
  TScoreBdClass(const TPortConfigRecord& config, TScoreBdMapper mapper,
                IPortSettingsFrame* const* frameSlot = nullptr);

  TScoreBdMapper GetMapper() const override { return fScoreBdParameters.trMapperProc; }
  QString GetName() const override { return PortConfig().pcrName; }
  TScoreBdRecord GetScoreBdParameters() const override { return fScoreBdParameters; }

 private:
  TScoreBdRecord fScoreBdParameters;
};
