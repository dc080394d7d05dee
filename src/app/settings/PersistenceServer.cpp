/*
 * Holds the one process-wide store pointer behind free accessors; the scoped object swaps a store
 * in and restores the previous one when it is destroyed.
 */
#include "app/settings/PersistenceServer.h"

#include "common/Assert.h"

namespace {

IPersistenceServer* gServer = nullptr;

}  // namespace

IPersistenceServer& PersistenceServer() {
  GL_ASSERT(gServer != nullptr);
  return *gServer;
}

bool HasPersistenceServer() {
  return gServer != nullptr;
}

void SetPersistenceServer(IPersistenceServer* server) {
  gServer = server;
}

// Nested scopes must end in reverse order, because each destructor puts back only the pointer it
// saw on entry.
TScopedPersistenceServer::TScopedPersistenceServer(IPersistenceServer& server) : fPrevious(gServer) {
  gServer = &server;
}

TScopedPersistenceServer::~TScopedPersistenceServer() {
  gServer = fPrevious;
}
