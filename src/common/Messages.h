#pragma once
// The message table: every text the user can see, in one place. Each subsystem keeps its
// entries in its own file under messages/ (GL_MSG(Id, "text") lines) so that they can grow
// independently; the build lists every such file and all of them land in the one
// enumeration below.

#include <QString>

enum class TMsg : int {
#define GL_MSG(id, text) id,
#include "common/MessageFiles.inc"
#undef GL_MSG
  MsgCount
};

// The raw text of a message, with its %s/%d placeholders.
QString MsgText(TMsg id);
// The identifier's name, for diagnostics and tests.
const char* MsgName(TMsg id);
