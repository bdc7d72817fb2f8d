// The index beside the export's list of media-file records: candidates in
// the list's order, holders of source mobs found by reel and by name,
// records leaving it, and a list changed behind its back filed anew.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpFileInfoIndex.h"
#include "share/TList.h"

namespace {

// A record of a name (its path too) and of an own reel.
FcpFileInfo* record(const char* name, const char* path) {
  FcpFileInfo* r = new FcpFileInfo(name, 100, 25, 0, 25, false, nullptr);
  r->setPath(path);
  return r;
}

std::vector<std::string> names(const FcpFileInfoIndex::Records& records) {
  std::vector<std::string> out;
  for (FcpFileInfo* r : records) out.push_back(r->name());
  return out;
}

class FileInfoIndex : public ::testing::Test {
 protected:
  void SetUp() override { FcpExportContext::instance().flush(); }
  void TearDown() override { FcpExportContext::instance().flush(); }
  FcpExportContext& ctx = FcpExportContext::instance();
};

TEST_F(FileInfoIndex, CandidatesInListOrder) {
  FcpFileInfo* a = ctx.addFileInfo(record("a", "Vol:x.mov"));
  FcpFileInfo* b = ctx.addFileInfo(record("b", "Vol:y.mov"));
  FcpFileInfo* c = ctx.addFileInfo(record("a", "Vol:x.mov"));
  FcpFileInfoIndex& index = ctx.fileInfoIndex();
  EXPECT_EQ(names(index.withPath("Vol:x.mov")), (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(index.withPath("Vol:x.mov").front(), a);
  EXPECT_EQ(index.withPath("Vol:x.mov").back(), c);
  EXPECT_EQ(names(index.withName("b")), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(index.withName("nobody").empty());
  EXPECT_TRUE(index.withPath(nullptr).empty());
  // Each synthetic record has a reel of its own.
  EXPECT_EQ(index.withReel(b->getReel()).size(), 1u);
  EXPECT_TRUE(index.contains(b));
  EXPECT_EQ(index.size(), 3u);

  // A record that leaves the list leaves the index.
  ctx.deleteFileInfo(a);
  EXPECT_EQ(index.withPath("Vol:x.mov").size(), 1u);
  EXPECT_EQ(index.withPath("Vol:x.mov").front(), c);
  EXPECT_FALSE(index.contains(a));
  EXPECT_EQ(ctx.fileInfos->count(), 2);
}

TEST_F(FileInfoIndex, FirstHolderInListOrderNotInTheOrderMobsWereMade) {
  // Three records of one name; the later ones in the list get their source
  // mobs first, as a walk in another order than the list's makes them.
  FcpFileInfo* first = ctx.addFileInfo(record("take", "Vol:take.mov"));
  FcpFileInfo* second = ctx.addFileInfo(record("take", "Vol:take.mov"));
  FcpFileInfo* third = ctx.addFileInfo(record("take", "Vol:take.mov"));
  FcpFileInfoIndex& index = ctx.fileInfoIndex();
  auto holding = [](FcpFileInfo* self) {
    return [self](FcpFileInfo* other) { return other != self && other->sourceMob != 0; };
  };
  EXPECT_EQ(index.firstHolderWithName("take", holding(first)), nullptr);
  third->sourceMob = 3;
  index.addHolder(third);
  second->sourceMob = 2;
  index.addHolder(second);
  EXPECT_EQ(index.firstHolderWithName("take", holding(first)), second);
  EXPECT_EQ(index.firstHolderWithName("take", holding(second)), third);
  EXPECT_EQ(index.firstHolderWithReel(third->getReel(), holding(first)), third);
  EXPECT_EQ(index.firstHolderWithName("other", holding(first)), nullptr);
  // A holder whose mob was let go is passed over; one that left the list
  // is gone.
  second->sourceMob = 0;
  EXPECT_EQ(index.firstHolderWithName("take", holding(first)), third);
  ctx.deleteFileInfo(third);
  EXPECT_EQ(index.firstHolderWithName("take", holding(first)), nullptr);
}

TEST_F(FileInfoIndex, AListChangedBehindItIsFiledAnew) {
  ctx.addFileInfo(record("a", "Vol:a.mov"));
  // A record put into the list directly, holding a source mob already.
  FcpFileInfo* direct = record("b", "Vol:b.mov");
  direct->sourceMob = 5;
  ctx.fileInfos->addTail(direct);
  FcpFileInfoIndex& index = ctx.fileInfoIndex();
  EXPECT_EQ(index.size(), 2u);
  EXPECT_TRUE(index.contains(direct));
  EXPECT_EQ(index.withPath("Vol:b.mov").front(), direct);
  EXPECT_EQ(index.firstHolderWithName("b", [](FcpFileInfo* other) { return other->sourceMob != 0; }), direct);
  // The flush empties both.
  ctx.flush();
  EXPECT_EQ(ctx.fileInfoIndex().size(), 0u);
}

// A record released by its last clip leaves list and index; one the list
// never held is only logged.
TEST_F(FileInfoIndex, ReleaseOfTheLastReference) {
  FcpFileInfo* shared = ctx.addFileInfo(record("s", "Vol:s.mov"));
  shared->refCount = 2;
  releaseFileInfo(shared);
  EXPECT_TRUE(ctx.fileInfoIndex().contains(shared));
  releaseFileInfo(shared);
  EXPECT_EQ(ctx.fileInfoIndex().size(), 0u);
  EXPECT_EQ(ctx.fileInfos->count(), 0);
  FcpFileInfo stranger("x", 1, 25, 0, 25, false, nullptr);
  releaseFileInfo(&stranger);
  EXPECT_EQ(stranger.refCount, 1);
}

}  // namespace
