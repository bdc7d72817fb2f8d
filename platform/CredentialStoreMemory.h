#pragma once

#include <map>
#include <string>

#include "platform/CredentialStore.h"

// Secrets in memory, for the life of the object: the store when the session
// offers none, and the store of tests.
class CredentialStoreMemory : public CredentialStore {
 public:
  CredentialStoreMemory() = default;
  ~CredentialStoreMemory() override;

  bool find(const std::string& key, std::string* secret) override;
  bool store(const std::string& key, const std::string& label, const std::string& secret) override;
  bool remove(const std::string& key) override;
  bool keepsSecrets() const override { return false; }
  const char* name() const override { return "memory"; }

  size_t count() const { return items_.size(); }
  // The label an item was stored with (tests).
  std::string labelOf(const std::string& key) const;

 private:
  struct Item {
    std::string label;
    std::string secret;
  };
  std::map<std::string, Item> items_;
};
