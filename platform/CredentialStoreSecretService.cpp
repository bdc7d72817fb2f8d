#include "platform/CredentialStoreSecretService.h"

#include <cstdlib>
#include <dlfcn.h>
#include <libsecret/secret.h>
#include <string>
#include <sys/stat.h>

namespace {

// The few libsecret and GLib calls the store needs, bound once. libsecret
// is loaded at run time so that the program neither needs it installed nor
// links GLib into every tool.
struct SecretLibrary {
  decltype(&secret_password_lookup_sync) lookup = nullptr;
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_free) freePassword = nullptr;
  decltype(&g_error_free) freeError = nullptr;
  bool loaded = false;

  SecretLibrary() {
    void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    lookup = reinterpret_cast<decltype(lookup)>(dlsym(handle, "secret_password_lookup_sync"));
    store = reinterpret_cast<decltype(store)>(dlsym(handle, "secret_password_store_sync"));
    clear = reinterpret_cast<decltype(clear)>(dlsym(handle, "secret_password_clear_sync"));
    freePassword = reinterpret_cast<decltype(freePassword)>(dlsym(handle, "secret_password_free"));
    // GLib comes with libsecret; its symbols are found through the handle.
    freeError = reinterpret_cast<decltype(freeError)>(dlsym(handle, "g_error_free"));
    loaded = lookup && store && clear && freePassword && freeError;
    // The library stays loaded for the life of the process: GLib does not
    // support being unloaded.
  }
};

SecretLibrary& library() {
  static SecretLibrary lib;
  return lib;
}

const SecretSchema* schema() {
  static SecretSchema s = [] {
    SecretSchema x{};
    x.name = "com.tarnwick.Vantrel.Password";
    x.flags = SECRET_SCHEMA_NONE;
    x.attributes[0].name = "key";
    x.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return x;
  }();
  return &s;
}

// Takes the message of a failure and frees it.
std::string takeError(GError* error) {
  if (!error) return std::string();
  std::string text = error->message ? error->message : "Secret Service failure";
  library().freeError(error);
  return text;
}

}  // namespace

CredentialStoreSecretService::CredentialStoreSecretService() = default;
CredentialStoreSecretService::~CredentialStoreSecretService() = default;

bool CredentialStoreSecretService::libraryLoaded() { return library().loaded; }

bool CredentialStoreSecretService::sessionOffersIt() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  bool haveBus = bus && *bus;
  if (!haveBus) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
      struct stat st;
      std::string socketPath = std::string(runtime) + "/bus";
      haveBus = stat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    }
  }
  // Without a bus GLib would try to start one (autolaunch): never do that.
  return haveBus && libraryLoaded();
}

bool CredentialStoreSecretService::find(const std::string& key, std::string* secret) {
  if (!libraryLoaded()) {
    lastError_ = "libsecret is not available";
    return false;
  }
  GError* error = nullptr;
  gchar* found = library().lookup(schema(), nullptr, &error, "key", key.c_str(), nullptr);
  lastError_ = takeError(error);
  if (!found) return false;
  if (secret) *secret = found;
  library().freePassword(found);  // clears the memory before freeing it
  return true;
}

bool CredentialStoreSecretService::store(const std::string& key, const std::string& label,
                                         const std::string& secret) {
  if (!libraryLoaded()) {
    lastError_ = "libsecret is not available";
    return false;
  }
  GError* error = nullptr;
  gboolean ok = library().store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                                "key", key.c_str(), nullptr);
  lastError_ = takeError(error);
  return ok && lastError_.empty();
}

bool CredentialStoreSecretService::remove(const std::string& key) {
  if (!libraryLoaded()) {
    lastError_ = "libsecret is not available";
    return false;
  }
  GError* error = nullptr;
  library().clear(schema(), nullptr, &error, "key", key.c_str(), nullptr);
  lastError_ = takeError(error);
  // "Nothing to delete" is not an error: the clear call answers false then.
  return lastError_.empty();
}
