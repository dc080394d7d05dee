#pragma once
// The "Port Settings" frame of the setup dialog: the serial port, baud rate, data bits, stop
// bits and parity of one device. The device's port settings (IPortSettings) fill it, read
// its unsaved choices and save them through IPortSettingsFrame; the dialog lists the ports.

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <memory>

#include "timing/protocols/PortSettings.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QVBoxLayout;

class TPortSettingsFrame : public QGroupBox, public IPortSettingsFrame {
  Q_OBJECT

 public:
  explicit TPortSettingsFrame(QWidget* parent = nullptr);
  ~TPortSettingsFrame() override;

  IChoiceControl& BaudRateEdit() override;
  IChoiceControl& DataBits() override;
  IChoiceControl& Parity() override;
  IChoiceControl& StopBits() override;
  void CorrectParityHeight() override;

  // "Serial Port:": a drop-down list that also takes a typed device path.
  QComboBox* PortEdit() const { return fPortEdit; }
  // Lists the ports and selects current (added when it is not listed, e.g. a typed path).
  void SetPorts(const QStringList& ports, const QString& current);
  QString Port() const;
  // A USB device needs no serial parameters: only the port choice shows.
  void SetUsbDevice(bool usb);
  bool UsbDevice() const { return fUsbDevice; }

 signals:
  // The user changed the port, the baud rate, the data bits or the stop bits.
  void OnChange();

 private:
  class TComboChoice;
  class TRadioChoice;

  QComboBox* fPortEdit;
  QLabel* fPortLabel;
  QVBoxLayout* fBitsLayout = nullptr;
  std::unique_ptr<TComboChoice> fBaudRate;
  std::unique_ptr<TRadioChoice> fDataBits;
  std::unique_ptr<TRadioChoice> fStopBits;
  std::unique_ptr<TRadioChoice> fParity;
  bool fUsbDevice = false;
};
