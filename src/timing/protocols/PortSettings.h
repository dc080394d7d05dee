#pragma once
// Serial capabilities and serial settings of one device model (a timer or a scoreboard).
// The settings live in the model's section of the settings store. While the setup dialog
// shows a model, its not yet saved choices are read from the dialog's port settings frame,
// which this unit reaches through IPortSettingsFrame (the window layer implements it).
// Main thread only.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>

enum TBaudRate : uint8_t { br1200, br2400, br4800, br9600, br19200, br28800, br38400, br57600, br115200 };
enum TDataBits : uint8_t { db7, db8 };
enum TParity : uint8_t { pEven, pNone, pOdd };
enum TStopBits : uint8_t { sb1, sb2 };

// A set over one of the enumerations above.
template <typename E, int Count>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  // Every value from first to last, both included.
  static constexpr TEnumSet Range(E first, E last) {
    TEnumSet s;
    for (int v = first; v <= last; ++v) s.Include(static_cast<E>(v));
    return s;
  }
  constexpr void Include(E e) { fBits |= 1u << static_cast<unsigned>(e); }
  constexpr bool Contains(int ordinal) const {
    return ordinal >= 0 && ordinal < Count && (fBits >> ordinal & 1u) != 0;
  }
  constexpr bool IsEmpty() const { return fBits == 0; }
  constexpr bool operator==(const TEnumSet&) const = default;

 private:
  uint32_t fBits = 0;
};

using TBaudRateSet = TEnumSet<TBaudRate, 9>;
using TDataBitsSet = TEnumSet<TDataBits, 2>;
using TParitySet = TEnumSet<TParity, 3>;
using TStopBitsSet = TEnumSet<TStopBits, 2>;

// The enumerations whose names the port settings list (FillEnumItems).
enum class TPortEnum { BaudRate, DataBits, Parity, StopBits };

// The names of an enumeration's values, lowest first ("br1200", ..., "db7", "pEven", "sb1").
const QStringList& PortEnumNames(TPortEnum type);

// The serial capabilities of one device model (shared with the scoreboard models).
struct TPortConfigRecord {
  QString pcrName;  // model name as listed; also the settings section
  TBaudRateSet pcrBaudRates;
  TBaudRate pcrDefaultBaudRate = br9600;
  TDataBitsSet pcrDataBits;
  TDataBits pcrDefaultDataBits = db8;
  TParitySet pcrParities;
  TParity pcrDefaultParity = pNone;
  TStopBitsSet pcrStopBits;
  TStopBits pcrDefaultStopBits = sb1;
  bool pcrSecondary = false;  // the copy of a timer model used as "Timer B"
};

// A model that speaks 8 data bits, no parity, 1 stop bit only, at the given baud rates.
TPortConfigRecord EightNoneOnePort(const QString& name, TBaudRateSet bauds, TBaudRate defaultBaud);

// One choice control of the port settings frame: a drop-down list or a radio group.
class IChoiceControl {
 public:
  virtual ~IChoiceControl() = default;
  virtual QStringList Items() const = 0;
  virtual void SetItems(const QStringList& items) = 0;
  virtual int ItemIndex() const = 0;  // -1 when nothing is chosen
  virtual void SetItemIndex(int index) = 0;
  virtual bool Visible() const = 0;
  // The baud rate box's label follows the box's visibility.
  virtual void SetVisible(bool visible) = 0;

  // The chosen item's text (empty when nothing is chosen).
  QString Text() const;
};

// What the port settings need of the setup dialog's "Port Settings" frame.
class IPortSettingsFrame {
 public:
  virtual ~IPortSettingsFrame() = default;
  virtual IChoiceControl& BaudRateEdit() = 0;
  virtual IChoiceControl& DataBits() = 0;
  virtual IChoiceControl& Parity() = 0;
  virtual IChoiceControl& StopBits() = 0;
  // Keeps the parity group as tall as the data and stop bit groups together.
  virtual void CorrectParityHeight() = 0;
};

class IPortSettings {
 public:
  virtual ~IPortSettings() = default;

  virtual int GetBaudRate(bool useDefault) const = 0;
  virtual int GetDataBits(bool useDefault) const = 0;
  // "Even", "None" or "Odd".
  virtual QString GetParity(bool useDefault) const = 0;
  virtual int GetStopBits(bool useDefault) const = 0;
  virtual void SetFrameDefaults(IPortSettingsFrame& frame) const = 0;
  // The names of an enumeration from its lowest to its highest value without their first
  // prefixLength characters, keeping those whose ordinal the filter accepts.
  virtual void FillEnumItems(QStringList& items, TPortEnum enumType, int prefixLength,
                             const std::function<bool(int)>& filter) const = 0;
  virtual void LoadFrame(IPortSettingsFrame& frame) = 0;
  virtual void SaveFrame(IPortSettingsFrame& frame) const = 0;
  // Chooses value among the control's items, else def; a control without items is hidden.
  virtual void SelectItem(IChoiceControl& control, const QString& value, const QString& def) const = 0;
  virtual void SelectIntItem(IChoiceControl& control, int value, int def) const = 0;
  // The model's name, followed by " B" for the copy used as Timer B.
  virtual QString GetSectionName() const = 0;
};

// The per-model serial settings object. frameSlot points at the variable that holds the frame
// currently showing this device's settings (nullptr in it: no setup dialog open).
class TPortSettings : public virtual IPortSettings {
 public:
  explicit TPortSettings(const TPortConfigRecord& config, IPortSettingsFrame* const* frameSlot = nullptr);

  int GetBaudRate(bool useDefault) const override;
  int GetDataBits(bool useDefault) const override;
  QString GetParity(bool useDefault) const override;
  int GetStopBits(bool useDefault) const override;
  void SetFrameDefaults(IPortSettingsFrame& frame) const override;
  void FillEnumItems(QStringList& items, TPortEnum enumType, int prefixLength,
                     const std::function<bool(int)>& filter) const override;
  void LoadFrame(IPortSettingsFrame& frame) override;
  void SaveFrame(IPortSettingsFrame& frame) const override;
  void SelectItem(IChoiceControl& control, const QString& value, const QString& def) const override;
  void SelectIntItem(IChoiceControl& control, int value, int def) const override;
  QString GetSectionName() const override;

  const TPortConfigRecord& PortConfig() const { return fPortConfig; }

 protected:
  // The frame to read from: none while no dialog shows this device or while it is loaded.
  IPortSettingsFrame* ShownFrame() const;

 private:
  bool fInLoadFrame = false;
  IPortSettingsFrame* const* fPortFrame;
  TPortConfigRecord fPortConfig;
};
