#pragma once
// Broken programming contracts (a closed database, a wrong mode, an index out of range).
// They are reported, not ignored: GL_ASSERT throws EAssertionFailed naming the source unit
// (the file name without folder and extension, such as "TimeClass") and the line.

#include "common/Exception.h"

class EAssertionFailed : public EGatelogError {
 public:
  using EGatelogError::EGatelogError;
};

[[noreturn]] void GatelogAssertFailed(const char* condition, const char* file, int line);

#define GL_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : GatelogAssertFailed(#cond, __FILE__, __LINE__))
