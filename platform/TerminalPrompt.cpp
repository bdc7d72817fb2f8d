#include "platform/TerminalPrompt.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/progress/ProgressInterrupt.h"

namespace {

TerminalPrompt::Asker g_asker = nullptr;

int openTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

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

TerminalPrompt::Answer TerminalPrompt::readFromTerminal(const char* prompt, bool echo, std::string* answer) {
  int fd = openTerminal();
  if (fd < 0) return NoTerminal;
  struct termios saved;
  if (!echo) {
    if (tcgetattr(fd, &saved) != 0) {
      close(fd);
      return NoTerminal;
    }
    // The line is still edited by the terminal; only the line feed shows.
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL | ICANON;
    if (tcsetattr(fd, TCSAFLUSH, &quiet) != 0) {
      close(fd);
      return NoTerminal;
    }
  }
  if (prompt) writeAll(fd, prompt);
  char line[kLineLimit + 1];
  size_t used = 0;
  bool ended = false;
  for (;;) {
    // Ctrl-C ends the question as the end of input does (the interrupt
    // handler restarts reads, so it is looked for between them), with the
    // terminal's echo put back.
    if (interruptRequested()) break;
    struct pollfd ready = {fd, POLLIN, 0};
    int polled = poll(&ready, 1, 100);
    if (polled < 0 && errno != EINTR) break;
    if (polled <= 0) continue;
    char ch;
    ssize_t n = read(fd, &ch, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (ch == '\n' || ch == '\r') {
      ended = true;
      break;
    }
    // Past the limit the rest of the line is read and dropped, so that it
    // is not taken as the next answer.
    if (used < kLineLimit) line[used++] = ch;
  }
  if (!echo) tcsetattr(fd, TCSAFLUSH, &saved);
  close(fd);
  bool answered = (ended || used > 0) && !interruptRequested();
  if (answered && answer) answer->assign(line, used);
  std::memset(line, 0, sizeof line);
  return answered ? Answered : EndOfInput;
}

TerminalPrompt::Answer TerminalPrompt::ask(const char* prompt, bool secret, std::string* answer) {
  if (g_asker) return g_asker(prompt, secret, answer);
  return readFromTerminal(prompt, !secret, answer);
}

TerminalPrompt::Asker TerminalPrompt::setAsker(Asker asker) {
  Asker previous = g_asker;
  g_asker = asker;
  return previous;
}
