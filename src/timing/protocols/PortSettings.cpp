/*
 * Implements one device model's serial settings. Each getter answers from the model's compiled-in
 * default, from the setup frame's unsaved choice while a frame is shown, or from the settings
 * store under the model's section, in that order. LoadFrame fills the four choice controls with
 * the model's allowed values and selects the stored ones. While it runs, ShownFrame yields nullptr
 * so the getters read the store, not the half-filled frame. SaveFrame writes the chosen texts
 * back. Values travel as enum names stripped of their prefix: "br9600" becomes "9600", "pNone"
 * becomes "None".
 */
#include "timing/protocols/PortSettings.h"

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"

using namespace Settings;

QString IChoiceControl::Text() const {
  const QStringList items = Items();
  const int i = ItemIndex();
  // An index of -1 or beyond the items gives an empty text.
  return i >= 0 && i < items.size() ? items.at(i) : QString();
}

// Each list follows its enum's declaration order, so an enum ordinal indexes its own name
// directly.
const QStringList& PortEnumNames(TPortEnum type) {
  static const QStringList baud = {"br1200",  "br2400",  "br4800",  "br9600",  "br19200",
                                   "br28800", "br38400", "br57600", "br115200"};
  static const QStringList data = {"db7", "db8"};
  static const QStringList parity = {"pEven", "pNone", "pOdd"};
  static const QStringList stop = {"sb1", "sb2"};
  switch (type) {
    case TPortEnum::BaudRate:
      return baud;
    case TPortEnum::DataBits:
      return data;
    case TPortEnum::Parity:
      return parity;
    case TPortEnum::StopBits:
      return stop;
  }
  // Reached only for a value outside TPortEnum.
  return stop;
}

namespace {

// The number in a value's name: br9600 -> 9600, db8 -> 8, sb1 -> 1.
int NumberInName(TPortEnum type, int ordinal, int prefixLength) {
  // Drops the prefix and parses the rest; a name whose rest is not a number yields 0.
  return static_cast<int>(ParseInt(PortEnumNames(type).at(ordinal).mid(prefixLength)).value_or(0));
}

// A frame choice as a number, or def when it is not one.
int ChoiceNumber(const IChoiceControl& control, int def) {
  // An empty or non-numeric choice, such as nothing selected, falls back to def.
  const auto v = ParseInt(control.Text());
  return v ? static_cast<int>(*v) : def;
}

}  // namespace

// Each serial capability set gets a single member, which is also its default.
TPortConfigRecord EightNoneOnePort(const QString& name, TBaudRateSet bauds, TBaudRate defaultBaud) {
  TPortConfigRecord p;
  p.pcrName = name;
  p.pcrBaudRates = bauds;
  p.pcrDefaultBaudRate = defaultBaud;
  p.pcrDataBits = {db8};
  p.pcrDefaultDataBits = db8;
  p.pcrParities = {pNone};
  p.pcrDefaultParity = pNone;
  p.pcrStopBits = {sb1};
  p.pcrDefaultStopBits = sb1;
  return p;
}

TPortSettings::TPortSettings(const TPortConfigRecord& config, IPortSettingsFrame* const* frameSlot)
    : fPortFrame(frameSlot), fPortConfig(config) {}

IPortSettingsFrame* TPortSettings::ShownFrame() const {
  // This is null when no slot was given, while LoadFrame runs, or when the slot holds nullptr.
  if (fInLoadFrame || fPortFrame == nullptr) return nullptr;
  return *fPortFrame;
}

QString TPortSettings::GetSectionName() const {
  // The Timer B copy keeps its settings in a section of its own, apart from the Timer A model's.
  return fPortConfig.pcrSecondary ? Device::TimerBSection(fPortConfig.pcrName) : fPortConfig.pcrName;
}

int TPortSettings::GetBaudRate(bool useDefault) const {
  // br9600 as the default gives 9600. The frame's choice comes before the stored value.
  const int def = NumberInName(TPortEnum::BaudRate, fPortConfig.pcrDefaultBaudRate, 2);
  if (useDefault) return def;
  if (IPortSettingsFrame* frame = ShownFrame()) return ChoiceNumber(frame->BaudRateEdit(), def);
  return PersistenceServer().ReadInteger(GetSectionName(), Device::BaudRate, def);
}

int TPortSettings::GetDataBits(bool useDefault) const {
  const int def = NumberInName(TPortEnum::DataBits, fPortConfig.pcrDefaultDataBits, 2);
  if (useDefault) return def;
  if (IPortSettingsFrame* frame = ShownFrame()) return ChoiceNumber(frame->DataBits(), def);
  return PersistenceServer().ReadInteger(GetSectionName(), Device::DataBits, def);
}

QString TPortSettings::GetParity(bool useDefault) const {
  // "pNone" minus its one-letter prefix is "None"; parity is stored and returned as that text.
  const QString def = PortEnumNames(TPortEnum::Parity).at(fPortConfig.pcrDefaultParity).mid(1);
  if (useDefault) return def;
  if (IPortSettingsFrame* frame = ShownFrame()) {
    const QString chosen = frame->Parity().Text();
    return chosen.isEmpty() ? def : chosen;
  }
  return PersistenceServer().ReadString(GetSectionName(), Device::Parity, def);
}

int TPortSettings::GetStopBits(bool useDefault) const {
  const int def = NumberInName(TPortEnum::StopBits, fPortConfig.pcrDefaultStopBits, 2);
  if (useDefault) return def;
  if (IPortSettingsFrame* frame = ShownFrame()) return ChoiceNumber(frame->StopBits(), def);
  return PersistenceServer().ReadInteger(GetSectionName(), Device::StopBits, def);
}

void TPortSettings::SetFrameDefaults(IPortSettingsFrame& frame) const {
  // The default serves as both the wanted value and the fallback, so each control ends on the
  // model's default when the default is among its items.
  SelectIntItem(frame.BaudRateEdit(), GetBaudRate(true), GetBaudRate(true));
  SelectIntItem(frame.DataBits(), GetDataBits(true), GetDataBits(true));
  SelectItem(frame.Parity(), GetParity(true), GetParity(true));
  SelectIntItem(frame.StopBits(), GetStopBits(true), GetStopBits(true));
}

void TPortSettings::FillEnumItems(QStringList& items, TPortEnum enumType, int prefixLength,
                                  const std::function<bool(int)>& filter) const {
  items.clear();
  const QStringList& names = PortEnumNames(enumType);
  for (int v = 0; v < names.size(); ++v)
    if (!filter || filter(v)) items.append(names.at(v).mid(prefixLength));
}

void TPortSettings::SelectItem(IChoiceControl& control, const QString& value, const QString& def) const {
  const QStringList items = control.Items();
  int i = items.indexOf(value);
  // When neither value nor def is among the items, the index becomes -1 and nothing is chosen.
  if (i < 0) i = items.indexOf(def);
  control.SetItemIndex(i);
  // A control without items is hidden, which covers capabilities the model lacks.
  control.SetVisible(!items.isEmpty());
}

void TPortSettings::SelectIntItem(IChoiceControl& control, int value, int def) const {
  SelectItem(control, QString::number(value), QString::number(def));
}

void TPortSettings::LoadFrame(IPortSettingsFrame& frame) {
  // Sets fInLoadFrame for this call and clears it on any exit, so the getters below read the
  // store.
  struct TLoading {
    bool& flag;
    explicit TLoading(bool& f) : flag(f) { flag = true; }
    ~TLoading() { flag = false; }
  } loading(fInLoadFrame);
  const TPortConfigRecord& c = fPortConfig;
  QStringList items;

  // Shown first, so that SelectItem can hide it again when the model lists no baud rates.
  frame.BaudRateEdit().SetVisible(true);
  FillEnumItems(items, TPortEnum::BaudRate, 2, [&c](int v) { return c.pcrBaudRates.Contains(v); });
  frame.BaudRateEdit().SetItems(items);
  // A stored rate the model does not offer falls back to the default rate.
  SelectIntItem(frame.BaudRateEdit(), GetBaudRate(false), GetBaudRate(true));

  FillEnumItems(items, TPortEnum::DataBits, 2, [&c](int v) { return c.pcrDataBits.Contains(v); });
  frame.DataBits().SetItems(items);
  SelectIntItem(frame.DataBits(), GetDataBits(false), GetDataBits(true));

  FillEnumItems(items, TPortEnum::Parity, 1, [&c](int v) { return c.pcrParities.Contains(v); });
  frame.Parity().SetItems(items);
  SelectItem(frame.Parity(), GetParity(false), GetParity(true));
  // The parity group is resized only when it has choices to show.
  if (!items.isEmpty()) frame.CorrectParityHeight();

  FillEnumItems(items, TPortEnum::StopBits, 2, [&c](int v) { return c.pcrStopBits.Contains(v); });
  frame.StopBits().SetItems(items);
  SelectIntItem(frame.StopBits(), GetStopBits(false), GetStopBits(true));
}

void TPortSettings::SaveFrame(IPortSettingsFrame& frame) const {
  IPersistenceServer& store = PersistenceServer();
  const QString section = GetSectionName();
  // Only capabilities the model has are written. The text is the displayed name, such as "9600",
  // and is empty when nothing is chosen.
  if (!fPortConfig.pcrBaudRates.IsEmpty())
    store.WriteString(section, Device::BaudRate, frame.BaudRateEdit().Text());
  if (!fPortConfig.pcrDataBits.IsEmpty())
    store.WriteString(section, Device::DataBits, frame.DataBits().Text());
  if (!fPortConfig.pcrParities.IsEmpty()) store.WriteString(section, Device::Parity, frame.Parity().Text());
  if (!fPortConfig.pcrStopBits.IsEmpty())
    store.WriteString(section, Device::StopBits, frame.StopBits().Text());
}
