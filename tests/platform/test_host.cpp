#include <gtest/gtest.h>

#include <string>

#include "platform/host/XmemlFileHost.h"
#include "tests/support/TempHome.h"

namespace {

const char kTwoBins[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE xmeml>\n"
    "<xmeml version=\"4\">\n"
    "  <project><name>Show</name><children>\n"
    "    <bin><name>Cuts</name><children>\n"
    "      <sequence id=\"s1\"><name>Cut 1</name>\n"
    "        <media><video><track><clipitem id=\"c1\"><file id=\"f1\"/></clipitem></track></video></media>\n"
    "      </sequence>\n"
    "      <sequence id=\"s2\"><name>Cut 2 </name></sequence>\n"
    "    </children></bin>\n"
    "    <bin><name>Empty</name><children><clip id=\"x\"><name>loose</name></clip></children></bin>\n"
    "    <clip id=\"k\"><name>master</name><file id=\"f1\"><name>a.mov</name><duration>10</duration></file></clip>\n"
    "  </children></project>\n"
    "</xmeml>\n";

std::string xmlOf(HostElement* e) {
  std::string data;
  EXPECT_TRUE(e->retrieveXMLRepresentation("xmeml", -1.0, 0, &data));
  return data;
}

TEST(XmemlFileHost, TreeOfProjectsBinsAndSequences) {
  XmemlFileHost host;
  ASSERT_TRUE(host.loadBytes(kTwoBins, "show"));
  EXPECT_TRUE(host.wellFormed());
  EXPECT_EQ(host.sequenceCount(), 2);
  EXPECT_EQ(host.selectedCount(), 2);
  HostElement* root = host.retrieveRootElement();
  ASSERT_EQ(root->childCount(), 1);
  HostElement* project = root->childByIndex(1);
  EXPECT_EQ(project->name(), "Show");
  EXPECT_EQ(project->type(0), "project");
  EXPECT_TRUE(project->isSelected());
  ASSERT_EQ(project->childCount(), 1);  // the bin without sequences and the clip are left out
  HostElement* bin = project->childByIndex(1);
  EXPECT_EQ(bin->name(), "Cuts");
  EXPECT_TRUE(bin->isContainer());
  EXPECT_FALSE(bin->isSelected());
  EXPECT_TRUE(bin->hasPartialSelection());
  EXPECT_EQ(bin->childByIndex(2)->name(), "Cut 2 ");
  EXPECT_EQ(bin->childByIndex(3), nullptr);
  EXPECT_EQ(bin->childByIndex(0), nullptr);
  EXPECT_EQ(bin->childByIndex(1)->parentElement(), bin);
  EXPECT_EQ(bin->childByIndex(1)->type(1), "item");
}

TEST(XmemlFileHost, NamedSelectionIgnoresSurroundingBlanks) {
  XmemlFileHost host;
  ASSERT_TRUE(host.loadBytes(kTwoBins, "show", "Cut 2"));
  EXPECT_EQ(host.selectedCount(), 1);
  HostElement* bin = host.retrieveRootElement()->childByIndex(1)->childByIndex(1);
  EXPECT_FALSE(bin->childByIndex(1)->isSelected());
  EXPECT_TRUE(bin->childByIndex(2)->isSelected());
  XmemlFileHost none;
  ASSERT_TRUE(none.loadBytes(kTwoBins, "show", "Cut 3"));
  EXPECT_EQ(none.selectedCount(), 0);
}

TEST(XmemlFileHost, SequenceXmlIsSelfContained) {
  XmemlFileHost host;
  ASSERT_TRUE(host.loadBytes(kTwoBins, "show"));
  HostElement* cut1 = host.retrieveRootElement()->childByIndex(1)->childByIndex(1)->childByIndex(1);
  std::string xml = xmlOf(cut1);
  EXPECT_NE(xml.find("<!DOCTYPE xmeml>"), std::string::npos);
  EXPECT_NE(xml.find("<xmeml version=\"4\">"), std::string::npos);
  EXPECT_NE(xml.find("<sequence id=\"s1\"><name>Cut 1</name>"), std::string::npos);
  EXPECT_EQ(xml.find("Cut 2"), std::string::npos);
  // The reference to f1 gets the definition from the bin's master clip.
  EXPECT_NE(xml.find("<file id=\"f1\"><name>a.mov</name><duration>10</duration></file>"), std::string::npos) << xml;
  EXPECT_FALSE(cut1->retrieveXMLRepresentation("fcpxml", -1.0, 0, &xml));
}

// The file's parse is let go once a sequence's XML is copied out of it;
// asking again, for the same sequence or another, reads the file anew and
// gives the same XML.
TEST(XmemlFileHost, SequencesAskedForAgainAfterTheParseIsLetGo) {
  XmemlFileHost host;
  ASSERT_TRUE(host.loadBytes(kTwoBins, "show"));
  HostElement* bin = host.retrieveRootElement()->childByIndex(1)->childByIndex(1);
  std::string first = xmlOf(bin->childByIndex(1));
  std::string second = xmlOf(bin->childByIndex(2));
  EXPECT_NE(second.find("<sequence id=\"s2\"><name>Cut 2 </name></sequence>"), std::string::npos) << second;
  EXPECT_EQ(xmlOf(bin->childByIndex(1)), first);
  EXPECT_EQ(xmlOf(bin->childByIndex(2)), second);
  EXPECT_EQ(xmlOf(host.retrieveDefaultElement()), kTwoBins);

  // A file read from disk, the same as its bytes.
  TempHome home;
  std::string path = home.file("two-bins.xml");
  TempHome::writeFile(path, kTwoBins);
  XmemlFileHost fromFile;
  ASSERT_TRUE(fromFile.load(path));
  EXPECT_EQ(xmlOf(fromFile.retrieveDefaultElement()), kTwoBins);
  EXPECT_EQ(xmlOf(fromFile.retrieveRootElement()->childByIndex(1)->childByIndex(1)->childByIndex(1)), first);
}

TEST(XmemlFileHost, DefaultElementIsTheWholeFile) {
  const std::string broken = "<xmeml version=\"5\"><sequence><name>x</name>";
  XmemlFileHost host;
  ASSERT_TRUE(host.loadBytes(broken, "broken"));
  EXPECT_FALSE(host.wellFormed());
  EXPECT_EQ(host.retrieveRootElement()->childCount(), 0);
  HostElement* whole = host.retrieveDefaultElement();
  ASSERT_NE(whole, nullptr);
  EXPECT_FALSE(whole->isContainer());
  EXPECT_EQ(whole->name(), "broken");
  EXPECT_EQ(xmlOf(whole), broken);

  XmemlFileHost empty;
  ASSERT_TRUE(empty.loadBytes("<xmeml version=\"5\"><clip id=\"a\"/></xmeml>", "clips"));
  EXPECT_EQ(empty.sequenceCount(), 0);
  EXPECT_EQ(empty.retrieveRootElement()->childCount(), 0);
  EXPECT_FALSE(empty.load("/nonexistent/file.xml"));
}

TEST(XmemlFileHost, NoExternalEntitiesAreRead) {
  const std::string withEntity =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE xmeml [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"
      "<xmeml version=\"5\"><sequence id=\"s\"><name>&secret;</name></sequence></xmeml>\n";
  XmemlFileHost host;
  ASSERT_TRUE(host.loadBytes(withEntity, "e"));
  ASSERT_EQ(host.sequenceCount(), 1);
  HostElement* seq = host.retrieveRootElement()->childByIndex(1)->childByIndex(1);
  EXPECT_EQ(seq->name().find("root:"), std::string::npos);
  EXPECT_EQ(xmlOf(seq).find("root:"), std::string::npos);
}

TEST(HostServices, AlertLinesAndRegistration) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buf, &size);
  HostServices host;
  host.setAlertStream(out);
  host.runAlertPanel("Product", "\r\rFirst line\r\r\rSecond\r(0:122)\r", "OK");
  std::fclose(out);
  EXPECT_EQ(std::string(buf, size), "Product:\nFirst line\n\nSecond\n(0:122)\n");
  std::free(buf);
  EXPECT_EQ(host.alertCount(), 1);
  long id = 0;
  int command = 0;
  EXPECT_FALSE(host.commandRegistered());
  EXPECT_EQ(host.registerDataInterchangeCommand(&command, nullptr, "Menu...", 2, 3, 0, &id), 0);
  EXPECT_TRUE(host.commandRegistered());
  EXPECT_EQ(host.commandLocation(), 2);
  EXPECT_EQ(host.commandScope(), 3);
  EXPECT_EQ(host.commandName(), "Menu...");
}

}  // namespace
