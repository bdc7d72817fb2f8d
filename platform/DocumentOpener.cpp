/*
 * Spawns the opener, reaps it, and turns spawn, wait and exit failures alike into Mac result
 * codes.
 */
#include "platform/DocumentOpener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "platform/MacErrors.h"

extern char** environ;

int platformOpenDocument(const std::string& target) {
  if (target.empty()) return macParamErr;
  std::string arg = target[0] == '-' ? "./" + target : target;
  std::string program = "xdg-open";
  // argv points into the two local strings, so neither may change before the spawn.
  std::vector<char*> argv{&program[0], &arg[0], nullptr};
  pid_t pid = 0;
  int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) return err == ENOENT ? macFnfErr : macErrorFromErrno(err);
  int status = 0;
  // A signal may interrupt the wait; retrying keeps the child from being left a zombie.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return macIoErr;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return macNoErr;
  // posix_spawnp reports a missing program through the child's exit 127.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return macFnfErr;
  return macIoErr;
}
