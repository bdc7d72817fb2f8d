/*
 * Exercises the XML layer: a document parses text or a file into libxml2 nodes, hands out TarnNode
 * objects for them, answers path queries and writes itself back to disk. A typical case opens a
 * TarnXmlScope first and declares its documents after it, so that they end before the scope does.
 * Saved output is checked by loading it into a second document, by comparing it with expected
 * text, or by searching it for a marker. Files go into a TempHome folder, and two helpers turn
 * node lists and trees into short strings that one comparison can cover.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "share/DFile.h"
#include "share/TList.h"
#include "share/TListRef.h"
#include "share/TarnNode.h"
#include "share/TarnXPathPrefix.h"
#include "share/TarnXmlDoc.h"
#include "share/TarnXmlScope.h"
#include "tests/support/Golden.h"
#include "tests/support/TempHome.h"

namespace {

// Flattens a query result so that one comparison covers its count, order and ids. Two items with
// the ids 1 and 2 give "item#1,item#2"; an empty list gives an empty string.
std::string names(TList<TarnNode>* list) {
  std::string out;
  for (int i = 0; i < list->count(); ++i) {
    CStr n;
    list->getAt(i)->getName(n);
    if (!out.empty()) out += ',';
    out += n.getString();
    const char* id = list->getAt(i)->getValue("@id");
    // A missing id and an empty one look the same here, because only the first character is
    // tested. This relies on getValue giving an empty string, not null, for what it doesn't find.
    if (*id) out += std::string("#") + id;
  }
  return out;
}

// Needs neither a scope nor a document, since the rewriting is done on text alone. The rows fix
// where the prefix must stay out: attributes, functions, axis names, variables, the operators
// "and", "or" and "mod", quoted text, and names that already carry a prefix. In a[b="c/d"] the b
// inside the predicate gets the prefix, while the slash inside the quotes starts no new step.
TEST(TarnXPathPrefix, EveryElementStepGetsThePrefix) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"./item", "./tarn:item"},
      {"//item", "//tarn:item"},
      {"/root", "/tarn:root"},
      {"item", "tarn:item"},
      {"a/b", "tarn:a/tarn:b"},
      {"../x", "../tarn:x"},
      {"text()", "text()"},
      {"a/text()", "tarn:a/text()"},
      {"@id", "@id"},
      {"a/@id", "tarn:a/@id"},
      {"a[@id='x y']/b", "tarn:a[@id='x y']/tarn:b"},
      {"a[b=\"c/d\"]", "tarn:a[tarn:b=\"c/d\"]"},
      {"a[2]", "tarn:a[2]"},
      {"*", "*"},
      {"a/*/b", "tarn:a/*/tarn:b"},
      {"p:a/b", "p:a/tarn:b"},
      {"child::a/attribute::b", "child::tarn:a/attribute::b"},
      {"count(a) > 1 and b", "count(tarn:a) > 1 and tarn:b"},
      {"a[. = 'x' or @k]", "tarn:a[. = 'x' or @k]"},
      {"a[position() mod 2 = 1]", "tarn:a[position() mod 2 = 1]"},
      {"a | b", "tarn:a | tarn:b"},
      {"a[$v]", "tarn:a[$v]"},
      {"node-name.x", "tarn:node-name.x"},
  };
  for (const Case& c : cases) EXPECT_EQ(tarnPrefixPath(c.path, "tarn"), c.expected) << c.path;
}

// The items are in the default namespace urn:x. XPath 1.0 takes a name without a prefix to mean
// "in no namespace", so a plain "item" handed to libxml2 as it stands would find nothing here. The
// second item also holds an element of another namespace with a prefix of its own.
const char kNamespaced[] =
    "<?xml version=\"1.0\"?>\n"
    "<root xmlns=\"urn:x\" xmlns:p=\"urn:p\">"
    "<item id=\"1\"><sub>one</sub></item>"
    "<item id=\"2\"><sub>two</sub><p:other>o</p:other></item>"
    "</root>";

// Plain names must reach elements of the default namespace, the written-out prefix "tarn" must
// work as well, and p must resolve through the document's own declaration. The names come back
// without a prefix: "item/p:other" is listed as "other".
TEST(TarnXml, DefaultNamespaceQueries) {
  TarnXmlScope scope;
  TarnXmlDoc doc;
  TarnNode* root = doc.parse(kNamespaced);
  ASSERT_NE(root, nullptr);
  struct Case {
    const char* path;
    const char* found;
  } cases[] = {
      {"./item", "item#1,item#2"},
      {"item", "item#1,item#2"},
      {"//item", "item#1,item#2"},
      {"/root", "root"},
      {"item/sub", "sub,sub"},
      {"item[@id='2']/sub", "sub"},
      {"item/p:other", "other"},
      {"tarn:item", "item#1,item#2"},
      {"item[", ""},  // does not compile: nothing, no crash
  };
  for (const Case& c : cases) {
    TListRef<TList<TarnNode>> found(root->findAll(c.path));
    EXPECT_EQ(names(found.get()), c.found) << c.path;
  }
  TarnNode* sub = root->find("item[@id='2']/sub");
  ASSERT_NE(sub, nullptr);
  // From here on the queries start at sub and not at the root, so they show that a path is
  // relative to the node it is asked of.
  EXPECT_STREQ(sub->getValue("text()"), "two");
  EXPECT_STREQ(sub->getValue("../@id"), "2");
  // Comparing pointers also pins identity: going up and down again ends at the very same TarnNode,
  // not at a second one for the same element.
  EXPECT_EQ(sub->find("../sub"), sub);  // a step after ".." is in the namespace too
  EXPECT_STREQ(sub->getValue("../p:other/text()"), "o");
  TarnNode* item = root->find("item");
  EXPECT_STREQ(item->getValue("@id"), "1");
  EXPECT_EQ(root->find("nothing"), nullptr);
}

// The odd values mark the edges of the conversions. TRUE in capitals counts as true, but "yes" and
// "true " with a trailing space do not. Numbers are read from the front, so "2.5x" gives 2.5 and
// "42abc" gives 42, while "x" gives 0. An absent element reads as false, 0 or an empty string,
// just as if it held nothing usable.
TEST(TarnXml, NoNamespaceAndTypedGetters) {
  TarnXmlScope scope;
  TarnXmlDoc doc;
  TarnNode* root = doc.parse(
      "<s><b1>TRUE</b1><b2>yes</b2><b3>true </b3><d>2.5x</d><dd>x</dd><i>42abc</i>"
      "<t a=\"v\">text</t><e/></s>");
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->getBool("b1"));
  EXPECT_FALSE(root->getBool("b2"));
  EXPECT_FALSE(root->getBool("b3"));
  EXPECT_FALSE(root->getBool("absent"));
  EXPECT_DOUBLE_EQ(root->getDouble("d"), 2.5);
  EXPECT_DOUBLE_EQ(root->getDouble("dd"), 0.0);
  EXPECT_DOUBLE_EQ(root->getDouble("absent"), 0.0);
  EXPECT_EQ(root->getInt("i"), 42);
  EXPECT_EQ(root->getInt("absent"), 0);
  EXPECT_STREQ(root->getValue("t"), "text");
  EXPECT_STREQ(root->getValue("t/@a"), "v");
  EXPECT_STREQ(root->getValue("t/text()"), "text");
  EXPECT_STREQ(root->getValue("e"), "");
  EXPECT_STREQ(root->getValue("absent"), "");
  CStr name;
  root->find("t")->getName(name);
  EXPECT_EQ(name, "t");
}

// Runs once without and once with a default namespace. An element that is created has to be found
// again by the plain path "a/b" in both, so in the second document it must belong to the namespace
// the queries look in.
TEST(TarnXml, FindOrCreate) {
  TarnXmlScope scope;
  for (const char* xml : {"<r/>", "<r xmlns=\"urn:d\"/>"}) {
    TarnXmlDoc doc;
    TarnNode* root = doc.parse(xml);
    ASSERT_NE(root, nullptr);
    TarnNode* b = root->findOrCreate("./a/b", "x");
    ASSERT_NE(b, nullptr) << xml;
    EXPECT_STREQ(root->getValue("a/b"), "x") << xml;
    // The leading slash does not mean the top of the document here: "/a/b" asked of r reaches the
    // same b as "./a/b" did. The new text replaces "x", and its markup characters come back as
    // they were given.
    TarnNode* again = root->findOrCreate("/a/b", "y&<z>");
    EXPECT_EQ(again, b) << xml;
    EXPECT_STREQ(root->getValue("a/b"), "y&<z>") << xml;
    // One b in the whole tree shows that the second call reused the path and didn't build another
    // branch.
    TListRef<TList<TarnNode>> all(root->findAll("//b"));
    EXPECT_EQ(all->count(), 1) << xml;
    EXPECT_EQ(root->findOrCreate("a/c[@x='1']", nullptr), nullptr) << "not a name: " << xml;
  }
}

TEST(TarnXml, AddCopyAndRename) {
  TarnXmlScope scope;
  TarnXmlDoc from, to;
  TarnNode* src = from.parse("<a><b k=\"1\"><c>t</c></b></a>");
  TarnNode* dst = to.parse("<z/>");
  ASSERT_TRUE(src && dst);
  TarnNode* copy = dst->addCopy(src->find("b"));
  ASSERT_NE(copy, nullptr);
  // Each document is freed on its own, and libxml2 consults a node's doc pointer when it frees the
  // node's strings. A copy that still named the source document would be tied to the wrong one.
  EXPECT_EQ(copy->getNode()->doc, to.getDocument());
  EXPECT_STREQ(dst->getValue("b/c"), "t");
  EXPECT_STREQ(dst->getValue("b/@k"), "1");
  copy->setName("bb");
  // Renaming works in place: the child is reached through the new name, so the content stayed with
  // the element.
  EXPECT_STREQ(dst->getValue("bb/c"), "t");
  EXPECT_EQ(src->find("b/@k")->setText("no"), nullptr);  // attributes refuse setText
  EXPECT_EQ(src->find("b/@k")->addChild("x"), nullptr);
}

// Covers a mismatched tag, empty text, null, and a declaration with no root element. Each gives
// null.
TEST(TarnXml, ParseFailuresLeaveNoDocument) {
  TarnXmlScope scope;
  TarnXmlDoc doc;
  EXPECT_EQ(doc.parse("<a><b></a>"), nullptr);
  // A failed parse must not leave a half-built tree that later calls would take for a document.
  EXPECT_EQ(doc.getDocument(), nullptr);
  EXPECT_EQ(doc.parse(""), nullptr);
  EXPECT_EQ(doc.parse(nullptr), nullptr);
  EXPECT_EQ(doc.parse("<?xml version=\"1.0\"?>"), nullptr);
  EXPECT_EQ(doc.save("/nonexistent-folder/x.xml", true), -1);
}

// Text from a file that an entity points to must reach neither the queried values nor the saved
// output. The marker string in that file is what the checks search for.
TEST(TarnXml, ExternalEntityIsNeverRead) {
  TempHome home;
  const std::string secret = home.file("secret.txt");
  TempHome::writeFile(secret, "TOP-SECRET-CONTENT");
  const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY ext SYSTEM \"file://" +
                          secret + "\">\n<!ENTITY int \"inner\">\n]>\n<r><a>&ext;</a><b>&int;</b></r>";
  TempHome::writeFile(home.file("in.xml"), xml);
  // The fixture is effective: a parser told to substitute entities reads it.
  xmlDocPtr unsafe = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr,
                                   XML_PARSE_NOENT | XML_PARSE_DTDLOAD);
  ASSERT_NE(unsafe, nullptr);
  // xmlNodeGetContent returns a new string that the caller must release with xmlFree, apart from
  // the xmlFreeDoc of the document.
  xmlChar* all = xmlNodeGetContent(xmlDocGetRootElement(unsafe));
  EXPECT_NE(std::string(reinterpret_cast<char*>(all)).find("TOP-SECRET"), std::string::npos);
  xmlFree(all);
  xmlFreeDoc(unsafe);

  TarnXmlScope scope;
  // Round 0 parses the string and round 1 loads the same text from disk, so both ways in are held
  // to the same rule.
  for (int fromFile = 0; fromFile < 2; ++fromFile) {
    TarnXmlDoc doc;
    TarnNode* root = fromFile ? doc.load(home.file("in.xml").c_str()) : doc.parse(xml.c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->getValue("a")).find("TOP-SECRET"), std::string::npos);
    EXPECT_EQ(std::string(root->getValue("a/text()")), "");
    // The last argument chooses the writer: false for the layer's own, true for the library's.
    // Either could write out an entity in its own way, so both results are searched.
    ASSERT_GE(doc.save(home.file("own.xml").c_str(), false), 0);
    ASSERT_GE(doc.save(home.file("lib.xml").c_str(), true), 0);
    EXPECT_EQ(TempHome::readFile(home.file("own.xml")).find("TOP-SECRET"), std::string::npos);
    EXPECT_EQ(TempHome::readFile(home.file("lib.xml")).find("TOP-SECRET"), std::string::npos);
  }
}

// Covers two other ways to pull in a file: a parameter entity that adds declarations from within
// the internal subset, and a DTD named by the DOCTYPE itself.
TEST(TarnXml, ExternalSubsetsAndParameterEntitiesAreNeverRead) {
  TempHome home;
  const std::string dtd = home.file("ext.dtd");
  // The file can leave its mark twice: as the text that &leak; expands to, and as the default
  // value of the attribute a on r. The checks look for the first in the content of r and for the
  // second through "@a".
  TempHome::writeFile(dtd, "<!ENTITY leak \"TOP-SECRET-CONTENT\">\n<!ATTLIST r a CDATA \"TOP-SECRET-DEFAULT\">\n");
  const std::string variants[] = {
      // An external parameter entity read inside the internal subset.
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd +
          "\"> %p; ]>\n<r>&leak;</r>",
      // An external subset.
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"file://" + dtd + "\">\n<r>&leak;</r>",
  };
  for (const std::string& xml : variants) {
    // The fixtures are effective: a parser told to load them reads the file.
    xmlDocPtr unsafe = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr,
                                     XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR);
    ASSERT_NE(unsafe, nullptr) << xml;
    xmlChar* all = xmlNodeGetContent(xmlDocGetRootElement(unsafe));
    EXPECT_NE(std::string(reinterpret_cast<char*>(all)).find("TOP-SECRET"), std::string::npos) << xml;
    xmlFree(all);
    xmlFreeDoc(unsafe);
  }
  TarnXmlScope scope;
  for (const std::string& xml : variants) {
    TarnXmlDoc doc;
    // A parse error (the entity is then undefined) or a document without
    // the file's texts.
    if (TarnNode* root = doc.parse(xml.c_str())) {
      EXPECT_EQ(std::string(root->getValue(".")).find("TOP-SECRET"), std::string::npos) << xml;
      EXPECT_STREQ(root->getValue("@a"), "") << xml;
      ASSERT_GE(doc.save(home.file("own.xml").c_str(), false), 0);
      EXPECT_EQ(TempHome::readFile(home.file("own.xml")).find("TOP-SECRET"), std::string::npos);
    }
  }
}

// The input gathers what a writer has to treat with care: an ampersand in a comment, quotes and
// "<" in an attribute, non-ASCII text, an empty element, a tab, and text mixed with elements.
TEST(TarnXml, OwnWriterGolden) {
  TempHome home;
  TarnXmlScope scope;
  TarnXmlDoc doc;
  TarnNode* root = doc.parse(
      "<settings version=\"1\">\n"
      "  <!-- a note & more -->\n"
      "  <name lang=\"en\" q=\"a&lt;b &quot;c&quot; &amp; d\">Caf\xC3\xA9 &amp; bar</name>\n"
      "  <empty/>\n"
      "  <list><path>/a b</path><path>tab\there</path></list>\n"
      "  <mixed>text<in/>more</mixed>\n"
      "</settings>");
  ASSERT_NE(root, nullptr);
  // An element added after the parse has to be laid out and escaped like the parsed ones.
  root->findOrCreate("added/leaf", "<new>");
  const std::string path = home.file("out.xml");
  EXPECT_EQ(doc.save(path.c_str(), false), 1);
  EXPECT_TRUE(matchesGolden(TempHome::readFile(path), "share/own-writer.xml"));
  // A DFile gives the same result as the path; a null DFile gives -1.
  DFile file(path.c_str(), PathKindPosix);
  // This save goes to the same path, so the reload below reads what the DFile variant wrote.
  EXPECT_EQ(doc.save(&file, false), 1);
  EXPECT_EQ(doc.save(static_cast<DFile*>(nullptr), false), -1);
  // What the own writer wrote reads back with the same values.
  TarnXmlDoc back;
  TarnNode* r = back.load(path.c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->getValue("name/@q"), "a<b \"c\" & d");
  EXPECT_STREQ(r->getValue("name"), "Caf\xC3\xA9 & bar");
  EXPECT_STREQ(r->getValue("list/path[2]"), "tab\there");
  EXPECT_STREQ(r->getValue("added/leaf"), "<new>");
}

TEST(TarnXml, OwnWriterKeepsNamespaces) {
  TempHome home;
  TarnXmlScope scope;
  TarnXmlDoc doc;
  ASSERT_NE(doc.parse(kNamespaced), nullptr);
  const std::string path = home.file("ns.xml");
  ASSERT_EQ(doc.save(path.c_str(), false), 1);
  TarnXmlDoc back;
  TarnNode* r = back.load(path.c_str());
  ASSERT_NE(r, nullptr);
  TListRef<TList<TarnNode>> items(r->findAll("item"));
  EXPECT_EQ(names(items.get()), "item#1,item#2");
  // The prefix p can resolve only if the saved file still declares it. Positions in XPath start at
  // 1, so item[2] is the one with the id 2.
  EXPECT_STREQ(r->getValue("item[2]/p:other"), "o");
}

TEST(TarnXml, OwnWriterKeepsTheTextBesideAComment) {
  TempHome home;
  TarnXmlScope scope;
  TarnXmlDoc doc;
  TarnNode* root = doc.parse("<r><a><!--note--></a><b><!--note-->text</b></r>");
  ASSERT_NE(root, nullptr);
  const std::string path = home.file("c.xml");
  ASSERT_EQ(doc.save(path.c_str(), false), 1);
  // The comment is written once and never becomes text of its element.
  const std::string written = TempHome::readFile(path);
  // The exact text pins the layout too. The comment goes on an indented line with one space on
  // each side of its words, but what follows it, "text" or the closing tag, gets no line break,
  // because that would become part of the element's text.
  EXPECT_EQ(written,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<r>\n"
            "  <a>\n"
            "    <!-- note --></a>\n"
            "  <b>\n"
            "    <!-- note -->text</b>\n"
            "</r>");
  TarnXmlDoc back;
  TarnNode* r = back.load(path.c_str());
  ASSERT_NE(r, nullptr);
  TListRef<TList<TarnNode>> aTexts(r->findAll("a/text()"));
  // The line break and indentation before the comment read back as blank text of a, so the number
  // of text nodes is left open and only their content is checked.
  for (int i = 0; i < aTexts->count(); ++i) {
    EXPECT_EQ(std::string(aTexts->getAt(i)->getText()).find("note"), std::string::npos);
  }
  // The first text node of b is the indentation before the comment; the comment separates it from
  // the second one, the original "text".
  EXPECT_STREQ(r->getValue("b/text()[2]"), "text");
}

// Validation reports 1 for a valid document, 0 for an invalid one and -1 when the DTD can't be
// read. The loaded document is returned in all three cases, so a caller has to look at the
// validity and not at the pointer.
TEST(TarnXml, DtdValidation) {
  TempHome home;
  TempHome::writeFile(home.file("t.dtd"),
                      "<!ELEMENT r (a+)>\n<!ELEMENT a (#PCDATA)>\n<!ATTLIST a id CDATA #REQUIRED>\n");
  TempHome::writeFile(home.file("good.xml"), "<r><a id=\"1\">x</a></r>");
  TempHome::writeFile(home.file("bad.xml"), "<r><b/></r>");
  TarnXmlScope scope;
  DFile dtd(home.file("t.dtd").c_str(), PathKindPosix);
  DFile missingDtd(home.file("none.dtd").c_str(), PathKindPosix);
  FILE* errors = std::tmpfile();
  struct Case {
    const char* file;
    DFile* dtd;
    int validity;
  } cases[] = {{"good.xml", &dtd, 1}, {"bad.xml", &dtd, 0}, {"good.xml", &missingDtd, -1}};
  for (const Case& c : cases) {
    TarnXmlDoc doc;
    DFile f(home.file(c.file).c_str(), PathKindPosix);
    // None of the rows expects 99, so a load that leaves the variable unset fails the check.
    int validity = 99;
    ASSERT_NE(doc.load(&f, c.dtd, &validity, errors), nullptr) << c.file;
    EXPECT_EQ(validity, c.validity) << c.file;
  }
  // At the end of the stream ftell gives the number of bytes written.
  std::fseek(errors, 0, SEEK_END);
  EXPECT_GT(std::ftell(errors), 0);  // the invalid document's messages went to the stream
  std::fclose(errors);
  TarnXmlDoc empty;
  EXPECT_EQ(empty.validateDtd(home.file("t.dtd").c_str(), nullptr), -1);
  EXPECT_EQ(empty.load(nullptr, nullptr, nullptr, nullptr), nullptr);
}

// The text a document keeps, child by child: "(...)" around an element's
// children, text quoted, "#" a comment, "!" CDATA.
std::string shape(xmlNodePtr n) {
  std::string out;
  // Walks the siblings and recurses into the children of each element. A null list gives an empty
  // string, so an element without children shows as "c()".
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      out += std::string(reinterpret_cast<const char*>(n->name)) + "(" + shape(n->children) + ")";
    } else if (n->type == XML_TEXT_NODE) {
      out += "'" + std::string(reinterpret_cast<const char*>(n->content)) + "'";
    } else if (n->type == XML_COMMENT_NODE) {
      out += "#";
    } else if (n->type == XML_CDATA_SECTION_NODE) {
      // CDATA has an opening mark only; its content runs up to the next mark, as in "! x '\n'".
      out += "!" + std::string(reinterpret_cast<const char*>(n->content));
    }
  }
  return out;
}

// Without the layout: blank text before a start tag or after an element
// goes; an element's own text (also when blank), blank text beside other
// text, CDATA or comments stays. The plain parse keeps everything.
TEST(TarnXml, ParseWithoutLayout) {
  // In the last row the line break written as &#10; stays although it is blank and stands before a
  // start tag, because a character reference is content and not layout. The two spaces before
  // &amp; stay as well, since they form one text with "&x".
  struct Case {
    const char* xml;
    const char* without;
  } cases[] = {
      {"<a>\n\t<b>x</b>\n\t<c/>\n</a>", "a(b('x')c())"},
      {"<a><b> </b><c>\n</c></a>", "a(b(' ')c('\n'))"},
      {"<a>\n<![CDATA[ x ]]>\n</a>", "a('\n'! x '\n')"},
      {"<a>\n<!-- c -->\n</a>", "a('\n'#'\n')"},
      {"<a>text <b/> more\n<c/>\n</a>", "a('text 'b()' more\n'c())"},
      {"<a>&amp; <b/></a>", "a('& 'b())"},
      {"<a>  &#32; </a>", "a('    ')"},
      {"<a>\r\n\t<b/>\r\n\t<c/>\r\n</a>", "a(b()c())"},
      {"<a><b/>  &amp;x<c/>&#10;<d/>\n<![CDATA[y]]></a>", "a(b()'  &x'c()'\n'd()'\n'!y)"},
  };
  for (const Case& c : cases) {
    TarnXmlDoc lean, full;
    TarnNode* root = lean.parseWithoutLayout(c.xml, static_cast<int>(std::strlen(c.xml)));
    ASSERT_NE(root, nullptr) << c.xml;
    EXPECT_EQ(shape(root->getNode()), c.without) << c.xml;
    ASSERT_NE(full.parse(c.xml), nullptr);
    // Leaving out the layout must not change what a query reads. Rows without a b compare two
    // empty strings.
    EXPECT_EQ(std::string(root->getValue("b")), full.getRoot()->getValue("b")) << c.xml;
  }
  TarnXmlDoc full;
  ASSERT_NE(full.parse(cases[0].xml), nullptr);
  EXPECT_EQ(shape(full.getRoot()->getNode()), "a('\n\t'b('x')'\n\t'c()'\n')");
  TarnXmlDoc bad;
  // 10 is the full length of the text, so the failure comes from the unclosed b and not from a
  // cut.
  EXPECT_EQ(bad.parseWithoutLayout("<a><b></a>", 10), nullptr);
  EXPECT_EQ(bad.parseWithoutLayout(nullptr, 0), nullptr);
}

TEST(TarnXml, NestedScopesAndNodesOutsideAScope) {
  // xmlRegisterNodeDefault returns the callback it replaces. Setting null and putting the old one
  // back is therefore a way to read the current callback without changing it.
  xmlRegisterNodeFunc before = xmlRegisterNodeDefault(nullptr);
  xmlRegisterNodeDefault(before);
  {
    TarnXmlScope outer;
    EXPECT_EQ(TarnXmlScope::depth(), 1);
    TarnXmlDoc doc;
    TarnNode* root = doc.parse("<a><b/></a>");
    ASSERT_NE(root, nullptr);
    // The xml node points back to its TarnNode through _private, the field libxml2 leaves to the
    // application.
    EXPECT_EQ(root->getNode()->_private, root);
    {
      TarnXmlScope inner;
      EXPECT_EQ(TarnXmlScope::depth(), 2);
      TarnXmlDoc other;
      ASSERT_NE(other.parse("<x><y>1</y></x>"), nullptr);
    }
    // The outer scope still works after the inner one ended.
    EXPECT_NE(root->findOrCreate("b/c", "t"), nullptr);
    TarnXmlDoc third;
    ASSERT_NE(third.parse("<p><q>2</q></p>"), nullptr);
    EXPECT_STREQ(third.getRoot()->getValue("q"), "2");
  }
  EXPECT_EQ(TarnXmlScope::depth(), 0);
  // The same exchange reads the callback once more. It must be the one from before the first
  // scope, so the nested scopes have to undo their registration.
  xmlRegisterNodeFunc after = xmlRegisterNodeDefault(before);
  EXPECT_EQ(after, before);
  // Without a scope the layer still works; its nodes go with the document.
  TarnXmlDoc loose;
  TarnNode* r = loose.parse("<a><b k=\"v\">t</b></a>");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->getValue("b/@k"), "v");
  r->find("b")->setText("u");
  EXPECT_STREQ(r->getValue("b"), "u");
}

// Compares the number of live TarnNode objects before and after, once without a scope and once
// with one. The steps in between create nodes by query, path and copy, and free them by new text,
// a second parse and the end of the documents.
TEST(TarnXml, EveryTarnNodeGoesWithItsNodes) {
  TempHome home;
  TempHome::writeFile(home.file("t.dtd"), "<!ELEMENT r (#PCDATA)>\n");
  const long before = TarnNode::liveCount();
  for (int scoped = 0; scoped < 2; ++scoped) {
    // On the heap, so that the scope can be left out in one round and can outlive the inner block
    // in the other.
    TarnXmlScope* scope = scoped ? new TarnXmlScope() : nullptr;
    {
      TarnXmlDoc doc, other;
      TarnNode* root = doc.parse("<!DOCTYPE r [<!ENTITY e \"x\">]><r a=\"1\"><b c=\"2\">t&e;</b><b/></r>");
      ASSERT_NE(root, nullptr);
      // Asks for every node and every attribute, so that text and attributes get TarnNode objects
      // too, not just elements.
      TListRef<TList<TarnNode>> all(root->findAll("//node() | //@*"));
      EXPECT_GT(all->count(), 4);
      root->find("b")->setText("replaced");  // frees the old children
      root->findOrCreate("x/y", "z");
      TarnNode* o = other.parse("<o><p q=\"1\">deep<i/></p></o>");
      ASSERT_NE(o, nullptr);
      root->addCopy(o->find("p"));
      root->addCopy(o->find("p/text()"));
      FILE* messages = std::tmpfile();
      // The result is ignored, since only the node count matters here. The messages go to a
      // temporary stream.
      doc.validateDtd(home.file("t.dtd").c_str(), messages);
      std::fclose(messages);
      EXPECT_NE(doc.parse("<again/>"), nullptr);  // the first document is freed
      EXPECT_GT(TarnNode::liveCount(), before);
    }
    // Checked while the scope is still open: the end of the documents must already have released
    // the nodes.
    EXPECT_EQ(TarnNode::liveCount(), before) << (scoped ? "in a scope" : "without a scope");
    delete scope;
  }
}

TEST(TarnXml, LongAttributeEscapesAreWrittenWhole) {
  TempHome home;
  TarnXmlScope scope;
  TarnXmlDoc doc;
  TarnNode* root = doc.parse("<r/>");
  ASSERT_NE(root, nullptr);
  // Every byte of it needs a six-byte escape.
  const std::string value(300, '"');
  xmlSetProp(root->getNode(), reinterpret_cast<const xmlChar*>("v"),
             reinterpret_cast<const xmlChar*>(value.c_str()));
  const std::string path = home.file("a.xml");
  ASSERT_EQ(doc.save(path.c_str(), false), 1);
  TarnXmlDoc back;
  TarnNode* r = back.load(path.c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(r->getValue("@v")), value);
}

TEST(TarnXml, MacTextConversion) {
  TarnXmlScope scope;
  TarnXmlDoc doc;
  // "é" decomposed (e + combining acute), as the Mac's host writes names.
  TarnNode* root = doc.parse("<a>Cafe\xCC\x81</a>");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->getText(), "Cafe\xCC\x81");
  // The switch acts when text is read, not when it is parsed: the same node now gives the composed
  // form, with e and the bytes CC 81 joined into C3 A9.
  doc.setConvertMacText(true);
  EXPECT_STREQ(root->getText(), "Caf\xC3\xA9");
}

}  // namespace
