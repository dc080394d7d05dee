/*
 * Wraps QSerialPort in an integer error scheme: each public operation resets fLastError and sets
 * it from MapError or a fixed code when it fails. Connect replaces the port object and drops
 * buffered input. Config checks the parameters before applying them. SendString writes, then waits
 * in slices until the output has drained, the deadlock timeout has passed or the stop check fires.
 * RecvTerminated appends what has arrived to fBuffer and lets TakeLine split off one line, so a
 * partial line stays across calls. ListSerialPorts and SerialPortNameLess list the ports and sort
 * their names.
 */
#include "timing/transport/SerialPort.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

#include "common/Format.h"
#include "common/Messages.h"

namespace {

// Turns QSerialPort's error enum into this class's numeric codes; values not listed become
// kErrUnknown.
int MapError(QSerialPort::SerialPortError e) {
  switch (e) {
    case QSerialPort::NoError:
      return 0;
    case QSerialPort::DeviceNotFoundError:
      return TSerialPort::kErrNoDevice;
    case QSerialPort::PermissionError:
      return TSerialPort::kErrAccessDenied;
    case QSerialPort::OpenError:
      return TSerialPort::kErrAlreadyOpen;
    case QSerialPort::WriteError:
      return TSerialPort::kErrWriteFailed;
    case QSerialPort::ReadError:
      return TSerialPort::kErrReadFailed;
    case QSerialPort::ResourceError:
      return TSerialPort::kErrRemoved;
    case QSerialPort::UnsupportedOperationError:
      return TSerialPort::kErrWrongParameter;
    case QSerialPort::TimeoutError:
      return TSerialPort::kErrTimeout;
    case QSerialPort::NotOpenError:
      return TSerialPort::kErrNotOpen;
    default:
      return TSerialPort::kErrUnknown;
  }
}

bool IsLineEndTerminator(const QByteArray& t) {
  // An empty terminator does not count as made of line ends, so it takes the search path.
  return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; });
}

}  // namespace

TSerialPort::TSerialPort() = default;

TSerialPort::~TSerialPort() {
  if (fPort && fPort->isOpen()) fPort->close();
}

QString TSerialPort::GetErrorDesc(int code) {
  switch (code) {
    case 0:
      return QString();
    case kErrNoDevice:
      return MsgText(TMsg::SerialPortDoesNotExist);
    case kErrAccessDenied:
      return MsgText(TMsg::SerialPortAccessDenied);
    case kErrRemoved:
      return MsgText(TMsg::SerialPortRemoved);
    case kErrWriteFailed:
      return MsgText(TMsg::SerialPortWriteFailed);
    case kErrAlreadyOpen:
      return MsgText(TMsg::SerialPortAlreadyOpen);
    case kErrWrongParameter:
      return MsgText(TMsg::SerialPortBadSettings);
    case kErrNotOpen:
      return MsgText(TMsg::SerialPortNotOpen);
    case kErrTimeout:
      return MsgText(TMsg::SerialPortTimeout);
    case kErrReadFailed:
      return MsgText(TMsg::SerialPortReadFailed);
    default:
      // A code not listed is shown with its number.
      return FormatMsg(TMsg::SerialPortUnknownError, {code});
  }
}

bool TSerialPort::IsOpen() const {
  return fPort && fPort->isOpen();
}

void TSerialPort::SetErrorFromPort() {
  fLastError = fPort ? MapError(fPort->error()) : kErrNotOpen;
  // A failure the port reports as NoError still leaves a non-zero code, so callers never read it
  // as success.
  if (fLastError == 0) fLastError = kErrUnknown;
}

void TSerialPort::Connect(const QString& port) {
  fLastError = 0;
  // Bytes and the pending LF skip of the previous port must not mix with the new one's input.
  fBuffer.clear();
  fSkipLF = false;
  if (fPort && fPort->isOpen()) fPort->close();
  fPortName = port;
  fPort = std::make_unique<QSerialPort>();
  fPort->setPortName(port);
  // A failed open leaves fPort allocated but closed, so IsOpen is false and later calls report
  // kErrNotOpen.
  if (!fPort->open(QIODevice::ReadWrite)) SetErrorFromPort();
}

void TSerialPort::Config(int baud, int bits, char parity, int stopCode, bool softFlow, bool hardFlow) {
  fLastError = 0;
  if (!IsOpen()) {
    fLastError = kErrNotOpen;
    return;
  }
  QSerialPort::Parity p;
  switch (parity) {
    case 'N':
      p = QSerialPort::NoParity;
      break;
    case 'E':
      p = QSerialPort::EvenParity;
      break;
    case 'O':
      p = QSerialPort::OddParity;
      break;
    case 'M':
      p = QSerialPort::MarkParity;
      break;
    case 'S':
      p = QSerialPort::SpaceParity;
      break;
    default:
      fLastError = kErrWrongParameter;
      return;
  }
  QSerialPort::StopBits s;
  switch (stopCode) {
    case 0:
      s = QSerialPort::OneStop;
      break;
    case 1:
      s = QSerialPort::OneAndHalfStop;
      break;
    case 2:
      s = QSerialPort::TwoStop;
      break;
    default:
      fLastError = kErrWrongParameter;
      return;
  }
  // Data bits 5 to 8 match QSerialPort's DataBits values, which makes the cast below direct.
  if (bits < 5 || bits > 8 || baud <= 0) {
    fLastError = kErrWrongParameter;
    return;
  }
  const QSerialPort::FlowControl flow =
      hardFlow ? QSerialPort::HardwareControl
               : (softFlow ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl);
  // Cleared first, so any error read afterwards comes from these setters.
  fPort->clearError();
  // The chain stops at the first setter that fails; the settings before it stay applied.
  const bool ok = fPort->setBaudRate(baud) && fPort->setDataBits(static_cast<QSerialPort::DataBits>(bits)) &&
                  fPort->setParity(p) && fPort->setStopBits(s) && fPort->setFlowControl(flow);
  if (!ok) SetErrorFromPort();
}

void TSerialPort::SendString(const QByteArray& data) {
  fLastError = 0;
  if (!IsOpen()) {
    fLastError = kErrNotOpen;
    return;
  }
  // Sending nothing is no error.
  if (data.isEmpty()) return;
  fPort->clearError();
  // A short write is taken as a failure.
  if (fPort->write(data) != data.size()) {
    SetErrorFromPort();
    return;
  }
  // Each wait writes what the port takes at the moment: wait until all has gone.
  const QDeadlineTimer deadline(fDeadlockTimeout);
  while (fPort->bytesToWrite() > 0) {
    // A stop gives the send up without an error code.
    if (fStopCheck && fStopCheck()) return;
    const qint64 remaining = deadline.remainingTime();
    if (remaining <= 0) {
      fLastError = kErrTimeout;
      return;
    }
    // Waits are at most kWaitSliceMs long, so the stop check is looked at about every 20 ms.
    if (fPort->waitForBytesWritten(static_cast<int>(std::min<qint64>(remaining, kWaitSliceMs)))) continue;
    const auto e = fPort->error();
    if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError) continue;  // the next slice
    fLastError = MapError(e);
    return;
  }
}

qint64 TSerialPort::SendingData() const {
  return IsOpen() ? fPort->bytesToWrite() : 0;
}

bool TSerialPort::TakeLine(const QByteArray& terminator, QByteArray& line) {
  const bool lineEnds = IsLineEndTerminator(terminator);
  for (;;) {
    // "12:00\r" then "\n13:00\r" in the next read: the saved flag drops the LF so no empty line
    // appears.
    if (fSkipLF && !fBuffer.isEmpty()) {
      if (fBuffer.front() == '\n') fBuffer.remove(0, 1);
      fSkipLF = false;
    }
    qsizetype end = -1;
    qsizetype endLength = 0;
    if (lineEnds) {
      for (qsizetype i = 0; i < fBuffer.size(); ++i)
        if (fBuffer[i] == '\r' || fBuffer[i] == '\n') {
          end = i;
          endLength = 1;
          break;
        }
    } else {
      end = fBuffer.indexOf(terminator);
      endLength = terminator.size();
    }
    const qsizetype pending = end >= 0 ? end : fBuffer.size();
    // With 600 bytes and no end yet, the first 512 are returned with LineCut set and 88 stay for
    // the next line.
    if (pending > kMaxLineLength) {
      line = fBuffer.left(kMaxLineLength);
      fBuffer.remove(0, kMaxLineLength);
      fLineCut = true;
      return true;
    }
    if (end < 0) return false;
    line = fBuffer.left(end);
    // A CR may have its LF still in transit, so the flag remembers to drop it when it comes.
    if (lineEnds && fBuffer[end] == '\r') fSkipLF = true;
    fBuffer.remove(0, end + endLength);
    // Empty lines are skipped only in line-end mode; with another terminator an empty field is
    // returned.
    if (!line.isEmpty() || !lineEnds) return true;
    // An empty line between line ends carries nothing.
  }
}

QByteArray TSerialPort::RecvTerminated(int timeoutMs, const QByteArray& terminator) {
  fLastError = 0;
  fLineCut = false;
  QByteArray line;
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    if (IsOpen() && fPort->bytesAvailable() > 0) fBuffer += fPort->readAll();
    if (TakeLine(terminator, line)) return line;
    // Lines already buffered are returned before a closed port is reported.
    if (!IsOpen()) {
      fLastError = kErrNotOpen;
      return {};
    }
    const qint64 remaining = deadline.remainingTime();
    // A fired break check reports as a timeout.
    if (remaining <= 0 || (fBreakCheck && fBreakCheck())) {
      fLastError = kErrTimeout;
      return {};
    }
    fPort->clearError();
    if (fPort->waitForReadyRead(static_cast<int>(std::min<qint64>(remaining, kWaitSliceMs)))) continue;
    const auto e = fPort->error();
    if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError) continue;
    fLastError = MapError(e);
    return {};
  }
}

void TSerialPort::MoveToThread(QThread* thread) {
  if (fPort) fPort->moveToThread(thread);
}

bool SerialPortNameLess(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype ie = i, je = j;
      while (ie < a.size() && a[ie].isDigit()) ++ie;
      while (je < b.size() && b[je].isDigit()) ++je;
      const auto na = ParseInt(QStringView(a).mid(i, ie - i)).value_or(0);
      const auto nb = ParseInt(QStringView(b).mid(j, je - j)).value_or(0);
      // Runs are compared as numbers, so "ttyS2" comes before "ttyS10", and "01" and "1" are equal
      // and the compare goes on.
      if (na != nb) return na < nb;
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // The shorter remainder sorts first: "ttyS1" before "ttyS1a".
  return a.size() - i < b.size() - j;
}

bool ListSerialPorts(QStringList& list) {
  list.clear();
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef _WIN32
    // On Windows only COM names are kept; elsewhere only the three device path prefixes are.
    if (info.portName().startsWith(QLatin1String("COM"))) list.append(info.portName());
#else
    const QString path = info.systemLocation();
    for (const char* prefix : {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"})
      if (path.startsWith(QLatin1String(prefix))) {
        list.append(path);
        break;
      }
#endif
  }
  std::sort(list.begin(), list.end(), SerialPortNameLess);
  // Duplicates are removed after the sort, and each port appears once.
  list.removeDuplicates();
  return !list.isEmpty();
}
