// Hostile xmeml files: entities and includes that would read other files or
// reach the network, nesting and expansion that would exhaust the machine,
// nests that refer to themselves, names that would leave the output folder.
// Each export ends (exit 0 or 1) in seconds, reads nothing it was not given,
// connects nowhere and writes nothing outside its folder.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/support/TempHome.h"

namespace {

// A small sequence around a name and a clip's file path.
std::string sequence(const std::string& name, const std::string& filePath = "file://localhost/media/a.mov",
                     const std::string& doctype = "<!DOCTYPE xmeml>", const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
         "\n<xmeml version=\"5\"><sequence id=\"s1\"><name>" + name +
         "</name><duration>50</duration><rate><timebase>25</timebase></rate><media><video><track>"
         "<clipitem id=\"c1\"><name>c</name><start>0</start><end>50</end><in>0</in><out>50</out>"
         "<file id=\"f1\"><name>a.mov</name><pathurl>" +
         filePath + "</pathurl><duration>100</duration><rate><timebase>25</timebase></rate></file></clipitem>" + extra +
         "</track></video></media></sequence></xmeml>\n";
}

std::string nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) open += "<a>", close += "</a>";
  return "<xmeml version=\"5\"><sequence><name>deep</name>" + open + close + "</sequence></xmeml>";
}

std::string billionLaughs() {
  std::string d = "<!DOCTYPE xmeml [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    d += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) d += "&l" + std::to_string(i - 1) + ";";
    d += "\">";
  }
  return sequence("&l9;", "file://localhost/media/a.mov", d + "]>");
}

std::string amplified() {
  // A 200 KB text behind one entity, used 5,000 times.
  std::string d = "<!DOCTYPE xmeml [<!ENTITY e \"" + std::string(200000, 'x') + "\">]>";
  std::string refs;
  for (int i = 0; i < 5000; ++i) refs += "&e;";
  return sequence(refs, "file://localhost/media/a.mov", d);
}

// Everything the export wrote in a folder (file contents), for secrets.
std::string everythingIn(const std::string& folder) {
  std::string all;
  for (auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) all += TempHome::readFile(e.path());
  }
  return all;
}

TEST(CliHostileInput, EndsSoonReadsNothingAndConnectsNowhere) {
  // A listener that would see any connection the export makes.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  ASSERT_EQ(listen(listener, 4), 0);
  fcntl(listener, F_SETFL, O_NONBLOCK);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

  struct Case {
    const char* name;
    std::string xml;
    bool refused;  // the export must fail (exit 1); else 0 or 1
  } cases[] = {
      {"externalEntity", sequence("&x;", "file://localhost/media/a.mov",
                                  "<!DOCTYPE xmeml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"),
       false},
      {"networkEntity", sequence("&x;", "file://localhost/media/a.mov", "<!DOCTYPE xmeml [<!ENTITY x SYSTEM \"" + url + "\">]>"),
       false},
      {"externalDtd", sequence("d", "file://localhost/media/a.mov", "<!DOCTYPE xmeml SYSTEM \"" + url + ".dtd\">"), false},
      {"xinclude", sequence("<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"/etc/passwd\" parse=\"text\"/>"),
       false},
      {"deepNesting", nested(10000), true},
      {"billionLaughs", billionLaughs(), true},
      {"amplifiedEntity", amplified(), true},
      {"cyclicNest", sequence("loop", "file://localhost/media/a.mov", "<!DOCTYPE xmeml>",
                              "<clipitem id=\"n1\"><name>n</name><start>50</start><end>60</end><in>0</in><out>10</out>"
                              "<sequence id=\"s1\"/></clipitem>"),
       false},
      {"duplicateIds", sequence("dup", "file://localhost/media/a.mov", "<!DOCTYPE xmeml>",
                                "<clipitem id=\"c1\"><name>c</name><start>50</start><end>60</end><in>0</in><out>10</out>"
                                "<file id=\"f1\"/></clipitem>"),
       false},
      {"missingFileId", sequence("gone", "file://localhost/media/a.mov", "<!DOCTYPE xmeml>",
                                 "<clipitem id=\"c2\"><name>c</name><start>50</start><end>60</end><in>0</in><out>10</out>"
                                 "<file id=\"nowhere\"/></clipitem>"),
       false},
  };
  for (const Case& c : cases) {
    TempHome home;
    home.writePlainLogSettings();
    const std::string dir = home.file("work");
    std::filesystem::create_directories(dir);
    TempHome::writeFile(dir + "/in.xml", c.xml);
    auto start = std::chrono::steady_clock::now();
    CliProcessRun r = runProcess(dir, "timeout", {"120", VANTREL_CLI, "export", "in.xml", "-o", "out.aaf", "-q"});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(r.status == 0 || r.status == 1) << c.name << " exit " << r.status << "\n" << r.err;
    if (c.refused) {
      EXPECT_EQ(r.status, 1) << c.name;
    }
    EXPECT_LT(seconds, 60.0) << c.name;
    // Nothing of /etc/passwd reached the output, the event log or the logs.
    EXPECT_EQ(everythingIn(home.path()).find("root:x:0:0"), std::string::npos) << c.name;
    EXPECT_EQ(r.err.find("root:x:0:0"), std::string::npos) << c.name;
  }
  EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "an export connected to the network";
  close(listener);
}

TEST(CliHostileInput, NamesNeverLeaveTheOutputFolder) {
  struct Case {
    const char* name;
    const char* written;  // the output the proposed name gives
  } cases[] = {
      // A "/" of the name is written as ":", as the save dialog writes it.
      {"../../X", "sequence..:..:X.aaf"},
      {"/etc/evil", ":etc:evil.aaf"},
      {"two\nlines", "two-lines.aaf"},
  };
  for (const Case& c : cases) {
    TempHome home;
    const std::string dir = home.file("a/b/work");
    std::filesystem::create_directories(dir);
    TempHome::writeFile(dir + "/in.xml", sequence(c.name));
    CliProcessRun r = runVantrel(dir, {"export", "in.xml", "-q"});
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_TRUE(TempHome::exists(dir + "/" + c.written)) << c.name << "\n" << r.out;
    // Nothing beside the work folder or above it.
    std::vector<std::string> above;
    for (auto& e : std::filesystem::recursive_directory_iterator(home.file("a"))) {
      std::string p = e.path().string();
      if (p.rfind(dir, 0) != 0) above.push_back(p);
    }
    EXPECT_EQ(above, std::vector<std::string>{home.file("a/b")}) << c.name;
  }
}

}  // namespace
