/*
 * Works out the program's folders from the environment and creates some of them. platformHomeRoot
 * is asked first, and a root found there replaces the XDG variables and their fallbacks below the
 * user's home. The variables are read again on each call, so a change of environment takes effect
 * at once.
 */
#include "platform/PlatformFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string withSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

// An environment variable that holds an absolute path (XDG requires them
// to be absolute; relative values are ignored).
std::string absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  // Unset, empty and relative values all come back as the empty text, which callers take as the
  // sign to use their fallback.
  if (!v || v[0] != '/') return std::string();
  return v;
}

std::string userHome() {
  std::string h = absoluteEnv("HOME");
  if (!h.empty()) return h;
  if (struct passwd* pw = getpwuid(getuid())) {
    if (pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  }
  return "/tmp";
}

bool isDirectory(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string xdgFolder(const char* var, const char* fallback) {
  std::string v = absoluteEnv(var);
  // With no usable variable and a home of "/home/x", ".local/share" gives "/home/x/.local/share/".
  if (v.empty()) v = withSlash(userHome()) + fallback;
  return withSlash(v);
}

}  // namespace

std::string platformHomeRoot() {
  const char* v = std::getenv("VANTREL_HOME");
  if (!v || !*v) return std::string();
  return withSlash(v);
}

bool platformMakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string part;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    // Each pass takes a longer prefix: "/a/b" yields "", "/a" and "/a/b". Parents therefore exist
    // before mkdir reaches their children.
    part = path.substr(0, next);
    if (!part.empty() && !isDirectory(part)) {
      // EEXIST is let through because another process may create the folder between the check and
      // mkdir. If a plain file holds the name, the final isDirectory still answers false.
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    pos = next + 1;
  }
  return isDirectory(path);
}

std::string platformFolderPath(PlatformFolderKind kind) {
  const std::string root = platformHomeRoot();
  std::string p;
  bool create = false;
  switch (kind) {
    case PlatformFolderTemp:
      if (!root.empty()) {
        p = root + "tmp/";
      } else {
        p = absoluteEnv("TMPDIR");
        p = withSlash(p.empty() ? "/tmp" : p);
      }
      create = true;
      break;
    case PlatformFolderAppSupport:
      p = root.empty() ? xdgFolder("XDG_DATA_HOME", ".local/share") : root + "data/";
      break;
    case PlatformFolderPreferences:
      p = root.empty() ? xdgFolder("XDG_CONFIG_HOME", ".config") : root + "config/";
      break;
    case PlatformFolderLogs:
      p = (root.empty() ? xdgFolder("XDG_STATE_HOME", ".local/state") : root + "state/") +
          "Tarnwick/Logs/";
      create = true;
      break;
    case PlatformFolderDesktop:
    default:
      if (!root.empty()) {
        p = root + "Desktop/";
        create = true;
      } else {
        p = xdgFolder("XDG_DESKTOP_DIR", "Desktop");
      }
      break;
  }
  // The outcome is not passed on: the path is returned even when the folder could not be made, so
  // callers must handle a failed open.
  if (create) platformMakeFolders(p);
  return p;
}

std::string platformResourceFolder() {
  const char* env = std::getenv("VANTREL_RESOURCES");
  // A variable that is set settles the matter: when it names no folder the answer is empty, and
  // the later places are not tried.
  if (env && *env) return isDirectory(env) ? withSlash(env) : std::string();
#ifdef VANTREL_RESOURCE_DIR
  if (isDirectory(VANTREL_RESOURCE_DIR)) return withSlash(VANTREL_RESOURCE_DIR);
#endif
  char exe[PATH_MAX];
  // readlink writes no terminating zero, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    std::string dir(exe);
    // Cuts after the last "/": "/opt/bin/app" leaves "/opt/bin/", from which "../share" reaches
    // "/opt/share".
    dir.erase(dir.rfind('/') + 1);
    std::string installed = dir + "../share/vantrel/resources/";
    if (isDirectory(installed)) return installed;
  }
  return std::string();
}
