#pragma once
// The timer models: their constant description (TTimerRecord) and the per-model object
// (TTimerClass) that adds the channel settings and the dual course flags to the port
// settings. The objects of the process-wide timer list are in Timers.h.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <bitset>
#include <cstdint>

#include "timing/protocols/PortSettings.h"

using TimerChannel = uint8_t;
using TimerChannelSet = std::bitset<256>;

// The line filter of a model (see TimerFilter.h).
enum class TFilterKind : uint8_t { None, Comet, S3, S4, TdC, Timy, Microgate };

// The constant description of one timer model.
struct TTimerRecord {
  QString trReportName;
  bool trMaster = false;     // the timer numbers the racers; every event line carries the number
  bool trNetSplits = false;  // split lines carry net times instead of times of day
  TFilterKind trSerialFilter = TFilterKind::None;
  int trMicroDigits = 0;  // digits beyond thousandths in the timer's times of day, 0..3
  const TPortConfigRecord* trPortConfig = nullptr;  // the owning object's own copy
  TimerChannel trFirstStartCh = 0, trLastStartCh = 0, trDefaultStartCh = 0;
  TimerChannel trFirstFinishCh = 0, trLastFinishCh = 0, trDefaultFinishCh = 0;
  // First greater than Last: the model has no splits.
  TimerChannel trFirstSplitCh = 1, trLastSplitCh = 0;
  TimerChannelSet trSkipChannels;  // never offered inside the ranges above
  QByteArray trTermStr;            // line terminator of the model's serial output
};

class ITimer : public virtual IPortSettings {
 public:
  // The settings read main thread only; the rest is constant or atomic.
  virtual int GetFinishChannel(bool useDefault) const = 0;
  // -1: split not used (also for n outside 1..5).
  virtual int GetSplitChannel(int n) const = 0;
  virtual int GetStartChannel(bool useDefault) const = 0;
  virtual bool GetDualCourse() const = 0;
  virtual bool GetDualDiffTime() const = 0;
  virtual bool GetNetSplits() const = 0;
  virtual int GetMicroDigits() const = 0;
  virtual TFilterKind GetSerialFilter() const = 0;
  virtual QByteArray GetTermStr() const = 0;
  virtual QString GetName() const = 0;
  virtual QString GetReportName() const = 0;
  virtual TTimerRecord GetTimerParameters() const = 0;
  virtual bool IsSecondary() const = 0;
  // Set by the console's "Dual Course" option; read by the line filter on a reader thread.
  virtual void SetDual(bool dualCourse, bool dualDiffTime) = 0;
};

class TTimerClass : public TPortSettings, public ITimer {
 public:
  TTimerClass(const TPortConfigRecord& config, const TTimerRecord& parameters,
              IPortSettingsFrame* const* frameSlot = nullptr);

  int GetFinishChannel(bool useDefault) const override;
  int GetSplitChannel(int n) const override;
  int GetStartChannel(bool useDefault) const override;
  bool GetDualCourse() const override { return fDualCourse.load(); }
  bool GetDualDiffTime() const override { return fDualDiffTime.load(); }
  bool GetNetSplits() const override { return fTimerParameters.trNetSplits; }
  int GetMicroDigits() const override { return fTimerParameters.trMicroDigits; }
  TFilterKind GetSerialFilter() const override { return fTimerParameters.trSerialFilter; }
  QByteArray GetTermStr() const override { return fTimerParameters.trTermStr; }
  QString GetName() const override { return PortConfig().pcrName; }
  QString GetReportName() const override { return fTimerParameters.trReportName; }
  TTimerRecord GetTimerParameters() const override { return fTimerParameters; }
  bool IsSecondary() const override { return PortConfig().pcrSecondary; }
  void SetDual(bool dualCourse, bool dualDiffTime) override;

 private:
  std::atomic<bool> fDualCourse{false};
  std::atomic<bool> fDualDiffTime{false};
  TTimerRecord fTimerParameters;
};
