#pragma once

#include <cstddef>
#include <string>

// Questions asked on the controlling terminal (/dev/tty), for the dialogs
// of a program without a screen: the prompt is written to the terminal and
// one line read back, with echo or, for a secret, without. Standard input
// and output are left alone, so that a question is asked even when they
// are files or pipes, and never when the process has no terminal.
class TerminalPrompt {
 public:
  enum Answer {
    Answered,    // a line was read (it may be empty)
    EndOfInput,  // the input ended before anything was typed, or Ctrl-C was pressed
    NoTerminal,  // the process has no controlling terminal
  };

  // Writes the prompt and reads one line without its line feed; a secret is
  // read with echo off. Through the test's asker when one is set.
  static Answer ask(const char* prompt, bool secret, std::string* answer);
  // The same on the terminal itself, whatever asker is set (the credential
  // store's reader of secrets). Lines are cut at kLineLimit bytes; the
  // reader's own copy is cleared.
  static Answer readFromTerminal(const char* prompt, bool echo, std::string* answer);
  static constexpr size_t kLineLimit = 511;

  // Replaces the terminal (tests): the asker answers the questions. Null
  // puts the terminal back. Returns the one replaced.
  using Asker = Answer (*)(const char* prompt, bool secret, std::string* answer);
  static Asker setAsker(Asker asker);
};
