/*
 * Exercises the credential stores through their shared find, store and remove calls. The in-memory
 * store is checked for its key rules, then the process-wide current store for how it is chosen and
 * swapped, and finally the secret service store against a bus address that leads nowhere. Guard
 * objects change the environment for one test and put it back when the scope ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/CredentialStore.h"
#include "platform/CredentialStoreMemory.h"
#include "platform/CredentialStoreSecretService.h"
#include "tests/support/TempHome.h"

namespace {

// Sets an environment variable for the life of the object.
class EnvVar {
 public:
  // A null value unsets the variable. Only the pointer to the name is kept, so the name must
  // outlive the object; a string literal does.
  EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The old value is copied because setenv or unsetenv may invalidate the pointer that getenv
    // returned.
    if (old) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Guards on one name may be nested, since locals are destroyed in reverse order: the inner one
  // restores what the outer one set, then the outer one restores the original.
  ~EnvVar() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(CredentialStore, MemoryStoreFindsReplacesAndRemovesByKey) {
  CredentialStoreMemory store;
  std::string s = "untouched";
  EXPECT_FALSE(store.find("k", &s));
  EXPECT_EQ(s, "untouched");
  EXPECT_TRUE(store.store("k", "label one", "first"));
  EXPECT_TRUE(store.store("other", "label two", "second"));
  EXPECT_TRUE(store.find("k", &s));
  EXPECT_EQ(s, "first");
  EXPECT_TRUE(store.store("k", "label three", "replaced"));
  // Three successful calls leave two entries, because the second store under "k" replaces both
  // secret and label.
  EXPECT_EQ(store.count(), 2u);
  EXPECT_TRUE(store.find("k", &s));
  EXPECT_EQ(s, "replaced");
  EXPECT_EQ(store.labelOf("k"), "label three");
  EXPECT_TRUE(store.remove("k"));
  EXPECT_FALSE(store.find("k", &s));
  // Removing an absent key counts as success.
  EXPECT_TRUE(store.remove("never there"));
  EXPECT_TRUE(store.find("other", &s));
  EXPECT_EQ(s, "second");
  EXPECT_FALSE(store.keepsSecrets());
}

TEST(CredentialStore, TestRunsUseMemoryAndTheOverrideWins) {
  TempHome home;
  // With a bus address present and the override unset, the choice of memory can't be put down to a
  // missing session bus.
  EnvVar bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  EnvVar force("VANTREL_SECRET_SERVICE", nullptr);
  // Below VANTREL_HOME the user's keyring is never chosen.
  EXPECT_STREQ(CredentialStore::current().name(), "memory");
  CredentialStoreMemory mine;
  CredentialStore* previous = CredentialStore::setCurrent(&mine);
  EXPECT_EQ(&CredentialStore::current(), &mine);
  // Passing null goes back to the default store. This has to happen before the test ends, because
  // the installed store is a local object.
  EXPECT_EQ(CredentialStore::setCurrent(nullptr), &mine);
  EXPECT_EQ(&CredentialStore::current(), previous);
}

TEST(CredentialStore, SecretServiceWithoutASessionBusFailsQuietly) {
  EnvVar noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  EnvVar noRuntime("XDG_RUNTIME_DIR", nullptr);
  EXPECT_FALSE(CredentialStoreSecretService::sessionOffersIt());
  if (!CredentialStoreSecretService::libraryLoaded()) GTEST_SKIP() << "libsecret is not installed";

  // A bus address that leads nowhere: every call answers "no" and says why.
  EnvVar deadBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrel-test-bus");
  // The answer is yes even though nothing listens at this address, so a yes here doesn't promise
  // that later calls will succeed.
  EXPECT_TRUE(CredentialStoreSecretService::sessionOffersIt());
  CredentialStoreSecretService store;
  std::string s = "untouched";
  EXPECT_FALSE(store.find("Tarnwick:Vantrel:AAF:edit share passwd", &s));
  EXPECT_EQ(s, "untouched");
  EXPECT_FALSE(store.lastError().empty());
  EXPECT_FALSE(store.store("Tarnwick:Vantrel:AAF:edit share passwd", "label", "secret"));
  // The error text must not repeat the stored value. The search is case-sensitive, so "Secret" in
  // a message would still pass.
  EXPECT_EQ(store.lastError().find("secret"), std::string::npos);
  EXPECT_FALSE(store.remove("Tarnwick:Vantrel:AAF:edit share passwd"));
}

}  // namespace
