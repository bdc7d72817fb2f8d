#include "platform/CredentialStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

#include "platform/CredentialStoreMemory.h"
#include "platform/CredentialStoreSecretService.h"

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

bool writeAll(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = write(fd, text, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text += n;
    left -= static_cast<size_t>(n);
  }
  return true;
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
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return false;
  }
  struct termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL | ICANON;
  if (tcsetattr(fd, TCSAFLUSH, &quiet) != 0) {
    close(fd);
    return false;
  }
  if (prompt) writeAll(fd, prompt);
  char line[512];
  size_t used = 0;
  bool ended = false;
  while (used < sizeof line - 1) {
    char ch;
    ssize_t n = read(fd, &ch, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (ch == '\n' || ch == '\r') {
      ended = true;
      break;
    }
    line[used++] = ch;
  }
  tcsetattr(fd, TCSAFLUSH, &saved);
  close(fd);
  bool ok = ended || used > 0;
  if (ok && secret) secret->assign(line, used);
  std::memset(line, 0, sizeof line);
  return ok;
}
