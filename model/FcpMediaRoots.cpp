/*
 * Finds media files that lie elsewhere than their path says, by trying ever shorter tails of the
 * path under a list of root folders. Added roots and the setting's list are joined afresh for each
 * lookup, and answers are cached until that joined list changes. The roots and the cache are
 * shared by the whole program. resolvedMediaFile chains the steps: text to file, file to POSIX
 * path, path to the place found.
 */
#include "model/FcpMediaRoots.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "share/Settings.h"
#include "share/TListValue.h"

namespace {

std::vector<std::string>& roots() {
  static std::vector<std::string> list;
  return list;
}

// Lookups already made since the roots last changed.
std::map<std::string, std::string>& found() {
  static std::map<std::string, std::string> cache;
  return cache;
}

// Whatever exists and is not a directory counts; a symbolic link is judged by its target.
bool isFile(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Empty parts, "." and ".." are dropped, not resolved, so a tail cannot climb out of a root:
// "/a//../b" gives "a" and "b".
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

}  // namespace

void addMediaRoot(const char* folder) {
  if (!folder || !*folder) return;
  // Trailing slashes go because each tail brings its own leading one: "/srv/media//" becomes
  // "/srv/media". A lone "/" is kept.
  std::string root(folder);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  roots().push_back(root);
  // A path that was found nowhere before may exist under the new root, so old answers must go.
  found().clear();
}

void clearMediaRoots() {
  roots().clear();
  found().clear();
}

int mediaRootCount() { return static_cast<int>(roots().size()); }

const char* mediaRoot(int index) {
  if (index < 0 || index >= mediaRootCount()) return nullptr;
  return roots()[static_cast<size_t>(index)].c_str();
}

namespace {

// The roots in force: those added, then the advanced setting's list.
std::vector<std::string> allRoots() {
  std::vector<std::string> all = roots();
  if (TListValue<char*>* listed = getSettingMediaSearchPaths()) {
    for (char** entry = listed->getFirst(); entry; entry = listed->getNext()) {
      if (!*entry || !**entry) continue;
      std::string root(*entry);
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      all.push_back(root);
    }
  }
  return all;
}

}  // namespace

std::string resolveMediaPath(const std::string& path) {
  std::vector<std::string> searched = allRoots();
  if (searched.empty() || path.empty()) return path;
  // Lookups are kept while the roots stay the same.
  static std::vector<std::string> cachedFor;
  // The setting's list can change without a call to addMediaRoot, so the joined list is compared
  // at each lookup.
  if (searched != cachedFor) {
    found().clear();
    cachedFor = searched;
  }
  auto hit = found().find(path);
  if (hit != found().end()) return hit->second;
  std::string result = path;
  if (!isFile(path)) {
    std::vector<std::string> parts = components(path);
    bool done = false;
    // The tail is the outer loop, so a longer tail under a later root beats a shorter one under an
    // earlier root. With roots /r1 and /r2, "/P/a.mov" tries /r1/P/a.mov, /r2/P/a.mov, /r1/a.mov,
    // /r2/a.mov.
    for (size_t first = 0; first < parts.size() && !done; ++first) {
      std::string tail;
      for (size_t i = first; i < parts.size(); ++i) tail += "/" + parts[i];
      for (const std::string& root : searched) {
        std::string candidate = (root == "/" ? std::string() : root) + tail;
        if (isFile(candidate)) {
          result = candidate;
          done = true;
          break;
        }
      }
    }
  }
  // Misses are kept too, as the path itself, so the search for a missing file is not repeated
  // while the roots stay the same.
  found()[path] = result;
  return result;
}

DFile mediaPathFile(const char* path) {
  const char* text = path ? path : "";
  // A leading slash decides for POSIX even if a colon follows: "/a:b" is POSIX, "Disk:a.mov" is
  // HFS, and "a.mov" is POSIX.
  bool hfs = text[0] != '/' && std::strchr(text, ':') != nullptr;
  return DFile(text, hfs ? PathKindHfs : PathKindPosix);
}

DFile resolvedMediaFile(const char* path) {
  DFile file = mediaPathFile(path);
  std::string resolved = resolveMediaPath(file.posixPath());
  return DFile(resolved.c_str(), PathKindPosix);
}
