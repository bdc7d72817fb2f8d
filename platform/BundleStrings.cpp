/*
 * Looks up localised texts by table and key. A lookup goes to a shared map of loaded tables; on a
 * miss the path is built from the resources folder and the language, and the file is loaded and
 * kept until the reset.
 */
#include "platform/BundleStrings.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "platform/PlatformFolders.h"
#include "platform/StringsFile.h"

namespace {

std::map<std::string, std::unique_ptr<StringsFile>>& tables() {
  static std::map<std::string, std::unique_ptr<StringsFile>> t;
  return t;
}

bool isDirectory(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string language(const std::string& resources) {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    // "de_DE.UTF-8" gives "de". The first variable that is set decides: if it has no folder, the
    // later ones are not tried and "en" is used.
    std::string lang(v, 0, 2);
    if (lang.size() == 2 && isDirectory(resources + lang + ".lproj")) return lang;
    break;
  }
  return "en";
}

}  // namespace

std::string platformLocalizedTablePath(const std::string& table) {
  std::string res = platformResourceFolder();
  if (res.empty()) return std::string();
  return res + language(res) + ".lproj/" + table + ".strings";
}

const std::string* platformLocalizedString(const std::string& table, const std::string& key) {
  auto& t = tables();
  auto it = t.find(table);
  if (it == t.end()) {
    auto file = std::make_unique<StringsFile>();
    std::string path = platformLocalizedTablePath(table);
    if (!path.empty()) file->load(path);
    // The table is kept even when no file was loaded, so a failed load is not tried again before a
    // reset.
    it = t.emplace(table, std::move(file)).first;
  }
  return it->second->find(key);
}

void platformResetBundleStrings() {
  tables().clear();
}
