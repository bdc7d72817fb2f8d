/*
 * Checks where the platform layer places its folders and which of them exist once their path has
 * been asked for. Paths are tried under a temporary home, then through the XDG variables, then
 * through the resources override, and the last test creates nested folders directly. The folder
 * paths compared here end in a slash, which callers can rely on when appending a file name. The
 * environment belongs to the whole process, so the tests unset the variables they set themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "platform/PlatformFolders.h"
#include "tests/support/TempHome.h"

namespace {

// True only for an existing directory; a missing path or a plain file gives false. Because stat
// follows links, a link to a directory counts too.
bool isDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(PlatformFolders, AllRootedUnderVantrelHome) {
  TempHome home;
  const std::string root = home.path() + "/";
  EXPECT_EQ(platformHomeRoot(), root);
  struct Case {
    PlatformFolderKind kind;
    const char* rel;
    // Whether the folder exists after its path was requested. Application support and preferences
    // are only named, not made.
    bool created;
  } cases[] = {
      {PlatformFolderTemp, "tmp/", true},
      {PlatformFolderAppSupport, "data/", false},
      {PlatformFolderPreferences, "config/", false},
      {PlatformFolderLogs, "state/Tarnwick/Logs/", true},
      {PlatformFolderDesktop, "Desktop/", true},
  };
  for (const Case& c : cases) {
    // The path must be requested before isDir looks, since the request itself may create the
    // folder.
    std::string p = platformFolderPath(c.kind);
    EXPECT_EQ(p, root + c.rel) << c.rel;
    EXPECT_EQ(isDir(p), c.created) << c.rel;
  }
  // The logs folder keeps "Logs" in its path: the log opener relies on it.
  EXPECT_NE(platformFolderPath(PlatformFolderLogs).find("Logs"), std::string::npos);
}

TEST(PlatformFolders, XdgVariablesWithoutVantrelHome) {
  TempHome home;  // gives a folder; VANTREL_HOME is then cleared
  // From here on the paths must come from the XDG variables instead of the temporary root.
  unsetenv("VANTREL_HOME");
  const std::string d = home.path();
  setenv("XDG_DATA_HOME", (d + "/xd").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (d + "/xc").c_str(), 1);
  setenv("XDG_STATE_HOME", (d + "/xs").c_str(), 1);
  setenv("XDG_DESKTOP_DIR", (d + "/desk").c_str(), 1);
  EXPECT_EQ(platformFolderPath(PlatformFolderAppSupport), d + "/xd/");
  EXPECT_EQ(platformFolderPath(PlatformFolderPreferences), d + "/xc/");
  EXPECT_EQ(platformFolderPath(PlatformFolderLogs), d + "/xs/Tarnwick/Logs/");
  // Asking for the logs path also made its parents, as nothing in this test creates "xs" or
  // "Tarnwick".
  EXPECT_TRUE(isDir(d + "/xs/Tarnwick/Logs"));
  EXPECT_EQ(platformFolderPath(PlatformFolderDesktop), d + "/desk/");
  // A relative XDG value is not valid and falls back to the home folder.
  setenv("XDG_DATA_HOME", "relative", 1);
  std::string fallback = platformFolderPath(PlatformFolderAppSupport);
  // Only the tail is compared, because the home folder in front of it differs between machines.
  // "/.local/share/" is 14 characters long.
  EXPECT_EQ(fallback.substr(fallback.size() - 14), "/.local/share/");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_STATE_HOME");
  unsetenv("XDG_DESKTOP_DIR");
}

TEST(PlatformFolders, ResourcesFolderOverride) {
  TempHome home;
  setenv("VANTREL_RESOURCES", home.path().c_str(), 1);
  EXPECT_EQ(platformResourceFolder(), home.path() + "/");
  setenv("VANTREL_RESOURCES", (home.path() + "/missing").c_str(), 1);
  // An override naming a missing folder gives an empty string and doesn't fall back to the
  // built-in folder, which is used only once the variable is unset.
  EXPECT_EQ(platformResourceFolder(), "");
  unsetenv("VANTREL_RESOURCES");
  EXPECT_EQ(platformResourceFolder(), std::string(VANTREL_RESOURCE_DIR) + "/");
}

TEST(PlatformFolders, MakeFoldersCreatesParents) {
  TempHome home;
  std::string deep = home.path() + "/a/b/c";
  EXPECT_TRUE(platformMakeFolders(deep));
  EXPECT_TRUE(isDir(deep));
  // A folder that already exists counts as success, and a trailing slash is accepted.
  EXPECT_TRUE(platformMakeFolders(deep + "/"));
  TempHome::writeFile(home.path() + "/file", "x");
  // A plain file stands where a parent folder is needed, so creation must report failure.
  EXPECT_FALSE(platformMakeFolders(home.path() + "/file/sub"));
}

}  // namespace
