#pragma once

// A child process on a pseudo-terminal of its own: the terminal is the
// child's controlling terminal (/dev/tty), and the test plays the user at
// the other end, reading what the terminal shows and typing. Header-only.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Runs the function in the child; its answer is the child's exit status.
  // (The child never returns into the test.)
  bool start(const std::function<int()>& child) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      int status = child();
      std::fflush(stdout);
      std::fflush(stderr);
      _exit(status);
    }
    return true;
  }
  // Runs a program with its arguments in the folder, with the variables
  // (NAME=value) added to the environment.
  bool startProgram(const std::string& folder, const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
    return start([&]() {
      if (chdir(folder.c_str()) != 0) return 126;
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      return 127;
    });
  }

  pid_t pid() const { return pid_; }

  // Reads what the terminal shows until the text has appeared after what
  // an earlier wait saw (true), the child closed it or the time ran out.
  bool waitFor(const std::string& text, int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text, seen_) == std::string::npos) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0 || !readSome(left)) return false;
    }
    seen_ = output_.find(text, seen_) + text.size();
    return true;
  }
  void type(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(master_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // Ctrl-D at the start of a line: the end of the terminal's input.
  void endInput() { type("\x04"); }

  // Reads the rest of what the child shows, then its exit status (-1 when
  // it did not exit normally).
  int finish(int seconds = 120) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0 || !readSome(left)) break;
    }
    int status = 0;
    if (std::chrono::steady_clock::now() >= end) kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  bool readSome(int milliseconds) {
    struct pollfd p = {master_, POLLIN, 0};
    int r = poll(&p, 1, milliseconds);
    if (r <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;  // EIO: the child has closed the terminal
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  size_t seen_ = 0;
};
