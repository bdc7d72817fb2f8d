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
