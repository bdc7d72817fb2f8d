// The MXF writer on its own: the timebase its media job's events take, a
// file whose job failed or whose media never came, the index position that
// the composition's picture descriptor gets, and the index locator on a
// file without its index.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/FcpFileInfo.h"
#include "model/FcpReportTables.h"
#include "tests/writers/AafEssenceTestSupport.h"
#include "writers/FcpMxfExport.h"
#include "writers/MxfKLVData.h"

namespace {

using namespace aaftest;

class MxfWriter : public WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    reproducible();
    FcpExportContext::instance().record.clear();
  }
  void TearDown() override {
    FcpExportContext::instance().record.clear();
    WriterTest::TearDown();
  }
};

TEST_F(MxfWriter, TakesItsRecordsTimebaseAndLeavesNothingWithoutMedia) {
  FcpFileInfo record("clip.mov", 40, 25, 0, 25, false, nullptr);
  record.videoChannels = 1;
  int logged = 0;
  for (bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed job" : "no media");
    FcpFileInfo copy(record, nullptr);
    std::string where = file(failed ? "failed.mxf" : "none.mxf");
    DFile path(where.c_str(), PathKindPosix);
    {
      FcpMxfExport writer(&FcpExportContext::instance(), &path, &copy, 1, nullptr, nullptr, &record);
      // The events of its job are posted at the media's own rate.
      EXPECT_EQ(writer.sequenceTimebase, 25);
      EXPECT_TRUE(writer.IsMxf());
      EXPECT_FALSE(writer.IsAaf());
      if (failed) {
        FcpVideoSourceDesc source;
        source.codec = fourCC("AVdv");
        EXPECT_EQ(writer.OpenVideoMedia(copy.masterMob, 0, 0, 1, 25, 1, &source), 0);
        std::vector<uint8_t> frame(144000, 7);
        FcpMediaBlock block{frame.data(), frame.size()};
        EXPECT_EQ(writer.WriteVideoSamples(copy.masterMob, 1, &block), 0);
        EXPECT_EQ(writer.CloseVideoMedia(), 0);
        writer.markFailed();
      }
    }
    EXPECT_FALSE(TempHome::exists(where));
    EXPECT_EQ(log.count(failed ? "removed: its job failed" : "removed: no media was written"), 1) << log.text();
    EXPECT_EQ(log.count("** MXF media '"), ++logged + (failed ? 1 : 0)) << log.text();
    EXPECT_NE(FcpExportContext::instance().record.warnings & fcpWarningBit(321), 0u);
    FcpExportContext::instance().record.clear();
  }
}

TEST_F(MxfWriter, IndexPositionsPast32BitsTakeThe64BitProperty) {
  TestWriter w(file("descriptors.aaf"), OptAaf | OptVideo);
  for (int64_t position : {int64_t(1000), int64_t(0x7FFFFFFF), int64_t(0x123456789)}) {
    AafPtr<IAAFCDCIDescriptor> cdci;
    ASSERT_EQ(w.dict()->CreateInstance(kAAFClassID_CDCIDescriptor, IID_IAAFCDCIDescriptor,
                                       reinterpret_cast<IUnknown**>(cdci.out())),
              0);
    // A 32-bit value copied from the file's descriptor before.
    ASSERT_EQ(FcpAafExport::SetInt32Property(cdci.unknown(), kAAFClassID_CDCIDescriptor, L"OffsetToFrameIndexes",
                                             {0x9d15fca3, 0x54c5, 0x11d3, {0xa0, 0x29, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}},
                                             0),
              0);
    ASSERT_EQ(FcpMxfExport::SetFrameIndexOffset(cdci.unknown(), position, log.file()), 0);
    AafPtr<IAAFObject> object;
    ASSERT_EQ(object.query(cdci.unknown(), IID_IAAFObject), 0);
    AafPtr<IAAFPropertyValue> value;
    aafInt64 got = -1;
    if (position <= 0x7FFFFFFF) {
      ASSERT_EQ(findPropertyValueByName(object.get(), "OffsetToFrameIndexes", value.out()), 0);
      aafInt32 small = -1;
      ASSERT_EQ(getIntValue(value.get(), &small), 0);
      got = small;
      EXPECT_NE(findPropertyValueByName(object.get(), "OffsetToFrameIndexes64", value.out()), 0);
    } else {
      EXPECT_NE(findPropertyValueByName(object.get(), "OffsetToFrameIndexes", value.out()), 0);
      ASSERT_EQ(findPropertyValueByName(object.get(), "OffsetToFrameIndexes64", value.out()), 0);
      ASSERT_EQ(getInt64Value(value.get(), &got), 0);
    }
    EXPECT_EQ(got, position);
  }
  // A sound descriptor has no such property: nothing is set.
  AafPtr<IAAFPCMDescriptor> pcm;
  ASSERT_EQ(w.dict()->CreateInstance(kAAFClassID_PCMDescriptor, IID_IAAFPCMDescriptor,
                                     reinterpret_cast<IUnknown**>(pcm.out())),
            0);
  EXPECT_NE(FcpMxfExport::SetFrameIndexOffset(pcm.unknown(), 1000, log.file()), 0);
}

TEST_F(MxfWriter, TheIndexLocatorKeepsThePositionItWasGivenWhenItFindsNothing) {
  std::string where = file("no-index.mxf");
  TempHome::writeFile(where, std::string(0x80000 + 100, '\0'));
  DFile path(where.c_str(), PathKindPosix);
  FcpMxfExport locator(&FcpExportContext::instance(), &path, int64_t(40));
  EXPECT_FALSE(locator.indexFound);
  EXPECT_EQ(locator.indexPosition, 40);
  EXPECT_EQ(log.count("** index table pos 0x00000028"), 1) << log.text();
}

}  // namespace

namespace {

aafMobID_t idOf(uintptr_t handle) {
  AafPtr<IAAFMob> mob;
  aafMobID_t id{};
  EXPECT_EQ(mob.query(FcpAafExport::fromHandle(handle), IID_IAAFMob), 0);
  if (mob) {
    EXPECT_EQ(mob->GetMobID(&id), 0);
  }
  return id;
}

bool same(const aafMobID_t& a, const aafMobID_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The identities a source mob's slots refer to, slot by slot.
std::vector<aafMobID_t> referenced(uintptr_t handle) {
  std::vector<aafMobID_t> ids;
  AafPtr<IAAFMob> mob;
  EXPECT_EQ(mob.query(FcpAafExport::fromHandle(handle), IID_IAAFMob), 0);
  AafPtr<IEnumAAFMobSlots> slots;
  EXPECT_EQ(mob->GetSlots(slots.out()), 0);
  AafPtr<IAAFMobSlot> slot;
  while (slots->NextOne(slot.out()) == 0) {
    aafSourceRef_t ref{};
    EXPECT_EQ(FcpAafExport::SlotSourceReference(slot.get(), &ref), 0);
    ids.push_back(ref.sourceID);
  }
  return ids;
}

// A file mob with two slots, both of tape A, a second file mob of tape A
// (another record's), and tape B.
struct TwoTapes {
  explicit TwoTapes(TestWriter& writer) : w(writer), record("clip.mov", 30, 25, 0, 25, false, nullptr) {
    record.videoChannels = 1;
    EXPECT_EQ(w.CreateTapeMob(1, "A", nullptr, nullptr, &tapeA), 0);
    EXPECT_EQ(w.CreateTapeMob(1, "B", nullptr, nullptr, &tapeB), 0);
    idA = idOf(tapeA);
    for (uintptr_t* mob : {&file, &file2}) {
      EXPECT_EQ(w.CreateFileMob(1, "MXF", {25, 1}, &record, nullptr, mob), 0);
      for (uint32_t slotId : {1u, 2u}) {
        if (mob == &file2 && slotId == 2) break;
        FcpSourceRef ref;
        ref.mobId.setAafMobID(reinterpret_cast<const uint8_t*>(&idA));
        ref.slotId = 1;
        uintptr_t slot = 0;
        EXPECT_EQ(w.CreatePulldownSourceClip(*mob, 0, 1, 30, &ref, {25, 1}, 0, slotId, &slot), 0);
        w.ReleaseObject(&slot);
      }
    }
  }
  ~TwoTapes() {
    for (uintptr_t* h : {&tapeA, &tapeB, &file, &file2}) w.ReleaseObject(h);
  }
  IAAFMob* mob(uintptr_t h) {
    held.emplace_back();
    EXPECT_EQ(held.back().query(FcpAafExport::fromHandle(h), IID_IAAFMob), 0);
    return held.back().get();
  }
  TestWriter& w;
  FcpFileInfo record;
  uintptr_t tapeA = 0, tapeB = 0, file = 0, file2 = 0;
  aafMobID_t idA{};
  std::vector<AafPtr<IAAFMob>> held;
};

TEST_F(MxfWriter, SyncMobIdMovesEveryReference) {
  TestWriter w(file("sync.aaf"), OptAaf | OptVideo);
  FcpMxfExport sync(&FcpExportContext::instance(), nullptr, int64_t(0));
  {
    // A new identity: the tape takes it, and both slots follow.
    TwoTapes t(w);
    aafMobID_t fresh = t.idA;
    fresh.material.Data1 ^= 0x5a5a5a5a;
    EXPECT_EQ(sync.SyncMobId(t.mob(t.file), t.mob(t.tapeA), fresh), 0);
    EXPECT_TRUE(same(idOf(t.tapeA), fresh));
    for (const aafMobID_t& id : referenced(t.file)) EXPECT_TRUE(same(id, fresh));
    // The other record's sync of the same tape (to its own file's tape
    // identity): the tape keeps the identity it took, and that record's file
    // mob now refers to it.
    aafMobID_t other = fresh;
    other.material.Data2 ^= 0x1234;
    EXPECT_EQ(sync.SyncMobId(t.mob(t.file2), t.mob(t.tapeA), other), AAFRESULT_DUPLICATE_MOBID);
    EXPECT_TRUE(same(idOf(t.tapeA), fresh));
    for (uintptr_t mob : {t.file, t.file2})
      for (const aafMobID_t& id : referenced(mob)) EXPECT_TRUE(same(id, fresh));
  }
  {
    // The identity is tape B's already: tape A keeps its own, and every
    // slot of the file mob, not only the first, goes to tape B.
    TwoTapes t(w);
    aafMobID_t idB = idOf(t.tapeB);
    EXPECT_EQ(sync.SyncMobId(t.mob(t.file), t.mob(t.tapeA), idB), AAFRESULT_DUPLICATE_MOBID);
    EXPECT_TRUE(same(idOf(t.tapeA), t.idA));
    std::vector<aafMobID_t> ids = referenced(t.file);
    ASSERT_EQ(ids.size(), 2u);
    for (const aafMobID_t& id : ids) EXPECT_TRUE(same(id, idB));
  }
}

}  // namespace
