/*
 * Builds the table from the same MessageFiles.inc list as the TMsg enumeration, so each value
 * indexes its own name and text.
 */
#include "common/Messages.h"

#include <array>

namespace {

struct TMsgEntry {
  const char* name;
  const char* text;
};

constexpr std::array<TMsgEntry, static_cast<size_t>(TMsg::MsgCount)> kMessages = {{
#define GL_MSG(id, text) {#id, text},
#include "common/MessageFiles.inc"
#undef GL_MSG
}};

}  // namespace

QString MsgText(TMsg id) {
  return QString::fromUtf8(kMessages.at(static_cast<size_t>(id)).text);
}

const char* MsgName(TMsg id) {
  return kMessages.at(static_cast<size_t>(id)).name;
}
