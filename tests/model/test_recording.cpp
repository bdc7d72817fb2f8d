/*
 * Drives the recording writer directly, without a model, and compares its log and its handle
 * accounts with exact expectations. Each new handle gets a kind and a running number, such as
 * seg#3, so the log shows no raw handle values and stays the same from run to run. In AAF format
 * references are counted, so leaks and double releases can be found; in OMF format a release
 * changes nothing. The other tests of the model rely on these rules when they search the log or
 * check that a walk is balanced. Numbers depend on the order of creation, so an added call shifts
 * the expected text after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/FcpExportContext.h"
#include "share/TarnMobID.h"
#include "tests/support/RecordingExport.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RecordingExport, LogsValuesByContentAndCountsHandles) {
  RecordingExport w(RecordingExport::Format::Aaf);
  uintptr_t mob = 0, seq = 0, clip = 0, def = 0, group = 0, value = 0;
  w.CreateCompositionMob("Cut 1", &mob, true, 0, 0);
  w.CreateSequence(2, &seq);
  FcpSourceRef ref;
  ref.mobId.setOmfID(42, 1000, 7);
  ref.slotId = 1;
  ref.start = 25;
  w.CreateSourceClip(2, 100, &ref, 0, &clip);
  w.AppendComponent(seq, clip);
  // The group takes over the definition here, which is why def is missing from the releases below.
  // The Rational definition is only used by the value and the control point, so it is released by
  // hand.
  w.LookupOperationDef("Dissolve", "SimpleVideoDissolve", "Cross Dissolve", false, 1, nullptr, &def);
  w.CreateOperationGroup(10, "Dissolve", 1, def, &group);
  // Only bytes 0 and 3 are set. The expected text 8000003f shows that the log prints the bytes in
  // memory order and that those in between are zero.
  FcpValueRecord record;
  record.valueType = 3;
  record.value[0] = 0x80;
  record.value[3] = 0x3f;
  record.valueSize = 4;
  w.CreateConstantValue(group, &record, 31, 2, 10.0);
  uintptr_t rational = 0;
  w.LookupDataDef("omfi:data:Rational", &rational);
  w.CreateVaryingValue(group, 0, 31, 1, 10, 2, rational, &value);
  const uint8_t point[4] = {0, 0, 0x80, 0x3f};
  w.AddControlPoint(value, 1, 2, 4, point, rational);
  uint8_t samples[4] = {1, 2, 3, 4};
  FcpMediaBlock blk{samples, 4};
  // Samples are logged as a size and a sum, so a changed byte shows without the data filling the
  // log.
  w.WriteAudioSamples(mob, 2, &blk);
  w.ReleaseObject(&value);
  w.ReleaseObject(&rational);
  w.ReleaseObject(&group);
  w.ReleaseObject(&clip);
  w.ReleaseObject(&seq);
  w.ReleaseObject(&mob);
  EXPECT_EQ(w.lines(),
            (Lines{"CreateCompositionMob name='Cut 1' primary=1 usage=0 length=0 -> mob#1",
                   "CreateSequence kind=2 -> seq#2",
                   "CreateSourceClip kind=2 length=100 ref=(42.1000.7 slot=1 start=25) target=0 -> seg#3",
                   "AppendComponent seq=seq#2 component=seg#3",
                   "LookupOperationDef effect='Dissolve' id='SimpleVideoDissolve' display='Cross Dissolve' timewarp=0 "
                   "kind=1 -> def#4",
                   "CreateOperationGroup length=10 effect='Dissolve' kind=1 def=def#4 -> group#5",
                   "CreateConstantValue group=group#5 value=(type=3 size=4 bytes=8000003f) effect=31 parameter=2 "
                   "length=10",
                   "LookupDataDef name='omfi:data:Rational' -> def#6",
                   "CreateVaryingValue group=group#5 effect=31 parameter=1 length=10 interpolation=2 def=def#6 "
                   "-> value#7",
                   "AddControlPoint value=value#7 time=1/2 size=4 bytes=0000803f def=def#6",
                   "WriteAudioSamples master=mob#1 samples=2 bytes=4 sum=5734a87d",
                   "ReleaseObject value#7", "ReleaseObject def#6", "ReleaseObject group#5", "ReleaseObject seg#3", "ReleaseObject seq#2",
                   "ReleaseObject mob#1"}));
  // The group took over the definition's reference: nothing is left.
  EXPECT_TRUE(w.outstanding().empty());
  EXPECT_TRUE(w.violations().empty());
  // The seven are the mob, the sequence, the source clip, two definitions, the group and the
  // varying value. The constant value gives no handle.
  EXPECT_EQ(w.balance(), "handles: 7 made, 0 outstanding, 0 violations");
  EXPECT_EQ(mob, 0u);  // released handles are cleared
  EXPECT_EQ(w.sourceClipCount, 1u);
}

TEST(RecordingExport, AafRulesFindLeaksAndDoubleReleases) {
  RecordingExport w(RecordingExport::Format::Aaf);
  uintptr_t mob = 0, slot = 0, def = 0, group = 0;
  w.CreateMasterMob("m", nullptr, &mob, false);
  w.RetainObject(mob);
  EXPECT_EQ(w.GetRefCount(mob), 2);
  w.ReleaseObject(&mob);
  EXPECT_EQ(w.outstanding(), Lines{"mob#1 (1)"});
  w.LookupSlot(1, 1, &slot);  // a value never handed out
  // A release sets the caller's variable to 0, so a second release needs a copy of the old value.
  uintptr_t copy = slot;
  w.ReleaseObject(&slot);
  w.ReleaseObject(&copy);  // a second release of the same slot
  w.LookupOperationDef("Wipe", "SMPTEVideoWipe", "Wipe", false, 1, nullptr, &def);
  w.ReleaseObject(&def);   // released, then handed to a group
  // After the release def is 0, so this call passes no definition and breaks no rule. The next
  // call passes the old value and is reported twice, as a use and as a takeover.
  w.CreateOperationGroup(5, "Wipe", 1, def ? def : 0, &group);
  // Handle values start at 0x1000 and go up by 0x10 for each number, so def#3 is 0x1030. Another
  // handle made earlier in this test would make this value point elsewhere.
  uintptr_t stale = 0x1000 + 0x10 * 3;  // def#3's value, as a caller might keep it
  w.CreateOperationGroup(5, "Wipe", 1, stale, &group);
  EXPECT_EQ(w.violations(), (Lines{"unknown handle ?0x1 used", "slot#2 released twice",
                                   "def#3 used after its release", "def#3 taken over by a group after its release"}));
  EXPECT_EQ(w.outstanding(), (Lines{"mob#1 (1)", "group#4 (1)", "group#5 (1)"}));
}

TEST(RecordingExport, OmfReleasesDoNothing) {
  RecordingExport w(RecordingExport::Format::Omf);
  uintptr_t mob = 0, def = 0, group = 0;
  w.CreateCompositionMob("c", &mob, true, 0, 0);
  w.LookupOperationDef("Dissolve", "SimpleVideoDissolve", "Dissolve", false, 1, nullptr, &def);
  w.CreateOperationGroup(5, "Dissolve", 1, def, &group);
  EXPECT_EQ(w.GetRefCount(mob), 0);
  EXPECT_EQ(w.RetainObject(mob), -1);
  uintptr_t kept = mob;
  w.ReleaseObject(&mob);
  EXPECT_EQ(mob, kept);  // the toolkit's release leaves the handle alone
  // A second release of the same handle is no violation in this format, while a value that was
  // never handed out still is, as the end of the test shows.
  w.ReleaseObject(&mob);
  EXPECT_TRUE(w.outstanding().empty());  // the file owns what was made
  EXPECT_TRUE(w.violations().empty());
  EXPECT_TRUE(w.IsOmf());
  EXPECT_TRUE(w.IsBigEndianAudio());
  EXPECT_STREQ(w.GetFormatName(), "OMF");
  uintptr_t garbage = 0x77;
  w.ReleaseObject(&garbage);
  EXPECT_EQ(w.violations().size(), 1u);
}

TEST(RecordingExport, InjectedFailures) {
  RecordingExport w(RecordingExport::Format::Aaf);
  // The number picks the call that fails: 2 means only the second, 0 means each one. A failed call
  // leaves the caller's handle at 0 and uses up no number, so the third filler is seg#2.
  w.failOn("CreateFiller", 2, -5);
  w.failOn("AppendComponent", 0, 7);
  uintptr_t a = 0, b = 0, c = 0;
  EXPECT_EQ(w.CreateFiller(1, 10, &a), 0);
  EXPECT_EQ(w.CreateFiller(1, 20, &b), -5);
  EXPECT_EQ(w.CreateFiller(1, 30, &c), 0);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(w.AppendComponent(a, c), 7);
  EXPECT_EQ(w.AppendComponent(a, c), 7);
  EXPECT_EQ(w.lines(), (Lines{"CreateFiller kind=1 length=10 -> seg#1", "CreateFiller kind=1 length=20 -> error -5",
                              "CreateFiller kind=1 length=30 -> seg#2",
                              "AppendComponent seq=seg#1 component=seg#2 -> error 7",
                              "AppendComponent seq=seg#1 component=seg#2 -> error 7"}));
}

TEST(RecordingExport, MobIdentities) {
  RecordingExport w(RecordingExport::Format::Aaf);
  uintptr_t mob = 0;
  w.CreateMasterMob("m", "42.5.6", &mob, true);
  TarnMobID aaf, omf;
  w.GetMobID(mob, &aaf, &omf);
  EXPECT_EQ(omf.prefix(), 42u);
  // The parentheses keep a system macro named major from being expanded in place of the method
  // call. The prefix 42 comes from the given identity, but the major number is 1 and not its 5.
  EXPECT_EQ((omf.major)(), 1u);
  w.SetMobID(mob, nullptr, &omf);
  EXPECT_EQ(w.lines().back(), "SetMobID mob=mob#1 aaf=null omf=42.1.1");
  w.ReleaseObject(&mob);
}

}  // namespace
