#pragma once

#include <string>

// A store of secrets (the media-server password) by key, in place of the
// Mac's keychain: read, stored and replaced by the item's key.
//
// The process-wide store is the desktop session's Secret Service (through
// libsecret, loaded at run time) when the session offers one; otherwise it
// is a store in memory that keeps nothing beyond the process, and a secret
// that is needed is asked for on the terminal without echo (obtain()).
//
// Secrets are never written to preferences, settings, logs or arguments;
// nothing here prints them.
class CredentialStore {
 public:
  CredentialStore() = default;
  virtual ~CredentialStore();
  CredentialStore(const CredentialStore&) = delete;
  CredentialStore& operator=(const CredentialStore&) = delete;

  // The secret stored under the key; false when there is none or the store
  // cannot be reached.
  virtual bool find(const std::string& key, std::string* secret) = 0;
  // Stores the secret under the key, replacing an earlier one; false when
  // it could not be stored. The label describes the item to the user.
  virtual bool store(const std::string& key, const std::string& label, const std::string& secret) = 0;
  // Deletes the key's item; true when none remains.
  virtual bool remove(const std::string& key) = 0;
  // Whether stored secrets outlive the process.
  virtual bool keepsSecrets() const = 0;
  // A short name of the store for messages ("Secret Service", "memory").
  virtual const char* name() const = 0;

  // The stored secret, or, when there is none and the terminal can ask, the
  // answer to the prompt (read without echo), which is then stored; false
  // when neither gives one.
  bool obtain(const std::string& key, const std::string& label, const char* prompt, std::string* secret);

  // The process-wide store. Below VANTREL_HOME (test runs) the session's
  // Secret Service is not used unless VANTREL_SECRET_SERVICE is "1", so that
  // tests never touch the user's keyring.
  static CredentialStore& current();
  // Replaces the process-wide store (tests); null puts the chosen one back.
  // Returns the store that was in use. The caller keeps ownership.
  static CredentialStore* setCurrent(CredentialStore* store);

  // Reads one line from the controlling terminal with echo off, after
  // writing the prompt to it; false when there is no terminal or nothing
  // could be read. The trailing line feed is dropped.
  static bool readSecretFromTerminal(const char* prompt, std::string* secret);
  // Asks through the terminal reader in use (the terminal, or the one a test
  // set): false when nothing was answered.
  static bool askOnTerminal(const char* prompt, std::string* secret);
  // Replaces the terminal reader (tests): the function gets the prompt and
  // fills the secret. Null puts the terminal back.
  using TerminalReader = bool (*)(const char* prompt, std::string* secret);
  static TerminalReader setTerminalReader(TerminalReader reader);
};
