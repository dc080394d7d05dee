#pragma once
// The serial port as the reader threads use it: open by name, configure, send a text,
// receive one line with a timeout, the bytes still waiting to go out, the last error code and
// its description, close on destruction. A thin layer over QSerialPort, used by one thread
// at a time (the reader thread once it runs; the main thread while it connects).
//
// Error codes: 0 none, -1 no data yet, 2 no such port, 5 access denied, 9997 timeout, and
// the others below.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSerialPort;
class QThread;

class TSerialPort {
 public:
  static constexpr int kErrNoData = -1;
  static constexpr int kErrNoDevice = 2;
  static constexpr int kErrAccessDenied = 5;
  static constexpr int kErrRemoved = 9989;
  static constexpr int kErrWriteFailed = 9990;
  static constexpr int kErrAlreadyOpen = 9992;
  static constexpr int kErrWrongParameter = 9993;
  static constexpr int kErrNotOpen = 9994;
  static constexpr int kErrTimeout = 9997;
  static constexpr int kErrReadFailed = 9998;
  static constexpr int kErrUnknown = 9999;

  // The longest line kept; longer lines are cut off here.
  static constexpr int kMaxLineLength = 512;
  // How often a receive wait looks at its break check.
  static constexpr int kWaitSliceMs = 20;

  TSerialPort();
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  // Opens a port by name ("ttyS0", "COM3") or device path ("/dev/ttyUSB0", a pseudo-terminal).
  void Connect(const QString& port);
  // parity: 'N', 'E', 'O', 'M' or 'S'; stopCode: 0 one, 1 one and a half, 2 two stop bits.
  void Config(int baud, int bits, char parity, int stopCode, bool softFlow, bool hardFlow);
  // Sends the bytes, waiting at most the deadlock timeout for them to leave.
  void SendString(const QByteArray& data);
  // The next line, without its end: CR, LF and CR LF end a line when the terminator is made
  // of those characters (else the terminator itself). A line arriving in pieces is joined
  // across calls. Nothing within timeoutMs (or the break check fired): empty, error 9997.
  // A line longer than kMaxLineLength is returned cut at that length with LineCut() set; the
  // rest is read as a line of its own.
  QByteArray RecvTerminated(int timeoutMs, const QByteArray& terminator);
  // Bytes handed to the port that have not left yet.
  qint64 SendingData() const;

  int LastError() const { return fLastError; }
  QString LastErrorDesc() const { return GetErrorDesc(fLastError); }
  static QString GetErrorDesc(int code);
  bool LineCut() const { return fLineCut; }
  bool IsOpen() const;
  const QString& Port() const { return fPortName; }

  void SetDeadlockTimeout(int ms) { fDeadlockTimeout = ms; }
  // Checked while a receive waits; true ends the wait at once (as a timeout).
  void SetBreakCheck(std::function<bool()> check) { fBreakCheck = std::move(check); }
  // Checked while a send waits for the port; true gives the send up at once, without an
  // error (the thread that sends is being stopped).
  void SetStopCheck(std::function<bool()> check) { fStopCheck = std::move(check); }
  // Hands the port to the thread that will use it from now on (call on the current one).
  void MoveToThread(QThread* thread);

 private:
  bool TakeLine(const QByteArray& terminator, QByteArray& line);
  void SetErrorFromPort();

  std::unique_ptr<QSerialPort> fPort;
  QString fPortName;
  QByteArray fBuffer;    // received bytes not yet returned
  bool fSkipLF = false;  // the last line ended with CR: a LF right after belongs to it
  bool fLineCut = false;
  int fLastError = 0;
  int fDeadlockTimeout = 5000;
  std::function<bool()> fBreakCheck;
  std::function<bool()> fStopCheck;
};

// The serial ports of the machine, sorted by name (numbers in names in numeric order): the
// device paths of the serial, USB serial and modem-class ports (/dev/ttyS*, /dev/ttyUSB*,
// /dev/ttyACM*), or the COM ports on Windows. True when there is at least one.
bool ListSerialPorts(QStringList& list);
// Name order with runs of digits compared as numbers ("ttyS2" before "ttyS10").
bool SerialPortNameLess(const QString& a, const QString& b);
