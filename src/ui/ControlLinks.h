#pragma once
// Control links: each ties one property of a dialog control (a Qt property such as "text",
// "checked", "value", "date" or "currentText") to a program variable. ToControl writes the
// variable into the property, FromControl reads it back. With text functions the property is
// a text and the functions convert; without them the property must be of the variable's
// kind. A property that does not exist or is of the wrong kind raises EControlLink when the
// link is made.
//
// A combo box's "currentText" selects the matching item: a list-only combo box that item or
// none, an editable one shows the text when no item matches.

#include <QByteArray>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

#include "common/Exception.h"
#include "eventdata/Currency.h"
#include "eventdata/DateTime.h"
#include "eventdata/ManageDialog.h"

GL_EXCEPTION(EControlLink, EGatelogError);

class TAbstractControlLink : public IControlLink {
 public:
  QObject* Component() const { return fComponent; }
  const QByteArray& PropName() const { return fPropName; }

 protected:
  enum TPropKind { pkBool, pkInteger, pkCurrency, pkDate, pkString };
  // Checks that the component has the property and that it is of the kind (or a text when
  // asText).
  TAbstractControlLink(QObject* component, const char* propName, TPropKind kind, bool asText);

  QVariant ReadProperty() const;
  void WriteProperty(const QVariant& value);
  int PropertyType() const { return fProp.metaType().id(); }

 private:
  QPointer<QObject> fComponent;
  QByteArray fPropName;
  QMetaProperty fProp;
};

class TBoolControlLink : public TAbstractControlLink {
 public:
  using TAToBoolFunc = std::function<bool(const QString&)>;
  using TBoolToAFunc = std::function<QString(bool)>;
  TBoolControlLink(QObject* component, const char* propName, bool* valPtr);
  TBoolControlLink(QObject* component, const char* propName, TAToBoolFunc aToBool, TBoolToAFunc boolToA,
                   bool* valPtr);
  void ToControl() override;
  void FromControl() override;

 private:
  TAToBoolFunc fAToBool;
  TBoolToAFunc fBoolToA;
  bool* fValPtr;
};

// An integer variable of 1, 2 or 4 bytes.
class TIntegerControlLink : public TAbstractControlLink {
 public:
  using TAToIFunc = std::function<int(const QString&)>;
  using TIToAFunc = std::function<QString(int)>;
  TIntegerControlLink(QObject* component, const char* propName, int32_t* valPtr);
  TIntegerControlLink(QObject* component, const char* propName, int16_t* valPtr);
  TIntegerControlLink(QObject* component, const char* propName, int8_t* valPtr);
  TIntegerControlLink(QObject* component, const char* propName, TAToIFunc aToI, TIToAFunc iToA, int32_t* valPtr);
  TIntegerControlLink(QObject* component, const char* propName, TAToIFunc aToI, TIToAFunc iToA, int16_t* valPtr);
  TIntegerControlLink(QObject* component, const char* propName, TAToIFunc aToI, TIToAFunc iToA, int8_t* valPtr);
  int Size() const { return fSize; }
  void ToControl() override;
  void FromControl() override;

 protected:
  TIntegerControlLink(QObject* component, const char* propName, TAToIFunc aToI, TIToAFunc iToA, void* valPtr,
                      int size, bool isUnsigned);

 private:
  int Get() const;
  void Set(int v);

  TAToIFunc fAToI;
  TIToAFunc fIToA;
  void* fValPtr;
  int fSize;
  bool fUnsigned;
};

// A byte (0..255) variable.
class TByteControlLink : public TIntegerControlLink {
 public:
  TByteControlLink(QObject* component, const char* propName, uint8_t* valPtr);
  TByteControlLink(QObject* component, const char* propName, TAToIFunc aToI, TIToAFunc iToA, uint8_t* valPtr);
};

// A currency variable (1/10 000). Without text functions the property is a whole number
// holding the same scaled value, or a decimal number holding the amount.
class TCurrencyControlLink : public TAbstractControlLink {
 public:
  using TAToCurrFunc = std::function<int64_t(const QString&)>;
  using TCurrToAFunc = std::function<QString(int64_t)>;
  TCurrencyControlLink(QObject* component, const char* propName, int64_t* valPtr);
  TCurrencyControlLink(QObject* component, const char* propName, TAToCurrFunc aToCurr, TCurrToAFunc currToA,
                       int64_t* valPtr);
  // The same for a record's Currency field.
  TCurrencyControlLink(QObject* component, const char* propName, Currency* valPtr);
  TCurrencyControlLink(QObject* component, const char* propName, TAToCurrFunc aToCurr, TCurrToAFunc currToA,
                       Currency* valPtr);
  void ToControl() override;
  void FromControl() override;

 private:
  int64_t Get() const { return fCurrency ? fCurrency->Raw() : *fValPtr; }
  void Set(int64_t raw);

  TAToCurrFunc fAToCurr;
  TCurrToAFunc fCurrToA;
  int64_t* fValPtr = nullptr;
  Currency* fCurrency = nullptr;
};

// A TDateTime variable. Without text functions the property is a QDate, QTime or QDateTime
// (or a number of days); a negative time shows as an invalid date.
class TDateControlLink : public TAbstractControlLink {
 public:
  using TAToDTFunc = std::function<TDateTime(const QString&)>;
  using TDTToAFunc = std::function<QString(TDateTime)>;
  TDateControlLink(QObject* component, const char* propName, TDateTime* valPtr);
  TDateControlLink(QObject* component, const char* propName, TAToDTFunc aToDT, TDTToAFunc dtToA,
                   TDateTime* valPtr);
  void ToControl() override;
  void FromControl() override;

 private:
  TAToDTFunc fAToDT;
  TDTToAFunc fDTToA;
  TDateTime* fValPtr;
};

// Get/set methods of a text that lives elsewhere.
struct TStringMethods {
  std::function<QString()> Get;
  std::function<void(const QString&)> Set;
};

// A text variable: a QString, a fixed buffer of charLen 8-bit (Latin-1) or 16-bit
// characters including the terminating zero (longer text is cut), or a get/set pair.
class TStringControlLink : public TAbstractControlLink {
 public:
  TStringControlLink(QObject* component, const char* propName, QString* valPtr);
  TStringControlLink(QObject* component, const char* propName, char* buffer, int charLen);
  TStringControlLink(QObject* component, const char* propName, char16_t* buffer, int charLen);
  TStringControlLink(QObject* component, const char* propName, TStringMethods methods);
  int CharLen() const { return fCharLen; }
  void ToControl() override;
  void FromControl() override;

 private:
  QString Get() const;
  void Set(const QString& s);

  QString* fString = nullptr;
  char* fBuffer8 = nullptr;
  char16_t* fBuffer16 = nullptr;
  int fCharLen = 0;
  TStringMethods fMethods;
};
