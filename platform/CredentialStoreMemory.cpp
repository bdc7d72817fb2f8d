/*
 * Keeps secrets and their labels in a map by key, which lives as long as the object.
 */
#include "platform/CredentialStoreMemory.h"

CredentialStoreMemory::~CredentialStoreMemory() {
  // Secrets do not linger in freed memory.
  for (auto& item : items_) item.second.secret.assign(item.second.secret.size(), '\0');
}

bool CredentialStoreMemory::find(const std::string& key, std::string* secret) {
  auto it = items_.find(key);
  if (it == items_.end()) return false;
  // A null secret pointer is allowed, which makes the call a plain test for the key.
  if (secret) *secret = it->second.secret;
  return true;
}

bool CredentialStoreMemory::store(const std::string& key, const std::string& label, const std::string& secret) {
  // Creates the item when the key is new, else yields the old one to be overwritten.
  Item& item = items_[key];
  item.label = label;
  item.secret = secret;
  return true;
}

bool CredentialStoreMemory::remove(const std::string& key) {
  // Erasing an unknown key does nothing, and the answer is still true because no item remains.
  items_.erase(key);
  return true;
}

std::string CredentialStoreMemory::labelOf(const std::string& key) const {
  auto it = items_.find(key);
  return it == items_.end() ? std::string() : it->second.label;
}
