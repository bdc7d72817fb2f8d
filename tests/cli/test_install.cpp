// An installation holds the program and the resources it reads: the
// project-types file, the event-log template and the strings, in the folder
// where the installed program looks for them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/support/TempHome.h"

TEST(CliInstall, TheProgramAndItsResourcesInstallTogether) {
  TempHome home;
  const std::string prefix = home.file("prefix");
  const std::string log = home.file("install.log");
  const std::string command = std::string("'") + VANTREL_CMAKE + "' --install '" + VANTREL_BINARY_DIR +
                              "' --prefix '" + prefix + "' >'" + log + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << TempHome::readFile(log);
  EXPECT_EQ(access((prefix + "/bin/vantrel").c_str(), X_OK), 0);
  // The program looks in ../share/vantrel/resources/ beside its folder.
  const std::string installed = prefix + "/share/vantrel/resources/";
  for (const char* name : {"FCPProjectTypes.xml", "EventLog.html", "ResourceStrings.strings"}) {
    const std::string source = TempHome::readFile(std::string(VANTREL_RESOURCE_DIR) + "/" + name);
    ASSERT_FALSE(source.empty()) << name;
    EXPECT_EQ(TempHome::readFile(installed + name), source) << name;
  }
}
