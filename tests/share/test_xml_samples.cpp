#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "share/TList.h"
#include "share/TListRef.h"
#include "share/TarnNode.h"
#include "share/TarnXmlDoc.h"
#include "share/TarnXmlScope.h"
#include "tests/support/TempHome.h"

namespace {

std::vector<std::string> samples() {
  std::vector<std::string> out;
  // The environment may name the samples folder (a worktree beside the
  // repository has none of its own).
  const char* env = std::getenv("VANTREL_SAMPLES_DIR");
  const std::string dir = std::string(env && *env ? env : VANTREL_SAMPLES) + "/xmeml";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".xml") == 0) out.push_back(dir + "/" + n);
    }
    closedir(d);
  }
  return out;
}

// Every real sequence parses, answers the queries the model makes of it,
// and survives the own writer: what it wrote reads back with the same
// sequences, clips and names.
TEST(TarnXmlSamples, RealSequencesReadWriteAndReadBack) {
  std::vector<std::string> files = samples();
  if (files.empty()) GTEST_SKIP() << "no samples";
  TempHome home;
  TarnXmlScope scope;
  const long before = TarnNode::liveCount();
  for (const std::string& f : files) {
    TarnXmlDoc doc;
    TarnNode* root = doc.load(f.c_str());
    ASSERT_NE(root, nullptr) << f;
    CStr name;
    root->getName(name);
    EXPECT_EQ(name, "xmeml") << f;
    TListRef<TList<TarnNode>> sequences(root->findAll("//sequence"));
    ASSERT_GT(sequences->count(), 0) << f;
    TarnNode* seq = sequences->getAt(0);
    std::string seqName = seq->getValue("name");
    int timebase = seq->getInt("rate/timebase");
    EXPECT_GT(timebase, 0) << f;
    TListRef<TList<TarnNode>> clips(root->findAll("//clipitem"));

    const std::string out = home.file("copy.xml");
    ASSERT_EQ(doc.save(out.c_str(), false), 1) << f;
    TarnXmlDoc back;
    TarnNode* r = back.load(out.c_str());
    ASSERT_NE(r, nullptr) << f;
    TListRef<TList<TarnNode>> seqBack(r->findAll("//sequence"));
    TListRef<TList<TarnNode>> clipsBack(r->findAll("//clipitem"));
    EXPECT_EQ(seqBack->count(), sequences->count()) << f;
    EXPECT_EQ(clipsBack->count(), clips->count()) << f;
    EXPECT_EQ(std::string(seqBack->getAt(0)->getValue("name")), seqName) << f;
    EXPECT_EQ(seqBack->getAt(0)->getInt("rate/timebase"), timebase) << f;
  }
  EXPECT_EQ(TarnNode::liveCount(), before);
}

}  // namespace

namespace {

// Every node an XPath evaluation of the path relative to the node finds.
std::vector<xmlNodePtr> byXPath(TarnNode* node, const char* path) {
  std::vector<xmlNodePtr> out;
  xmlXPathObjectPtr r = node->evaluate(path);
  if (r && r->type == XPATH_NODESET && r->nodesetval) {
    for (int i = 0; i < r->nodesetval->nodeNr; ++i) out.push_back(r->nodesetval->nodeTab[i]);
  }
  if (r) xmlXPathFreeObject(r);
  return out;
}

// The plain paths are followed over the tree without XPath: at the
// elements of every real sequence (about a thousand of each file, spread
// over it) they find what XPath finds, in the same order, first match and
// all matches alike.
TEST(TarnXmlSamples, DirectPathsFindWhatXPathFinds) {
  std::vector<std::string> files = samples();
  if (files.empty()) GTEST_SKIP() << "no samples";
  TarnXmlScope scope;
  const char* paths[] = {
      "name", "./name", "rate/timebase", "@id", "file", "file/@id", "file/media/video/samplecharacteristics/width",
      "sourcetrack[mediatype = 'audio']/trackindex", "sourcetrack[mediatype=\"video\"]", "link/linkclipref",
      "effect/parameter", "parameter[parameterid = 'level']/keyframe/value", "timecode[source = 'source']/string",
      "media/audio/track/clipitem", "keyframe", "@missing", "nothing/at/all"};
  long compared = 0;
  for (const std::string& f : files) {
    TarnXmlDoc doc;
    TarnNode* root = doc.load(f.c_str());
    ASSERT_NE(root, nullptr) << f;
    std::vector<xmlNodePtr> elements, stack{root->getNode()};
    while (!stack.empty()) {
      xmlNodePtr n = stack.back();
      stack.pop_back();
      elements.push_back(n);
      for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) stack.push_back(c);
      }
    }
    const size_t step = elements.size() / 1000 + 1;
    for (size_t e = 0; e < elements.size(); e += step) {
      xmlNodePtr n = elements[e];
      TarnNode* node = TarnNode::of(n);
      for (const char* path : paths) {
        std::vector<xmlNodePtr> expected = byXPath(node, path);
        TListRef<TList<TarnNode>> all(node->findAll(path));
        std::vector<xmlNodePtr> found;
        for (int i = 0; i < all->count(); ++i) found.push_back(all->getAt(i)->getNode());
        ASSERT_EQ(found, expected) << f << ": " << path << " at line " << xmlGetLineNo(n);
        ASSERT_EQ(node->firstNode(path), expected.empty() ? nullptr : expected.front()) << f << ": " << path;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 50000);
}

}  // namespace
