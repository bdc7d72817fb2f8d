/*
 * Picks the secret store that the process shares. A store set by the caller wins; otherwise the
 * first request chooses between the Secret Service and memory, and that choice is kept.
 */
#include "platform/CredentialStore.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/CredentialStoreMemory.h"
#include "platform/CredentialStoreSecretService.h"

namespace {

CredentialStore* g_override = nullptr;

bool useSecretService() {
  const char* home = std::getenv("VANTREL_HOME");
  if (home && *home) {
    const char* force = std::getenv("VANTREL_SECRET_SERVICE");
    if (!force || std::strcmp(force, "1") != 0) return false;
  }
  return CredentialStoreSecretService::sessionOffersIt();
}

}  // namespace

CredentialStore::~CredentialStore() = default;

CredentialStore& CredentialStore::current() {
  if (g_override) return *g_override;
  // Chosen once per process: the session does not change under it.
  static std::unique_ptr<CredentialStore> chosen;
  if (!chosen) {
    if (useSecretService()) {
      chosen.reset(new CredentialStoreSecretService());
    } else {
      chosen.reset(new CredentialStoreMemory());
    }
  }
  return *chosen;
}

CredentialStore* CredentialStore::setCurrent(CredentialStore* store) {
  // With no override in force, this call makes the chosen store if need be, so the caller gets a
  // real store back and not null.
  CredentialStore* previous = g_override ? g_override : &current();
  g_override = store;
  return previous;
}
