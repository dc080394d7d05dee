/*
 * Ties one Qt property of a control to one program variable through the link classes: the base
 * constructor finds the property and checks its type, then ReadProperty and WriteProperty move
 * QVariants in and out. Each kind (Boolean, integer, currency, date, text) converts between its
 * variable and the property in ToControl and FromControl, either directly or through a pair of
 * text functions. When those functions are given, the property must be a QString. Each link holds
 * the component through a QPointer, and every read or write asserts that the component still
 * exists.
 */
#include "ui/ControlLinks.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>

#include "common/Format.h"
#include "common/Assert.h"

namespace {

// Raw currency units per whole amount; a decimal property holds the raw value divided by this.
constexpr double kCurrencyScale = 10000.0;

// Names a component in error messages, falling back to its class name when it has no object name.
QString NameOf(const QObject* o) {
  return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// Property types an integer link accepts without text functions: every signed and unsigned integer
// type from char to long long.
bool IsIntegerType(int id) {
  switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// Maps a TPropKind (in enum order pkBool..pkString) to the word shown in the type-mismatch
// message; a text link always reports "text".
const char* KindName(int kind, bool asText) {
  if (asText) return "text";
  switch (kind) {
    case 0: return "Boolean";
    case 1: return "integer";
    case 2: return "currency";
    case 3: return "date";
    default: return "text";
  }
}

// Turns a number of days from the TDateTime epoch into a QDateTime, rounding to whole
// milliseconds; for example 1.5 becomes the epoch day's midnight plus one and a half days.
QDateTime ToQDateTime(TDateTime v) {
  const qint64 ms = std::llround(v * kMsPerDay);
  return QDateTime(DateTimeEpoch(), QTime(0, 0)).addMSecs(ms);
}

// Inverse of ToQDateTime: the milliseconds from the epoch's midnight to dt, over kMsPerDay.
TDateTime FromQDateTime(const QDateTime& dt) {
  return QDateTime(DateTimeEpoch(), QTime(0, 0)).msecsTo(dt) / kMsPerDay;
}

}  // namespace

TAbstractControlLink::TAbstractControlLink(QObject* component, const char* propName, TPropKind kind, bool asText)
    : fComponent(component), fPropName(propName) {
  GL_ASSERT(component != nullptr);
  // A missing property, a wrong type and a property that cannot be both read and written each
  // raise EControlLink here, so a bad link fails when it is made rather than on first use.
  const int index = component->metaObject()->indexOfProperty(propName);
  if (index < 0) throw EControlLink(TMsg::UiNoSuchProperty, {NameOf(component), QString::fromLatin1(propName)});
  fProp = component->metaObject()->property(index);
  const int id = fProp.metaType().id();
  bool ok;
  if (asText) {
    ok = id == QMetaType::QString;
  } else {
    switch (kind) {
      case pkBool: ok = id == QMetaType::Bool; break;
      case pkInteger: ok = IsIntegerType(id); break;
      // A currency property may be a whole number holding the raw scaled value or a double holding
      // the amount.
      case pkCurrency: ok = id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Double; break;
      case pkDate:
        // A double date property holds the TDateTime number of days directly.
        ok = id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime || id == QMetaType::Double;
        break;
      default: ok = id == QMetaType::QString; break;
    }
  }
  if (!ok)
    throw EControlLink(TMsg::UiPropertyTypeMismatch, {NameOf(component), QString::fromLatin1(propName),
                                                      QString::fromLatin1(fProp.typeName()),
                                                      QString::fromLatin1(KindName(kind, asText))});
  if (!fProp.isWritable() || !fProp.isReadable())
    throw EControlLink(TMsg::UiPropertyNotWritable, {NameOf(component), QString::fromLatin1(propName)});
}

QVariant TAbstractControlLink::ReadProperty() const {
  GL_ASSERT(fComponent != nullptr);
  return fProp.read(fComponent);
}

void TAbstractControlLink::WriteProperty(const QVariant& value) {
  GL_ASSERT(fComponent != nullptr);
  // A combo box's currentText is set by selecting an item. Matching uses Qt::MatchFixedString, so
  // case is ignored. Only an editable combo box shows unmatched text; a list-only one drops its
  // selection.
  if (auto* combo = qobject_cast<QComboBox*>(fComponent.data()); combo && fPropName == "currentText") {
    const QString text = value.toString();
    const int i = combo->findText(text, Qt::MatchFixedString);
    if (i >= 0) combo->setCurrentIndex(i);
    else if (combo->isEditable()) combo->setEditText(text);
    else combo->setCurrentIndex(-1);
    return;
  }
  QVariant v = value;
  // A value of another type is converted to the property's type first, e.g. an int written to a
  // double property.
  if (v.metaType() != fProp.metaType()) v.convert(fProp.metaType());
  fProp.write(fComponent, v);
}

// Boolean

TBoolControlLink::TBoolControlLink(QObject* component, const char* propName, bool* valPtr)
    : TAbstractControlLink(component, propName, pkBool, false), fValPtr(valPtr) {
  GL_ASSERT(valPtr != nullptr);
}

TBoolControlLink::TBoolControlLink(QObject* component, const char* propName, TAToBoolFunc aToBool,
                                   TBoolToAFunc boolToA, bool* valPtr)
    : TAbstractControlLink(component, propName, pkBool, true),
      fAToBool(std::move(aToBool)),
      fBoolToA(std::move(boolToA)),
      fValPtr(valPtr) {
  GL_ASSERT(valPtr != nullptr && fAToBool && fBoolToA);
}

void TBoolControlLink::ToControl() {
  // With the text functions the property holds the converted text; otherwise it holds the bool
  // itself.
  WriteProperty(fBoolToA ? QVariant(fBoolToA(*fValPtr)) : QVariant(*fValPtr));
}

void TBoolControlLink::FromControl() {
  const QVariant v = ReadProperty();
  *fValPtr = fAToBool ? fAToBool(v.toString()) : v.toBool();
}

// Integer and byte

TIntegerControlLink::TIntegerControlLink(QObject* component, const char* propName, TAToIFunc aToI, TIToAFunc iToA,
                                         void* valPtr, int size, bool isUnsigned)
    : TAbstractControlLink(component, propName, pkInteger, bool(aToI)),
      fAToI(std::move(aToI)),
      fIToA(std::move(iToA)),
      fValPtr(valPtr),
      fSize(size),
      fUnsigned(isUnsigned) {
  // Only 1-, 2- and 4-byte variables are handled by Get and Set; anything else fails the
  // assertion.
  GL_ASSERT(valPtr != nullptr && (size == 1 || size == 2 || size == 4));
  GL_ASSERT(bool(fAToI) == bool(fIToA));
}

TIntegerControlLink::TIntegerControlLink(QObject* c, const char* p, int32_t* v) : TIntegerControlLink(c, p, {}, {}, v, 4, false) {}
TIntegerControlLink::TIntegerControlLink(QObject* c, const char* p, int16_t* v) : TIntegerControlLink(c, p, {}, {}, v, 2, false) {}
TIntegerControlLink::TIntegerControlLink(QObject* c, const char* p, int8_t* v) : TIntegerControlLink(c, p, {}, {}, v, 1, false) {}
TIntegerControlLink::TIntegerControlLink(QObject* c, const char* p, TAToIFunc a, TIToAFunc i, int32_t* v)
    : TIntegerControlLink(c, p, std::move(a), std::move(i), v, 4, false) {}
TIntegerControlLink::TIntegerControlLink(QObject* c, const char* p, TAToIFunc a, TIToAFunc i, int16_t* v)
    : TIntegerControlLink(c, p, std::move(a), std::move(i), v, 2, false) {}
TIntegerControlLink::TIntegerControlLink(QObject* c, const char* p, TAToIFunc a, TIToAFunc i, int8_t* v)
    : TIntegerControlLink(c, p, std::move(a), std::move(i), v, 1, false) {}

int TIntegerControlLink::Get() const {
  switch (fSize) {
    // A 1-byte value is read zero-extended for a byte link (0..255) and sign-extended otherwise;
    // 2- and 4-byte values are always signed.
    case 1: return fUnsigned ? *static_cast<uint8_t*>(fValPtr) : *static_cast<int8_t*>(fValPtr);
    case 2: return *static_cast<int16_t*>(fValPtr);
    default: return *static_cast<int32_t*>(fValPtr);
  }
}

void TIntegerControlLink::Set(int v) {
  // A value that does not fit the variable is cut to its width, as a narrowing store would.
  switch (fSize) {
    case 1:
      if (fUnsigned) *static_cast<uint8_t*>(fValPtr) = static_cast<uint8_t>(v);
      else *static_cast<int8_t*>(fValPtr) = static_cast<int8_t>(v);
      break;
    case 2: *static_cast<int16_t*>(fValPtr) = static_cast<int16_t>(v); break;
    default: *static_cast<int32_t*>(fValPtr) = v; break;
  }
}

void TIntegerControlLink::ToControl() {
  WriteProperty(fIToA ? QVariant(fIToA(Get())) : QVariant(Get()));
}

void TIntegerControlLink::FromControl() {
  const QVariant v = ReadProperty();
  // The control value goes through int and is then narrowed by Set; for example 300 read into an
  // int8_t variable is stored as 44.
  Set(fAToI ? fAToI(v.toString()) : static_cast<int>(v.toLongLong()));
}

// A byte link is a 1-byte unsigned integer link, so Get yields 0..255.
TByteControlLink::TByteControlLink(QObject* c, const char* p, uint8_t* v) : TIntegerControlLink(c, p, {}, {}, v, 1, true) {}
TByteControlLink::TByteControlLink(QObject* c, const char* p, TAToIFunc a, TIToAFunc i, uint8_t* v)
    : TIntegerControlLink(c, p, std::move(a), std::move(i), v, 1, true) {}

// Currency

TCurrencyControlLink::TCurrencyControlLink(QObject* component, const char* propName, int64_t* valPtr)
    : TAbstractControlLink(component, propName, pkCurrency, false), fValPtr(valPtr) {
  GL_ASSERT(valPtr != nullptr);
}

TCurrencyControlLink::TCurrencyControlLink(QObject* component, const char* propName, TAToCurrFunc aToCurr,
                                           TCurrToAFunc currToA, int64_t* valPtr)
    : TAbstractControlLink(component, propName, pkCurrency, true),
      fAToCurr(std::move(aToCurr)),
      fCurrToA(std::move(currToA)),
      fValPtr(valPtr) {
  GL_ASSERT(valPtr != nullptr && fAToCurr && fCurrToA);
}

TCurrencyControlLink::TCurrencyControlLink(QObject* component, const char* propName, Currency* valPtr)
    : TAbstractControlLink(component, propName, pkCurrency, false), fCurrency(valPtr) {
  GL_ASSERT(valPtr != nullptr);
}

TCurrencyControlLink::TCurrencyControlLink(QObject* component, const char* propName, TAToCurrFunc aToCurr,
                                           TCurrToAFunc currToA, Currency* valPtr)
    : TAbstractControlLink(component, propName, pkCurrency, true),
      fAToCurr(std::move(aToCurr)),
      fCurrToA(std::move(currToA)),
      fCurrency(valPtr) {
  GL_ASSERT(valPtr != nullptr && fAToCurr && fCurrToA);
}

void TCurrencyControlLink::Set(int64_t raw) {
  // Exactly one of fCurrency and fValPtr is set, by the constructor used; Get and Set go to that
  // one.
  if (fCurrency) *fCurrency = Currency::FromRaw(raw);
  else *fValPtr = raw;
}

void TCurrencyControlLink::ToControl() {
  if (fCurrToA) WriteProperty(fCurrToA(Get()));
  else if (PropertyType() == QMetaType::Double) WriteProperty(static_cast<double>(Get()) / kCurrencyScale);
  else WriteProperty(QVariant::fromValue<qlonglong>(Get()));
}

void TCurrencyControlLink::FromControl() {
  const QVariant v = ReadProperty();
  if (fAToCurr) Set(fAToCurr(v.toString()));
  else if (PropertyType() == QMetaType::Double) Set(std::llround(v.toDouble() * kCurrencyScale));
  else Set(v.toLongLong());
}

// Date

TDateControlLink::TDateControlLink(QObject* component, const char* propName, TDateTime* valPtr)
    : TAbstractControlLink(component, propName, pkDate, false), fValPtr(valPtr) {
  GL_ASSERT(valPtr != nullptr);
}

TDateControlLink::TDateControlLink(QObject* component, const char* propName, TAToDTFunc aToDT, TDTToAFunc dtToA,
                                   TDateTime* valPtr)
    : TAbstractControlLink(component, propName, pkDate, true),
      fAToDT(std::move(aToDT)),
      fDTToA(std::move(dtToA)),
      fValPtr(valPtr) {
  GL_ASSERT(valPtr != nullptr && fAToDT && fDTToA);
}

void TDateControlLink::ToControl() {
  const TDateTime v = *fValPtr;
  // The text function receives the variable unchanged, negative values included.
  if (fDTToA) return WriteProperty(fDTToA(v));
  switch (PropertyType()) {
    // A double property takes the variable as is, without the negative check of the other types.
    case QMetaType::Double: return WriteProperty(v);
    // A negative variable shows as an invalid (empty) date or time. A QDate property keeps only
    // the date part of the variable, and a QTime property only its time part.
    case QMetaType::QDate: return WriteProperty(v < 0 ? QDate() : ToQDateTime(v).date());
    case QMetaType::QTime: return WriteProperty(v < 0 ? QTime() : ToQDateTime(v).time());
    default: return WriteProperty(v < 0 ? QDateTime() : ToQDateTime(v));
  }
}

void TDateControlLink::FromControl() {
  const QVariant v = ReadProperty();
  if (fAToDT) {
    *fValPtr = fAToDT(v.toString());
    return;
  }
  switch (PropertyType()) {
    case QMetaType::Double: *fValPtr = v.toDouble(); break;
    case QMetaType::QDate: {
      const QDate d = v.toDate();
      *fValPtr = d.isValid() ? DateToDateTime(d) : NoTime;
      break;
    }
    case QMetaType::QTime: {
      const QTime t = v.toTime();
      *fValPtr = t.isValid() ? t.msecsSinceStartOfDay() / kMsPerDay : NoTime;
      break;
    }
    default: {
      const QDateTime dt = v.toDateTime();
      *fValPtr = dt.isValid() ? FromQDateTime(dt) : NoTime;
      break;
    }
  }
}

// String

TStringControlLink::TStringControlLink(QObject* component, const char* propName, QString* valPtr)
    : TAbstractControlLink(component, propName, pkString, false), fString(valPtr) {
  GL_ASSERT(valPtr != nullptr);
}

TStringControlLink::TStringControlLink(QObject* component, const char* propName, char* buffer, int charLen)
    : TAbstractControlLink(component, propName, pkString, false), fBuffer8(buffer), fCharLen(charLen) {
  GL_ASSERT(buffer != nullptr && charLen > 0);
}

TStringControlLink::TStringControlLink(QObject* component, const char* propName, char16_t* buffer, int charLen)
    : TAbstractControlLink(component, propName, pkString, false), fBuffer16(buffer), fCharLen(charLen) {
  GL_ASSERT(buffer != nullptr && charLen > 0);
}

TStringControlLink::TStringControlLink(QObject* component, const char* propName, TStringMethods methods)
    : TAbstractControlLink(component, propName, pkString, false), fMethods(std::move(methods)) {
  GL_ASSERT(fMethods.Get && fMethods.Set);
}

QString TStringControlLink::Get() const {
  // The storage is tried in a fixed order: QString, 8-bit buffer, 16-bit buffer, then the get/set
  // methods; the constructor used sets exactly one of them.
  if (fString) return *fString;
  // Reads up to the first zero, or all charLen characters when no zero is found.
  if (fBuffer8) return QString::fromLatin1(fBuffer8, qstrnlen(fBuffer8, fCharLen));
  if (fBuffer16) {
    int n = 0;
    while (n < fCharLen && fBuffer16[n] != 0) ++n;
    return QString(reinterpret_cast<const QChar*>(fBuffer16), n);
  }
  return fMethods.Get();
}

void TStringControlLink::Set(const QString& s) {
  if (fString) {
    *fString = s;
  } else if (fBuffer8) {
    // One place is kept for the terminating zero; for example, with charLen 5, "Gatelog" is stored
    // as "Gate" followed by a zero.
    const QByteArray latin = s.left(fCharLen - 1).toLatin1();
    // The whole buffer is zeroed first, so nothing of a longer earlier text is left after the new
    // one.
    std::memset(fBuffer8, 0, fCharLen);
    std::memcpy(fBuffer8, latin.constData(), latin.size());
  } else if (fBuffer16) {
    const QString cut = s.left(fCharLen - 1);
    // Same as the 8-bit case, in 16-bit units; the text is copied as UTF-16 without conversion.
    std::memset(fBuffer16, 0, sizeof(char16_t) * fCharLen);
    std::memcpy(fBuffer16, cut.utf16(), sizeof(char16_t) * cut.size());
  } else {
    fMethods.Set(s);
  }
}

// The text is written through WriteProperty, so a combo box's currentText gets the item matching
// described there.
void TStringControlLink::ToControl() { WriteProperty(Get()); }

// Whatever the property holds is taken as its string form, then cut to fit by Set when the storage
// is a buffer.
void TStringControlLink::FromControl() { Set(ReadProperty().toString()); }
