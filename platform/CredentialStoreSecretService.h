#pragma once

#include <string>

#include "platform/CredentialStore.h"

// The desktop session's Secret Service (GNOME Keyring, KWallet and others)
// through libsecret, which is loaded at run time: a machine without it, or
// a process without a session bus, simply has no such store.
//
// Items carry the schema "com.tarnwick.Vantrel.Password" with one attribute
// "key" (the item's key) and live in the default collection.
class CredentialStoreSecretService : public CredentialStore {
 public:
  CredentialStoreSecretService();
  ~CredentialStoreSecretService() override;

  // Whether libsecret could be loaded and the process has a session bus to
  // ask (DBUS_SESSION_BUS_ADDRESS, or the bus socket in XDG_RUNTIME_DIR).
  // This does not contact the bus.
  static bool sessionOffersIt();
  // Whether libsecret itself could be loaded.
  static bool libraryLoaded();

  bool find(const std::string& key, std::string* secret) override;
  bool store(const std::string& key, const std::string& label, const std::string& secret) override;
  bool remove(const std::string& key) override;
  bool keepsSecrets() const override { return true; }
  const char* name() const override { return "Secret Service"; }

  // The text of the last failure of the service (never a secret), empty
  // after a success.
  const std::string& lastError() const { return lastError_; }

 private:
  std::string lastError_;
};
