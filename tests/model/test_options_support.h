#pragma once

// Helpers of the export-options tests: a fresh home with a preferences
// store and an in-memory credential store, a diagnostic log that can be read
// back, and the independent plist reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "model/FcpPreferences.h"
#include "platform/CredentialStoreMemory.h"
#include "platform/PreferencesStore.h"
#include "share/Plog.h"
#include "share/Settings.h"
#include "tests/support/TempHome.h"

namespace optionstest {

inline std::string resources() { return std::string(VANTREL_RESOURCE_DIR); }

// Runs a command and returns its standard output.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The plist as another program reads it: "key<TAB>type:value" lines.
inline std::string plistcheck(const std::string& path) {
  return run("/usr/bin/python3 " VANTREL_TOOLS "/plistcheck.py '" + path + "' 2>&1");
}

class OptionsHome : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettingsToDefaults();
    store.reset(PreferencesStore::onFile(home.file("prefs.plist")));
    logPath = home.file("diag.log");
    log = openPlogStream(logPath.c_str(), "w", false);
  }
  void TearDown() override {
    if (log) closePlog(log);
    resetSettingsToDefaults();
  }

  // Options on the store and credentials, with the shipped project types.
  std::unique_ptr<FcpPreferences> make(const std::string& folder = resources()) {
    return std::unique_ptr<FcpPreferences>(new FcpPreferences(folder.c_str(), store.get(), &credentials));
  }

  // What the log holds so far (and starts it anew).
  std::string takeLog() {
    closePlog(log);
    std::string text = TempHome::readFile(logPath);
    log = openPlogStream(logPath.c_str(), "w", false);
    return text;
  }

  // Writes raw preference values, as another program or version would.
  void storeRaw(const std::string& key, const std::string& value) {
    std::unique_ptr<PreferencesStore> other(PreferencesStore::onFile(home.file("prefs.plist")));
    other->setValue(key, value);
    ASSERT_TRUE(other->synchronize());
    store->invalidate();
  }

  TempHome home;
  std::unique_ptr<PreferencesStore> store;
  CredentialStoreMemory credentials;
  std::string logPath;
  FILE* log = nullptr;
};

}  // namespace optionstest
