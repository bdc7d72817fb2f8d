/*
 * Looks for a version set by the caller before giving the built-in answer, and counts beeps. Both
 * the table and the count are process-wide, and the count is not reset here.
 */
#include "platform/ui/UiToolbox.h"

#include <map>

namespace {

const char* const kToolbox = "com.apple.HIToolbox";

std::map<std::string, std::string>& versions() {
  static std::map<std::string, std::string> table;
  return table;
}

int g_beeps = 0;

}  // namespace

std::string uiBundleShortVersion(const std::string& bundleId) {
  auto it = versions().find(bundleId);
  if (it != versions().end()) return it->second;
  return bundleId == kToolbox ? "1.4.0" : std::string();
}

void uiSetBundleShortVersion(const std::string& bundleId, const std::string& version) {
  // Removing the entry, not storing an empty text, lets the next lookup reach the built-in answer.
  if (version.empty()) {
    versions().erase(bundleId);
  } else {
    versions()[bundleId] = version;
  }
}

void uiBeep() { ++g_beeps; }
int uiBeepCount() { return g_beeps; }
