#pragma once
// The one base of every failure the program reports. Each unit derives its own class
// (ETimeConversion, ESkiRaceDB, ...) and carries a formatted message from the table.

#include <QByteArray>
#include <QString>

#include <exception>
#include <initializer_list>

#include "common/Messages.h"

class TFmtArg;

class EGatelogError : public std::exception {
 public:
  explicit EGatelogError(QString message);
  EGatelogError(TMsg id, std::initializer_list<TFmtArg> args);
  explicit EGatelogError(TMsg id);

  const QString& Message() const noexcept { return fMessage; }
  const char* what() const noexcept override { return fUtf8.constData(); }

 private:
  QString fMessage;
  QByteArray fUtf8;
};

// Declares an exception class of a unit: GL_EXCEPTION(ETimeConversion, EGatelogError);
#define GL_EXCEPTION(Name, Base)  \
  class Name : public Base {      \
   public:                        \
    using Base::Base;             \
  }
