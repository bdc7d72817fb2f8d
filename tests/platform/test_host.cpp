/*
 * Loads small xmeml documents into XmemlFileHost, from memory or from a temporary folder, and
 * checks the element tree, the XML text and the libxml2 trees it gives out. A host is loaded
 * first, then walked from its root element; helpers print that tree, collect its sequences or
 * fetch an element's XML as a string. Other helpers turn XML into one spelling through libxml2, so
 * that two texts can be compared by meaning rather than by bytes. Asking for a parsed tree uses up
 * the host's state, so the order of calls within a test matters. The last test covers
 * HostServices: its alert text and the registration of a command.
 */
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include <string>

#include "platform/XmlRead.h"
#include "platform/host/XmemlFileHost.h"
#include "tests/support/TempHome.h"

namespace {

// Several tests lean on details here: the file f1 is only referred to inside Cut 1 and is defined
// further down in the clip k, the name of Cut 2 ends in a blank, and the second bin holds a clip
// but no sequence.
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

// Uses EXPECT because ASSERT needs a function that returns void. After a failure the caller still
// gets whatever is in the string, so its own comparisons run and may fail as well.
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
  // With no name given to loadBytes, both sequences count as selected.
  EXPECT_EQ(host.selectedCount(), 2);
  HostElement* root = host.retrieveRootElement();
  ASSERT_EQ(root->childCount(), 1);
  // Children are counted from 1. The bin below has two, so its indexes 0 and 3 both give null.
  HostElement* project = root->childByIndex(1);
  EXPECT_EQ(project->name(), "Show");
  EXPECT_EQ(project->type(0), "project");
  EXPECT_TRUE(project->isSelected());
  ASSERT_EQ(project->childCount(), 1);  // the bin without sequences and the clip are left out
  HostElement* bin = project->childByIndex(1);
  EXPECT_EQ(bin->name(), "Cuts");
  EXPECT_TRUE(bin->isContainer());
  // The project and the bin lead to the same two selected sequences, yet the project reports
  // itself as selected while the bin reports only a partial selection.
  EXPECT_FALSE(bin->isSelected());
  EXPECT_TRUE(bin->hasPartialSelection());
  // The blank at the end of the name is kept here; only the match by name overlooks it.
  EXPECT_EQ(bin->childByIndex(2)->name(), "Cut 2 ");
  EXPECT_EQ(bin->childByIndex(3), nullptr);
  EXPECT_EQ(bin->childByIndex(0), nullptr);
  EXPECT_EQ(bin->childByIndex(1)->parentElement(), bin);
  // type(0) gives the precise kind, such as "project" or "sequence"; type(1) gives a broader
  // class.
  EXPECT_EQ(bin->childByIndex(1)->type(1), "item");
}

TEST(XmemlFileHost, NamedSelectionIgnoresSurroundingBlanks) {
  XmemlFileHost host;
  // The third argument selects by name: "Cut 2" finds the sequence stored as "Cut 2 " and leaves
  // Cut 1 unselected.
  ASSERT_TRUE(host.loadBytes(kTwoBins, "show", "Cut 2"));
  EXPECT_EQ(host.selectedCount(), 1);
  HostElement* bin = host.retrieveRootElement()->childByIndex(1)->childByIndex(1);
  EXPECT_FALSE(bin->childByIndex(1)->isSelected());
  EXPECT_TRUE(bin->childByIndex(2)->isSelected());
  XmemlFileHost none;
  // A name that matches nothing is no load error: the file loads and the selection is empty.
  ASSERT_TRUE(none.loadBytes(kTwoBins, "show", "Cut 3"));
  EXPECT_EQ(none.selectedCount(), 0);
}

TEST(XmemlFileHost, SequenceXmlIsSelfContained) {
  XmemlFileHost host;
  ASSERT_TRUE(host.loadBytes(kTwoBins, "show"));
  HostElement* cut1 = host.retrieveRootElement()->childByIndex(1)->childByIndex(1)->childByIndex(1);
  std::string xml = xmlOf(cut1);
  // The sequence comes wrapped in a document type and a root with the file's own version, 4, so it
  // can be parsed alone.
  EXPECT_NE(xml.find("<!DOCTYPE xmeml>"), std::string::npos);
  EXPECT_NE(xml.find("<xmeml version=\"4\">"), std::string::npos);
  EXPECT_NE(xml.find("<sequence id=\"s1\"><name>Cut 1</name>"), std::string::npos);
  EXPECT_EQ(xml.find("Cut 2"), std::string::npos);
  // The reference to f1 gets the definition from the bin's master clip.
  EXPECT_NE(xml.find("<file id=\"f1\"><name>a.mov</name><duration>10</duration></file>"), std::string::npos) << xml;
  // A format name other than xmeml is refused by the return value.
  EXPECT_FALSE(cut1->retrieveXMLRepresentation("fcpxml", -1.0, 0, &xml));
}

// The file's parse is let go once a sequence's XML is copied out of it;
// asking again, for the same sequence or another, reads the file anew and
// gives the same XML.
TEST(XmemlFileHost, SequencesAskedForAgainAfterTheParseIsLetGo) {
  XmemlFileHost host;
  ASSERT_TRUE(host.loadBytes(kTwoBins, "show"));
  HostElement* bin = host.retrieveRootElement()->childByIndex(1)->childByIndex(1);
  // Asking in the order 1, 2, 1, 2 makes each sequence come back after the other has been fetched,
  // so an answer that relied on leftover state would differ.
  std::string first = xmlOf(bin->childByIndex(1));
  std::string second = xmlOf(bin->childByIndex(2));
  EXPECT_NE(second.find("<sequence id=\"s2\"><name>Cut 2 </name></sequence>"), std::string::npos) << second;
  EXPECT_EQ(xmlOf(bin->childByIndex(1)), first);
  EXPECT_EQ(xmlOf(bin->childByIndex(2)), second);
  // The default element gives the loaded bytes back exactly, layout included, even after the
  // sequences have been asked for.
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
  // The sequence and the root are left open. Loading still succeeds, but the host reports the text
  // as not well-formed and its root has no children; the default element is then the way to the
  // content, byte for byte, under the name given to loadBytes.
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
  // Well-formed but without a sequence: the clip does not count, so the tree is as empty as for
  // the broken text.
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
  // The file has no project element, yet the sequence sits two levels below the root, where it
  // would be inside a project.
  HostElement* seq = host.retrieveRootElement()->childByIndex(1)->childByIndex(1);
  // The text "root:" would show up in the name or the XML if the entity had been replaced by the
  // content of the file it names.
  EXPECT_EQ(seq->name().find("root:"), std::string::npos);
  EXPECT_EQ(xmlOf(seq).find("root:"), std::string::npos);
}

// The tree of elements as text: type, name and selection, depth first.
std::string treeOf(HostElement* e, int depth = 0) {
  // Indents by two spaces a level, so two trees that differ in nesting alone also differ as text.
  std::string out = std::string(static_cast<size_t>(depth) * 2, ' ') + e->type(0) + " '" + e->name() + "'" +
                    (e->isSelected() ? " selected" : "") + "\n";
  for (int i = 1; i <= e->childCount(); ++i) out += treeOf(e->childByIndex(i), depth + 1);
  return out;
}

// Appends to the list in document order, a sequence before those found below it. The pointers
// belong to the host's tree: they are not freed here and are used only while that host lives.
void sequencesOf(HostElement* e, std::vector<HostElement*>* out) {
  for (int i = 1; i <= e->childCount(); ++i) {
    HostElement* c = e->childByIndex(i);
    if (c->type(0) == "sequence") out->push_back(c);
    sequencesOf(c, out);
  }
}

// The tree a text parses to, written out by libxml2 (null text: no tree).
std::string parsed(const std::string& text) {
  // Dumping the tree evens out spelling: libxml2 writes attributes in double quotes and an element
  // with nothing in it in its short form, whatever the source used. Two texts that both fail give
  // the same marker, which is why the caller also checks for that marker.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return "(not parsed)";
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
  std::string out(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
  // libxml2 allocates the dump, so it goes back through xmlFree; the string has its own copy by
  // then.
  xmlFree(mem);
  xmlFreeDoc(doc);
  return out;
}

// A document written out by libxml2 with its declaration's fields.
std::string written(xmlDocPtr doc) {
  // Leaves the document to the caller, unlike the helper above.
  if (!doc) return "(no document)";
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc, &mem, &size);
  std::string out(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
  xmlFree(mem);
  // The dump alone hides some differences: a missing version is written as 1.0, and negative
  // standalone values are not written at all. Adding the raw fields makes such documents compare
  // as different.
  out += std::string("[version ") + (doc->version ? reinterpret_cast<const char*>(doc->version) : "-") +
         ", encoding " + (doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "-") + ", standalone " +
         std::to_string(doc->standalone) + "]";
  return out;
}

// What the XML layer's parse without layout makes of a text.
std::string parsedWithoutLayout(const std::string& text) {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  // Both handlers have to be set before reading, since libxml2 can report blank text through
  // either one; with just one replaced, some layout could reach the tree by the other.
  ctxt->sax->characters = xmlTextWithoutLayout;
  ctxt->sax->ignorableWhitespace = xmlTextWithoutLayout;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                    kXmlReadOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // Freeing the context does not free the document it returned, so the document can still be
  // written out and is freed on its own. When parsing fails, the null document gives the marker
  // text and xmlFreeDoc accepts it.
  xmlFreeParserCtxt(ctxt);
  std::string out = written(doc);
  xmlFreeDoc(doc);
  return out;
}

// A sequence's XML handed over as the file's own bytes parses to the same
// tree as its copy out of the file's parse; files that are not plain are
// copied out of the parse. Either way the element tree is the same. The
// tree that a plain file's host hands over for a sequence (once) is the
// one its XML parses to without layout.
TEST(XmemlFileHost, SequenceBytesParseAsTheCopyDoes) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml version=\"5\">\n";
  // Each marker is chosen to reveal the route. Single quotes around an id, or an empty element
  // spelled with a start and an end tag, do not survive being written out by libxml2, so finding
  // them shows that the file's bytes were used.
  struct Case {
    const char* what;
    std::string xml;
    const char* verbatim;  // text a sequence's XML holds only when handed over as bytes (null: copied)
  } cases[] = {
      {"plain, with a repeated file", head +
       "<sequence id='s1'><name>One</name><media><video><track>\r\n"
       "<clipitem id=\"c1\"><file id=\"f1\"><name>a.mov</name></file></clipitem>\r\n"
       "<clipitem id=\"c2\"><file id=\"f1\"/><comment><![CDATA[a < b]]></comment><!-- note --><?pi x?></clipitem>"
       "</track></video></media></sequence>\n</xmeml>\n",
       "<sequence id='s1'>"},
      {"character references and blanks in attributes", head +
       "<sequence id=\"s\"><name>A &amp; B&#13;</name><value k=\"x&#9;y\tz\n\" l='&lt;&gt;'>t&gt;</value>"
       "<empty></empty><e/></sequence></xmeml>",
       "<empty></empty>"},
      {"two sequences, the second named", head +
       "<sequence id=\"a\"><name> First </name></sequence><bin><name>B</name><children>"
       "<sequence id=\"b\"><name>Second</name><clipitem id=\"x\"/></sequence></children></bin></xmeml>",
       "<clipitem id=\"x\"/>"},
      {"a nested sequence used twice", head +
       "<sequence id=\"m\"><name>Main</name><clipitem id=\"u1\"><sequence id=\"n\"><name>N</name><x/></sequence>"
       "</clipitem><clipitem id=\"u2\"><sequence id=\"n\"/></clipitem></sequence></xmeml>",
       "<sequence id=\"n\"/>"},
      {"a reference defined later in the sequence", head +
       "<sequence id=\"s\"><name>S</name><clipitem id=\"c1\"><file id=\"f\"/></clipitem>"
       "<clipitem id=\"c2\"><file id=\"f\"><name>late.mov</name></file></clipitem></sequence></xmeml>",
       nullptr},
      {"a reference defined outside the sequence", head +
       "<clip id=\"k\"><file id=\"f\"><name>bin.mov</name></file></clip>"
       "<sequence id=\"s\"><name>S</name><clipitem id='c'><file id=\"f\"/></clipitem></sequence></xmeml>",
       nullptr},
      {"a reference defined in an earlier sequence", head +
       "<sequence id=\"a\"><name>A</name><clipitem id='c'><file id=\"f\"><name>a.mov</name></file></clipitem>"
       "</sequence><sequence id=\"b\"><name>B</name><clipitem id='d'><file id=\"f\"/></clipitem></sequence></xmeml>",
       nullptr},
      {"a reference defined nowhere", head +
       "<sequence id=\"s\"><name>S</name><clipitem id='c'><file id=\"nowhere\"/></clipitem></sequence></xmeml>",
       "<clipitem id='c'>"},
      {"an id with a character reference", head +
       "<sequence id=\"s\"><name>S</name><clipitem id=\"a&amp;b\"/></sequence></xmeml>", nullptr},
      {"a namespace", "<xmeml version=\"5\" xmlns:p=\"urn:p\"><sequence id='s'><name>S</name><p:x/></sequence></xmeml>",
       nullptr},
      {"a default namespace", "<xmeml version=\"5\" xmlns=\"urn:x\"><sequence id='s'><name>S</name></sequence></xmeml>",
       nullptr},
      {"declarations", "<?xml version=\"1.0\"?><!DOCTYPE xmeml [<!ENTITY e \"x\"><!ATTLIST clipitem k CDATA \"d\">]>"
       "<xmeml version=\"5\"><sequence id='s'><name>S &e;</name><clipitem id='c'/></sequence></xmeml>",
       nullptr},
      {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xmeml version=\"5\">"
       "<sequence id='s'><name>Caf\xe9</name></sequence></xmeml>",
       nullptr},
      {"a version that needs escaping", "<xmeml version=\"5&amp;\"><sequence id='s'><name>S</name></sequence></xmeml>",
       nullptr},
      {"no version, a byte order mark", "\xef\xbb\xbf<xmeml><sequence id='s'><name>S</name></sequence></xmeml>",
       "<sequence id='s'>"},
      {"comments and instructions beside the root, attributes and text of the root's own",
       "<?xml version='1.0' standalone='yes'?>\n<!-- c --><?pi x?><!DOCTYPE xmeml>\n"
       "<xmeml version=\"5\" other=\"x\">t<!-- in --><sequence id='s'><name>S</name> <x> </x>\n</sequence>"
       "text<clip id='c'><name>C</name></clip></xmeml>\n<!-- end -->",
       "<sequence id='s'>"},
      {"another document type, in a project", "<!DOCTYPE other><xmeml version=\"4\"><project><name>P</name>"
       "<children><sequence id='s'><name>S</name>\n\t<a>1</a>\n</sequence></children></project></xmeml>",
       "<sequence id='s'>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The constructor argument false makes the second host copy every sequence out of the parse;
    // the first uses the file's bytes where the file allows it.
    XmemlFileHost bytes, copied(false);
    ASSERT_TRUE(bytes.loadBytes(c.xml, "file"));
    ASSERT_TRUE(copied.loadBytes(c.xml, "file"));
    EXPECT_TRUE(bytes.wellFormed());
    EXPECT_EQ(treeOf(bytes.retrieveRootElement()), treeOf(copied.retrieveRootElement()));
    EXPECT_EQ(bytes.sequenceCount(), copied.sequenceCount());
    std::vector<HostElement*> a, b;
    sequencesOf(bytes.retrieveRootElement(), &a);
    sequencesOf(copied.retrieveRootElement(), &b);
    // The loop below pairs a[i] with b[i], so differing counts must end the test here. An empty
    // list would let the case pass without checking a sequence.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    bool verbatim = false;
    for (size_t i = 0; i < a.size(); ++i) {
      std::string mine = xmlOf(a[i]), theirs = xmlOf(b[i]);
      EXPECT_EQ(parsed(mine), parsed(theirs)) << mine << "\n" << theirs;
      if (c.verbatim) {
        EXPECT_NE(parsed(mine), "(not parsed)");
      }
      // One sequence with the marker is enough. In the case with two sequences the marker is found
      // in the second only, so the flag is gathered over the loop and judged after it.
      if (c.verbatim && mine.find(c.verbatim) != std::string::npos) verbatim = true;
      // Without a marker both hosts take the copying route, so their texts must match exactly, not
      // just as trees.
      if (!c.verbatim) {
        EXPECT_EQ(mine, theirs);
      }
      // The tree handed over, from a host of its own for each sequence.
      XmemlFileHost tree;
      // A host gives its tree away once, so sharing one among the sequences would leave null for
      // all but the first.
      ASSERT_TRUE(tree.loadBytes(c.xml, "file"));
      std::vector<HostElement*> own;
      sequencesOf(tree.retrieveRootElement(), &own);
      ASSERT_EQ(own.size(), a.size());
      // From here to the end of the loop body this name hides the helper function parsed, so calls
      // to that function have to come earlier.
      xmlDocPtr parsed = own[i]->retrieveParsedXml("xmeml", -1.0);
      if (c.verbatim) {
        EXPECT_NE(parsed, nullptr);
      }
      if (parsed) {
        EXPECT_EQ(written(parsed), parsedWithoutLayout(mine));
        // The caller owns the document and frees it; the host must not use it again.
        xmlFreeDoc(parsed);
        // Once: the host's tree is the caller's now.
        EXPECT_EQ(own[i]->retrieveParsedXml("xmeml", -1.0), nullptr);
        for (HostElement* other : own) EXPECT_EQ(other->retrieveParsedXml("xmeml", -1.0), nullptr);
        // Only the tree is gone: the text can still be fetched and is unchanged.
        EXPECT_EQ(xmlOf(own[i]), mine);
      }
      EXPECT_EQ(own[i]->retrieveParsedXml("fcpxml", -1.0), nullptr);
    }
    // Covers both directions: a case with a marker must have shown it at least once, and for a
    // case without one the flag was never set.
    EXPECT_EQ(verbatim, c.verbatim != nullptr);
  }
  // No tree for the copies, nor for a file that is not well-formed.
  XmemlFileHost copied(false), broken;
  ASSERT_TRUE(copied.loadBytes(kTwoBins, "show"));
  ASSERT_TRUE(broken.loadBytes("<xmeml version=\"5\"><sequence><name>x</name>", "broken"));
  EXPECT_EQ(copied.retrieveRootElement()->childByIndex(1)->childByIndex(1)->childByIndex(1)->retrieveParsedXml(
                "xmeml", -1.0),
            nullptr);
  // The default element hands over a broken file as text, but has no tree to give.
  EXPECT_EQ(broken.retrieveDefaultElement()->retrieveParsedXml("xmeml", -1.0), nullptr);
}

// A file read from disk is let go with its tree once a sequence is handed
// over: asked for again, its bytes are read anew from the file, and not at
// all from a file that has changed since.
TEST(XmemlFileHost, BytesReadAgainAfterTheHandOver) {
  const std::string plain =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmeml version=\"5\">\n"
      "  <sequence id=\"a\"><name>A</name></sequence>\n  <sequence id=\"b\"><name>B</name><x>1</x></sequence>\n"
      "</xmeml>\n";
  TempHome home;
  std::string path = home.file("plain.xml");
  TempHome::writeFile(path, plain);
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "the file changed" : "the same file");
    XmemlFileHost host;
    ASSERT_TRUE(host.load(path));
    std::vector<HostElement*> sequences;
    sequencesOf(host.retrieveRootElement(), &sequences);
    ASSERT_EQ(sequences.size(), 2u);
    // Taken before the hand-over, as the reference for what is read again later.
    std::string a = xmlOf(sequences[0]), b = xmlOf(sequences[1]);
    // Handing over the second sequence affects the whole host: the first sequence and the default
    // element must then be read from the disk too.
    xmlDocPtr parsed = sequences[1]->retrieveParsedXml("xmeml", -1.0);
    ASSERT_NE(parsed, nullptr);
    xmlFreeDoc(parsed);
    if (changed) {
      // The addition comes after the root's end, so the bytes of both sequences are unchanged and
      // still at their old places. The request must fail all the same, because the file as a whole
      // is no longer the one loaded.
      TempHome::writeFile(path, plain + "<!-- changed -->\n");
      std::string data;
      EXPECT_FALSE(sequences[0]->retrieveXMLRepresentation("xmeml", -1.0, 0, &data));
      EXPECT_FALSE(host.retrieveDefaultElement()->retrieveXMLRepresentation("xmeml", -1.0, 0, &data));
      TempHome::writeFile(path, plain);
    } else {
      EXPECT_EQ(xmlOf(sequences[1]), b);
      EXPECT_EQ(xmlOf(sequences[0]), a);
      EXPECT_EQ(xmlOf(host.retrieveDefaultElement()), plain);
    }
  }
}

TEST(HostServices, AlertLinesAndRegistration) {
  char* buf = nullptr;
  size_t size = 0;
  // The buffer and its size are reliable only after the stream is flushed or closed, so fclose
  // comes before the comparison; the buffer is then released with free.
  FILE* out = open_memstream(&buf, &size);
  HostServices host;
  host.setAlertStream(out);
  // Carriage returns become line ends: the two in front are dropped, the run of three shrinks to a
  // line end and one blank line, and single ones stay single. The title gets a colon and a line of
  // its own, and the button's label is not printed.
  host.runAlertPanel("Product", "\r\rFirst line\r\r\rSecond\r(0:122)\r", "OK");
  std::fclose(out);
  EXPECT_EQ(std::string(buf, size), "Product:\nFirst line\n\nSecond\n(0:122)\n");
  std::free(buf);
  EXPECT_EQ(host.alertCount(), 1);
  long id = 0;
  int command = 0;
  EXPECT_FALSE(host.commandRegistered());
  // Zero means success. The 2 and the 3 come back below as location and scope.
  EXPECT_EQ(host.registerDataInterchangeCommand(&command, nullptr, "Menu...", 2, 3, 0, &id), 0);
  EXPECT_TRUE(host.commandRegistered());
  EXPECT_EQ(host.commandLocation(), 2);
  EXPECT_EQ(host.commandScope(), 3);
  EXPECT_EQ(host.commandName(), "Menu...");
}

}  // namespace
