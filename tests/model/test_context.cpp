/*
 * Checks that the export context, one instance shared by the whole test program, frees what it
 * owns and goes back to its state at loading, and that the debug timer and the version texts give
 * exact values. The flush tests fill the context's lists, flush it and compare deletion counts and
 * the captured log. Because the context outlives each test, no list may stay behind that points at
 * a test's own objects. The timer test replaces the clocks with two plain variables, so that
 * elapsed times come out exact.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/DebugTimer.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpSequence.h"
#include "model/FcpVersionInfo.h"
#include "model/FcpxMarker.h"
#include "share/List.h"
#include "share/ResourceStrings.h"
#include "share/TList.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

namespace {

int gRecordsDeleted = 0;
int gMarkersDeleted = 0;

class CountedRecord : public FcpFileInfo {
 public:
  // Count and flags are set directly, so a record can look used without a clip that holds it.
  CountedRecord(const char* name, int refs, uint32_t f) : FcpFileInfo(name, nullptr) {
    refCount = refs;
    flags = f;
  }
  ~CountedRecord() override { ++gRecordsDeleted; }
};

class CountedMarker : public FcpxMarker {
 public:
  CountedMarker() : FcpxMarker(nullptr, nullptr) {}
  ~CountedMarker() override { ++gMarkersDeleted; }
};

TEST(ContextFlush, EveryListHasOneOwner) {
  FcpExportContext& ctx = FcpExportContext::instance();
  TestLog log;
  gRecordsDeleted = gMarkersDeleted = 0;

  // A nested sequence still registered, and a clip with a sub-clip range:
  // both belong to others and survive the flush.
  FcpSequence nested(nullptr, false, nullptr);
  FcpPlugin subClip("sub", nullptr, "FILECLIP");
  ctx.sequences = new List();
  // The elements are stack objects: a flush that deleted them along with the list would free
  // memory that never came from new.
  ctx.sequences->addTail(&nested);
  ctx.subClips = new List();
  ctx.subClips->addTail(&subClip);

  // Records: one in use, a footage variant that was merged (0x80000), a
  // source record with variants (0x200000), a variant still used
  // (0x400000), one deleted before the flush through the context.
  ctx.fileInfos = new TList<FcpFileInfo>();
  ctx.fileInfos->addTail(new CountedRecord("used.mov", 2, 0));
  ctx.fileInfos->addTail(new CountedRecord("merged", 1, 0x80000));
  ctx.fileInfos->addTail(new CountedRecord("source.mov", 1, 0x200000));
  ctx.fileInfos->addTail(new CountedRecord("variant", 1, 0x400000));
  FcpFileInfo* early = ctx.fileInfos->addTail(new CountedRecord("early", 0, 0));
  // This is the first deletion, and it must also take the record out of the list, or flush would
  // delete it a second time.
  ctx.deleteFileInfo(early);
  EXPECT_EQ(gRecordsDeleted, 1);

  // The list can be there already if the context was started before. Flush empties it but keeps
  // it, so a list made here has to be deleted at the end.
  bool ownMarkers = ctx.markers == nullptr;
  if (ownMarkers) ctx.markers = new TList<FcpxMarker>();
  ctx.markers->addTail(new CountedMarker());
  ctx.markers->addTail(new CountedMarker());

  EXPECT_EQ(ctx.flush(), 1);
  // One early deletion and the four records still listed: 1 + 4 = 5. Of those four only used.mov
  // gets a log line; the flagged ones, with a count of 1, go silently.
  EXPECT_EQ(gRecordsDeleted, 5);
  EXPECT_EQ(gMarkersDeleted, 2);
  EXPECT_EQ(ctx.sequences, nullptr);
  EXPECT_EQ(ctx.subClips, nullptr);
  EXPECT_EQ(ctx.fileInfos, nullptr);
  ASSERT_NE(ctx.markers, nullptr);  // the marker list stays, empty
  EXPECT_EQ(ctx.markers->count(), 0);
  EXPECT_STREQ(nested.name(), "");  // still alive
  EXPECT_STREQ(subClip.name(), "sub");
  EXPECT_EQ(log.text(),
            "** flush: sequenceList not EMPTY 1\n"
            "** flush: fileInfo 'used.mov' 2\n"
            "** flush: subClipList not EMPTY 1\n");
  if (ownMarkers) {
    delete ctx.markers;
    ctx.markers = nullptr;
  }
}

TEST(ContextReset, AStartedContextIsFinishedAndMadeAsAtLoading) {
  TempHome home;
  ASSERT_TRUE(loadResourceStrings());  // the log's name, as the init callback loads it
  FcpExportContext::resetInstance();
  {
    FcpExportContext& ctx = FcpExportContext::instance();
    EXPECT_EQ(ctx.start(), 1);
    EXPECT_NE(ctx.log, nullptr);
    EXPECT_NE(ctx.versionInfo, nullptr);
    EXPECT_NE(ctx.preferences, nullptr);
    EXPECT_NE(ctx.markers, nullptr);
    // Each value differs from the one expected after the reset (handleFrames 5 against -1, options
    // 0x10 against 0), so a field carried over is caught.
    ctx.record.firstError = 120;
    ctx.record.warnings = 0x400;
    ctx.aborted = 1;
    ctx.handleFrames = 5;
    ctx.options = 0x10;
  }
  FcpExportContext::resetInstance();
  FcpExportContext& fresh = FcpExportContext::instance();
  EXPECT_EQ(fresh.log, nullptr);
  EXPECT_EQ(fresh.logHandle, nullptr);
  EXPECT_EQ(fresh.versionInfo, nullptr);
  EXPECT_EQ(fresh.progress, nullptr);
  EXPECT_EQ(fresh.preferences, nullptr);
  EXPECT_EQ(fresh.eventLog, nullptr);
  EXPECT_EQ(fresh.markers, nullptr);
  EXPECT_EQ(fresh.record.firstError, 0);
  EXPECT_EQ(fresh.record.warnings, 0u);
  EXPECT_EQ(fresh.aborted, 0);
  EXPECT_EQ(fresh.options, 0u);
  EXPECT_EQ(fresh.handleFrames, -1);
  EXPECT_EQ(fresh.resourceRefNum, -1);
  EXPECT_STREQ(fresh.productName, "Tarnwick - Vantrel FCP");
  // The finished context closed its log with the header in it.
  EXPECT_TRUE(TempHome::exists(home.path() + "/state/Tarnwick/Logs/Vantrel FCP.log"));
  // Resetting a context that was never started only makes it anew.
  FcpExportContext::resetInstance();
  EXPECT_EQ(FcpExportContext::instance().log, nullptr);
}

TEST(ContextFlush, NothingCreatedNothingLogged) {
  FcpExportContext& ctx = FcpExportContext::instance();
  TestLog log;
  EXPECT_EQ(ctx.flush(), 1);
  EXPECT_EQ(log.text(), "");
}

uint32_t gWall = 100;
uint32_t gTicks = 0;
uint32_t wall() { return gWall; }
uint32_t ticks() { return gTicks; }

TEST(DebugTimer, ClocksLapsAndRestart) {
  // Must come before the timer is made, whose start time is taken at construction, here 100.
  DebugTimer::setClocksForTests(wall, ticks);
  gWall = 100;
  DebugTimer t(DebugTimer::WallClock);
  gWall = 103;
  EXPECT_FLOAT_EQ(t.elapsed(), 3.0f);
  // The bracket holds the time since the last elapsedText. The plain elapsed call before it does
  // not move that mark, or this would read [0.00].
  EXPECT_STREQ(t.elapsedText(), "TIME: 3.00 [3.00]");
  gWall = 110;
  // 110 - 100 = 10 in all, 110 - 103 = 7 since the last text.
  EXPECT_STREQ(t.elapsedText(), "TIME: 10.00 [7.00]");
  // Returns the time run so far and moves both marks to 110, so at 112 both figures are 2.00.
  EXPECT_FLOAT_EQ(t.restart(), 10.0f);
  gWall = 112;
  EXPECT_STREQ(t.elapsedText(), "TIME: 2.00 [2.00]");

  gTicks = 500000;
  DebugTimer p(DebugTimer::ProcessorClock);
  gTicks = 2750000;
  // Ticks are millionths of a second: (2750000 - 500000) / 1000000 = 2.25.
  EXPECT_FLOAT_EQ(p.elapsed(), 2.25f);
  EXPECT_STREQ(p.elapsedText(), "TIME: 2.25 [2.25]");
  DebugTimer copy(DebugTimer::WallClock);
  // The copy takes over mode and start time; on its own wall clock, started at 112, it would read
  // 0.
  copy.copyFrom(p);
  EXPECT_EQ(copy.mode(), DebugTimer::ProcessorClock);
  EXPECT_FLOAT_EQ(copy.elapsed(), 2.25f);
  // The clocks are shared by all timers, so the fake ones must not stay set. A failed EXPECT does
  // not leave the test, so this line is still reached.
  DebugTimer::setClocksForTests(nullptr, nullptr);
}

TEST(VersionInfo, TextsAndCuts) {
  FcpVersionInfo v;
  v.fill("1.2.3", "Linux", "6.1.0-18-amd64", "59.27.100");
  EXPECT_STREQ(v.shortVersion(), "1.2.3");
  EXPECT_STREQ(v.versionText(), "Release 1.2.3");
  EXPECT_STREQ(v.osVersion(), "Linux 6.1.0");
  // One byte for each part of 6.1.0, after the "-18-amd64" was cut off.
  EXPECT_EQ(v.osNumber(), 0x060100u);
  EXPECT_STREQ(v.qtVersion(), "lavf59.27.100");
  EXPECT_EQ(v.qtNumber(), (59u << 24) | (27u << 16) | 100u);

  v.fill("1234567890123456789012345", "", "", "");  // 25 characters
  // Cut to 19 characters. The release text is built from the cut version, not from the 25
  // characters given.
  EXPECT_STREQ(v.shortVersion(), "1234567890123456789");
  EXPECT_STREQ(v.versionText(), "Release 1234567890123456789");
  EXPECT_STREQ(v.osVersion(), "");
  EXPECT_STREQ(v.qtVersion(), "lavf-");

  // The constructor fills the texts without a call of fill. Only the length of the date is
  // checked, as its value changes with the build.
  FcpVersionInfo built;
  EXPECT_STREQ(built.shortVersion(), VANTREL_VERSION);
  EXPECT_EQ(std::string(built.buildDate()).size(), 11u);  // "Mmm dd yyyy"
}

}  // namespace
