/*
 * Builds the message once and keeps its UTF-8 copy, so what() returns a pointer that lives as long
 * as the exception.
 */
#include "common/Exception.h"

#include "common/Format.h"

EGatelogError::EGatelogError(QString message)
    : fMessage(std::move(message)), fUtf8(fMessage.toUtf8()) {}

EGatelogError::EGatelogError(TMsg id, std::initializer_list<TFmtArg> args)
    : EGatelogError(FormatMsg(id, args)) {}

EGatelogError::EGatelogError(TMsg id) : EGatelogError(MsgText(id)) {}
