// The process-wide settings store reference for this test binary, until the settings
// library provides it.

#include "app/settings/PersistenceServer.h"
#include "common/Assert.h"

namespace {
IPersistenceServer* gServer = nullptr;
}

IPersistenceServer& PersistenceServer() {
  GL_ASSERT(gServer != nullptr);
  return *gServer;
}

bool HasPersistenceServer() { return gServer != nullptr; }

void SetPersistenceServer(IPersistenceServer* server) { gServer = server; }
