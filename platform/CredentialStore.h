#pragma once

#include <string>

// A store of secrets (the media-server password) by key, in place of the
// Mac's keychain: read, stored and replaced by the item's key.
//
// The process-wide store is the desktop session's Secret Service (through
// libsecret, loaded at run time) when the session offers one; otherwise it
// is a store in memory that keeps nothing beyond the process.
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

  // The process-wide store. Below VANTREL_HOME (test runs) the session's
  // Secret Service is not used unless VANTREL_SECRET_SERVICE is "1", so that
  // tests never touch the user's keyring.
  static CredentialStore& current();
  // Replaces the process-wide store (tests); null puts the chosen one back.
  // Returns the store that was in use. The caller keeps ownership.
  static CredentialStore* setCurrent(CredentialStore* store);
};
