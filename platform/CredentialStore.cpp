#include "platform/CredentialStore.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/CredentialStoreMemory.h"
#include "platform/CredentialStoreSecretService.h"
#include "platform/TerminalPrompt.h"

namespace {

CredentialStore* g_override = nullptr;
CredentialStore::TerminalReader g_terminalReader = nullptr;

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
  CredentialStore* previous = g_override ? g_override : &current();
  g_override = store;
  return previous;
}

CredentialStore::TerminalReader CredentialStore::setTerminalReader(TerminalReader reader) {
  TerminalReader previous = g_terminalReader;
  g_terminalReader = reader;
  return previous;
}

bool CredentialStore::obtain(const std::string& key, const std::string& label, const char* prompt,
                             std::string* secret) {
  std::string found;
  if (find(key, &found) && !found.empty()) {
    if (secret) *secret = found;
    return true;
  }
  std::string asked;
  if (!askOnTerminal(prompt, &asked)) return false;
  // A store that fails still lets this process go on with the answer.
  store(key, label, asked);
  if (secret) *secret = asked;
  asked.assign(asked.size(), '\0');
  return true;
}

bool CredentialStore::askOnTerminal(const char* prompt, std::string* secret) {
  std::string asked;
  bool got = g_terminalReader ? g_terminalReader(prompt, &asked) : readSecretFromTerminal(prompt, &asked);
  if (!got || asked.empty()) return false;
  if (secret) *secret = asked;
  asked.assign(asked.size(), '\0');
  return true;
}

bool CredentialStore::readSecretFromTerminal(const char* prompt, std::string* secret) {
  return TerminalPrompt::readFromTerminal(prompt, false, secret) == TerminalPrompt::Answered;
}
