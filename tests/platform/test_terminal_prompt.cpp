/*
 * Asks questions on a pseudo-terminal and checks what is answered, what is echoed and how a
 * question ends. The prompting code runs in a child process while the test waits for each prompt
 * before it types, so keys do not arrive ahead of their question. The child's answers come back
 * through a pipe, apart from the terminal's output, which is searched for echoed text.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>

#include "platform/TerminalPrompt.h"
#include "platform/progress/ProgressInterrupt.h"
#include "tests/support/PseudoTerminal.h"

namespace {

// What the child answered, written to a pipe and read back by the test.
class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) ADD_FAILURE() << "pipe";
  }
  ~Pipe() {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  // This runs in the child, where a failed check would go unnoticed, so it leaves with status 9
  // instead.
  void put(const std::string& text) {
    if (write(fds_[1], text.data(), text.size()) < 0) _exit(9);
  }
  std::string take() {
    // The read ends when no write end is open any more, so the parent must close its own or wait
    // forever. Nothing can be put after this.
    close(fds_[1]);
    fds_[1] = -1;
    std::string all;
    char buf[1024];
    ssize_t n;
    while ((n = read(fds_[0], buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
    return all;
  }

 private:
  int fds_[2] = {-1, -1};
};

const char* answerName(TerminalPrompt::Answer a) {
  switch (a) {
    case TerminalPrompt::Answered: return "answered";
    case TerminalPrompt::EndOfInput: return "end";
    default: return "none";
  }
}

// Asks the controlling terminal itself, whatever standard input is. A terminal that cannot be
// opened counts as no echo.
bool echoIsOn() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
  struct termios t;
  bool on = fd >= 0 && tcgetattr(fd, &t) == 0 && (t.c_lflag & ECHO);
  if (fd >= 0) close(fd);
  return on;
}

TEST(TerminalPrompt, LinesAreEchoedSecretsAreNotAndLongLinesAreCut) {
  Pipe answers;
  PseudoTerminal pty;
  ASSERT_TRUE(pty.start([&]() {
    std::string a, b, c;
    TerminalPrompt::Answer ra = TerminalPrompt::readFromTerminal("Name: ", true, &a);
    TerminalPrompt::Answer rb = TerminalPrompt::readFromTerminal("Secret: ", false, &b);
    TerminalPrompt::Answer rc = TerminalPrompt::readFromTerminal("Next: ", true, &c);
    answers.put(std::string(answerName(ra)) + ":" + a + "|" + answerName(rb) + ":" + std::to_string(b.size()) +
                "|" + answerName(rc) + ":" + c + "|" + (echoIsOn() ? "echo" : "quiet"));
    return 0;
  }));
  ASSERT_TRUE(pty.waitFor("Name: ")) << pty.output();
  pty.type("grader\n");
  ASSERT_TRUE(pty.waitFor("Secret: ")) << pty.output();
  pty.type(std::string(600, 'k') + "\n");  // past the limit: cut, the rest dropped
  ASSERT_TRUE(pty.waitFor("Next: ")) << pty.output();
  pty.type("\n");
  EXPECT_EQ(pty.finish(), 0) << pty.output();
  // 600 letters come back as 511, and the 89 dropped do not spill into the next question. That one
  // gets an empty line, which is an answer and not the end of input.
  EXPECT_EQ(answers.take(), "answered:grader|answered:511|answered:|echo");
  EXPECT_NE(pty.output().find("grader"), std::string::npos) << pty.output();
  EXPECT_EQ(pty.output().find("kkkk"), std::string::npos) << pty.output();
}

TEST(TerminalPrompt, EndOfInputAndCtrlCEndTheQuestionWithTheEchoBack) {
  Pipe answers;
  PseudoTerminal pty;
  ASSERT_TRUE(pty.start([&]() {
    std::string a, b;
    TerminalPrompt::Answer ra = TerminalPrompt::readFromTerminal("First: ", false, &a);
    // Without a handler Ctrl-C would kill the child before it could report. The half-typed text is
    // not taken as an answer.
    installInterruptHandler();
    TerminalPrompt::Answer rb = TerminalPrompt::readFromTerminal("Second: ", false, &b);
    answers.put(std::string(answerName(ra)) + "|" + answerName(rb) + "|" + (echoIsOn() ? "echo" : "quiet"));
    return 0;
  }));
  ASSERT_TRUE(pty.waitFor("First: ")) << pty.output();
  pty.endInput();
  ASSERT_TRUE(pty.waitFor("Second: ")) << pty.output();
  pty.type("half");
  pty.type("\x03");  // Ctrl-C
  EXPECT_EQ(pty.finish(), 0) << pty.output();
  EXPECT_EQ(answers.take(), "end|end|echo");
}

TEST(TerminalPrompt, AProcessWithoutATerminalIsNotAsked) {
  Pipe answers;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A new session has no controlling terminal, so there is nothing to ask on, even when the
    // tests are run from a shell.
    setsid();
    std::string a;
    answers.put(answerName(TerminalPrompt::readFromTerminal("Name: ", true, &a)));
    answers.put(answerName(TerminalPrompt::ask("Secret: ", true, &a)));
    // Leaves at once, so the child does not go on to run the remaining tests.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(answers.take(), "nonenone");
}

}  // namespace
