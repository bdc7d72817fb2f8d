// The host's document: scrubbing of empty names and the filling of file
// references from their complete elements.

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <memory>
#include <string>

#include "model/FcpXmlAccess.h"
#include "model/FcpxXmlDoc.h"
#include "share/TList.h"
#include "share/TarnNode.h"
#include "share/TarnXmlScope.h"
#include "share/str/CStr.h"
#include "tests/support/TestLog.h"

namespace {

// Checks what happens to a document before it is read: a lone control character in a name becomes
// a question mark, and file elements that only carry an id get the content of a complete element
// with that id. The first two tests scrub raw bytes, directly and through the document
// constructors; the last two build a document, run PreprocessXml on its sequence and read the tree
// back. This helper reads one child text from each file element of an id in document order, so one
// string shows which elements were filled and from where.
std::string fileText(TarnNode* root, const char* id, const char* path) {
  std::string where = std::string(".//file[@id='") + id + "']";
  TList<TarnNode>* all = root->findAll(where.c_str());
  std::string result;
  for (TarnNode* node = all->getFirst(); node; node = all->getNext()) {
    CStr text;
    result += GetXmlText(node, text, path) == XmlFound ? text.getString() : "<none>";
    result += ";";
  }
  // The list is emptied before it is deleted, and the nodes have to outlive it because callers
  // query the same tree again.
  all->removeAll(0);
  delete all;
  return result;
}

TEST(Preprocess, ScrubsControlCharactersInEmptyNames) {
  TestLog log;
  std::string data = "<x><name>\x03</name><clip><name>\x03</name></clip><name>\x03x</name></x>";
  // The scrub edits the buffer in place and returns the number of edits. One byte replaces one
  // byte, so the length stays the same; the third name is left alone because text follows its
  // control character.
  EXPECT_EQ(ScrubXml(&data[0], data.size()), 2);
  EXPECT_EQ(data, "<x><name>?</name><clip><name>?</name></clip><name>\x03x</name></x>");
  EXPECT_EQ(log.count("** scrub: 2 edits\n"), 1);
  std::string clean = "<x><name>a</name></x>";
  EXPECT_EQ(ScrubXml(&clean[0], clean.size()), 0);
  // At the very ends of the bytes, and control characters where no pattern fits.
  struct Case {
    std::string in, out;
    int edits;
  } cases[] = {
      {"<name>\x03</name>", "<name>?</name>", 1},
      {"\x03<name>\x03</name><name>\x03</name>\x03", "\x03<name>?</name><name>?</name>\x03", 2},
      {"<name>\x03</name", "<name>\x03</name", 0},
      {"name>\x03</name>", "name>\x03</name>", 0},
  };
  for (Case& c : cases) {
    EXPECT_EQ(ScrubXml(&c.in[0], c.in.size()), c.edits) << c.out;
    EXPECT_EQ(c.in, c.out);
  }
  // The three lines come from the first call and the first two cases; the clean text and the two
  // cases with a cut tag add none.
  EXPECT_EQ(log.count("scrub:"), 3) << "nothing is logged without an edit";
}

TEST(Preprocess, DocumentIsBuiltFromScrubbedData) {
  TestLog log;
  // Declared ahead of the documents, so it is destroyed after them.
  TarnXmlScope scope;
  // Without the scrub the control character makes the document unreadable.
  std::string data = "<xmeml><sequence><name>\x03</name></sequence></xmeml>";
  FcpxXmlDoc doc(data.data(), data.size());
  ASSERT_NE(doc.root(), nullptr);
  CStr name;
  EXPECT_EQ(GetXmlText(doc.root(), name, "sequence/name"), XmlFound);
  EXPECT_STREQ(name, "?");
  FcpxXmlDoc none(nullptr, 0);
  EXPECT_EQ(none.root(), nullptr);
  std::string broken = "<xmeml><sequence>";
  FcpxXmlDoc bad(broken.data(), broken.size());
  EXPECT_EQ(bad.root(), nullptr);
  // Data handed over is scrubbed alike and let go.
  std::string handed = data;
  FcpxXmlDoc taken(std::move(handed));
  ASSERT_NE(taken.root(), nullptr);
  // The status matters here: name still holds "?" from the first document, so the text comparison
  // alone could pass on a stale value.
  EXPECT_EQ(GetXmlText(taken.root(), name, "sequence/name"), XmlFound);
  EXPECT_STREQ(name, "?");
  EXPECT_EQ(FcpxXmlDoc(std::string()).root(), nullptr);
}

TEST(Preprocess, FillsReferencesBeforeAndAfterTheirElement) {
  TarnXmlScope scope;
  std::string data =
      "<xmeml><sequence>"
      "<clipitem><file id='a'/></clipitem>"                                           // before its element
      "<clipitem><file id='a'><name>first</name><duration>10</duration></file></clipitem>"
      "<clipitem><file id='a'><name>second</name></file></clipitem>"                 // a second complete one
      "<clipitem><file id='a'/></clipitem>"                                           // after both
      "<clipitem><file id='b'/></clipitem>"                                           // no complete element
      "<clipitem><file/></clipitem>"                                                  // no id
      "<clipitem><file><name>anonymous</name></file></clipitem>"
      "</sequence></xmeml>";
  FcpxXmlDoc doc(data.data(), data.size());
  ASSERT_NE(doc.root(), nullptr);
  TarnNode* sequence = nullptr;
  ASSERT_EQ(GetXmlValue(doc.root(), &sequence, XmlTypeNode, "sequence"), XmlFound);
  EXPECT_EQ(PreprocessXml(sequence), 0);
  // The first complete element wins: both references take "first", the one before it as well as
  // the one after "second", which keeps its own name.
  EXPECT_EQ(fileText(doc.root(), "a", "name"), "first;first;second;first;");
  // A complete element is not topped up from another: "second" still has no duration, while both
  // references got 10.
  EXPECT_EQ(fileText(doc.root(), "a", "duration"), "10;10;<none>;10;");
  EXPECT_EQ(fileText(doc.root(), "b", "name"), "<none>;");
  // Starts at -1 so that a call that leaves the count unwritten cannot pass for zero children.
  int count = -1;
  TarnNode* anonymous = nullptr;
  ASSERT_EQ(GetNthXmlChild(sequence, "clipitem", &anonymous, 0, 6), XmlFound);
  ASSERT_EQ(GetXmlValue(anonymous, &anonymous, XmlTypeNode, "file"), XmlFound);
  EXPECT_EQ(CountNonTextChildren(anonymous, &count), XmlFound);
  EXPECT_EQ(count, 0) << "a file element without an id stays empty";
  EXPECT_EQ(PreprocessXml(nullptr), 4);
}

// What a filled reference holds is its definition's element children, in
// order, each as it stands in the definition (attributes, short and long
// texts, CDATA, comments, elements nested and empty) but for the blank text
// of the definition's layout; the copies and the definition share their
// texts, and the document frees them all.
TEST(Preprocess, ReferencesHoldTheirDefinitionsChildrenWithoutLayout) {
  TarnXmlScope scope;
  const std::string definition =
      "<file id='a'>\n"
      "  <name>a.mov</name>\n"
      "  <pathurl>file://localhost/Volumes/Media/a%20very%20long%20path/a.mov</pathurl>\n"
      "  <media>\n    <video k=\"v\" l='&amp;'><duration>10</duration><x/><y> </y></video>\n  </media>\n"
      "  <comment><![CDATA[c < d]]></comment><!-- beside --><rate><!-- in --><timebase>25</timebase>"
      "<ntsc>FALSE</ntsc></rate>\n"
      "</file>";
  // The blank text inside y goes too, leaving an empty element. The comment directly under file is
  // dropped, being no element, while the one nested in rate is kept. Attributes come out in double
  // quotes because the dump writes them so.
  const std::string expected =
      "<name>a.mov</name><pathurl>file://localhost/Volumes/Media/a%20very%20long%20path/a.mov</pathurl>"
      "<media><video k=\"v\" l=\"&amp;\"><duration>10</duration><x/><y/></video></media>"
      "<comment><![CDATA[c < d]]></comment><rate><!-- in --><timebase>25</timebase><ntsc>FALSE</ntsc></rate>";
  const std::string data = "<xmeml><sequence><clipitem><file id='a'/></clipitem><clipitem>" + definition +
                           "</clipitem><clipitem><file id='a'/></clipitem><clipitem><file id='a'/></clipitem>"
                           "</sequence></xmeml>";
  // Both ways of parsing must give the same result, so the blank text has to be left out of the
  // copies even when the parser kept it in the definition.
  for (bool keepLayout : {false, true}) {
    SCOPED_TRACE(keepLayout ? "parsed with its layout" : "parsed without layout");
    FcpxXmlDoc doc(data.data(), data.size(), keepLayout);
    ASSERT_NE(doc.root(), nullptr);
    TarnNode* sequence = nullptr;
    ASSERT_EQ(GetXmlValue(doc.root(), &sequence, XmlTypeNode, "sequence"), XmlFound);
    EXPECT_EQ(PreprocessXml(sequence), 0);
    std::vector<TarnNode*> items = GetXmlChildren(sequence, "clipitem");
    ASSERT_EQ(items.size(), 4u);
    const xmlChar* pathText = nullptr;
    // Item 1 holds the definition; the others are references, one before it and two after.
    for (size_t i : {0, 2, 3}) {
      TarnNode* file = nullptr;
      ASSERT_EQ(GetXmlValue(items[i], &file, XmlTypeNode, "file"), XmlFound);
      std::string held;
      // Walks the raw siblings, not just elements, so a stray blank text or comment in a copy
      // would show up in the comparison.
      for (xmlNodePtr c = file->getNode()->children; c; c = c->next) {
        xmlBufferPtr buffer = xmlBufferCreate();
        // Level and format are zero, so the dump adds no indentation of its own.
        xmlNodeDump(buffer, c->doc, c, 0, 0);
        held += reinterpret_cast<const char*>(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
      }
      EXPECT_EQ(held, expected) << "reference " << i;
      TarnNode* path = nullptr;
      ASSERT_EQ(GetXmlValue(file, &path, XmlTypeNode, "pathurl"), XmlFound);
      const xmlChar* text = path->getNode()->children->content;
      if (pathText) {
        // Compares addresses, not characters: equal texts in separate allocations would fail. The
        // first reference only sets the pointer; each later one is compared with the reference
        // before it.
        EXPECT_EQ(text, pathText) << "the copies share the long text";
      }
      pathText = text;
    }
    CStr name;
    // The definition must still read in full after its texts were shared with the copies.
    EXPECT_EQ(GetXmlText(items[1], name, "file/pathurl"), XmlFound);
    EXPECT_STREQ(name, "file://localhost/Volumes/Media/a%20very%20long%20path/a.mov");
  }
}

}  // namespace
