// Descriptor access and copy of the AAF writer: the source mob behind a
// slot, picture descriptor settings, audio summaries, copies of picture
// descriptors with the index properties.

#include <gtest/gtest.h>

#include "model/FcpCompressionInfo.h"
#include "model/FcpProjectInfo.h"
#include "model/FcpSourceRef.h"
#include "tests/writers/AafWriterTestSupport.h"
#include "writers/AafPtr.h"

using aaftest::TestWriter;

namespace {

// These tests build file mobs through the writer's own calls, put them behind master mob and
// composition slots, and check what the writer finds, reads or copies from their descriptors. Most
// start from a DV25 picture mob, whose descriptor is then reached through the mob and changed in
// place. Results are checked twice where it matters: by the values and codes the calls return, and
// by counting lines in the independent reader's dump once the file is saved. Mobs and descriptors
// travel as integer handles, which the tests release before saving.
class AafDescriptors : public aaftest::WriterTest {};

const uint32_t kOptions = OptAaf | OptVideo | OptAudio | OptAafEffects;

const aafUID_t kResolutionId = {0xce2aca4d, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
const aafUID_t kFrameSampleSize = {0xce2aca50, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
// The copy test sets these optional properties on its source under these ids, so that it can tell
// which of them reach the destination.
const aafUID_t kFirstFrameOffset = {0xce2aca4e, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
const aafUID_t kFrameIndexByteOrder = {
    0xb57e925d, 0x170d, 0x11d4, {0xa0, 0x8f, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
const aafUID_t kOffsetToFrameIndexes64 = {
    0x298eb260, 0x30b6, 0x4e30, {0x8c, 0x90, 0xcf, 0x63, 0xaa, 0x79, 0x3c, 0x34}};
const aafUID_t kDv625 = {0x04010202, 0x0201, 0x0200, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}};

// The id and the frame size read back as resolution id 8 and frame sample size 144000, the line
// map as 23 and 335. The copy test zeroes id and frame to get a descriptor without a
// "ResolutionID".
FcpCompressionInfo dv25() {
  FcpCompressionInfo c;
  c.name = "DV25 411";
  c.codec = FcpCompressionInfo::codecFromText("AVdv");
  c.id = 8;
  c.bits = 8;
  c.frame = 144000;
  c.lineMap[0] = 23;
  c.lineMap[1] = 335;
  return c;
}

// The 576 lines are those of the whole frame; a descriptor with separate fields holds half of
// them.
FcpProjectInfo pal() {
  FcpProjectInfo p;
  p.name = "PAL DV";
  p.width = 720;
  p.height = 576;
  p.editRate = 25.0;
  return p;
}

// A file mob with a CDCI descriptor of the DV25 compression.
uintptr_t videoFileMob(TestWriter& w, const FcpCompressionInfo& compression) {
  // A failed step is recorded with EXPECT because the ASSERT macros cannot be used in a function
  // that returns a value. The handle then stays 0 and the caller's own checks fail too.
  FcpProjectInfo project = pal();
  uintptr_t descriptor = 0, mob = 0;
  EXPECT_EQ(w.CreateCdciDescriptor("AAF", &project, &compression, 100, nullptr, &descriptor), 0);
  EXPECT_EQ(w.CreateFileSourceMob(w.aafFile(), "Video File", "file:///Volumes/M/v.mov", "AAF", {25, 1},
                                  FcpAafExport::fromHandle(descriptor), &mob),
            0);
  // The mob keeps its descriptor, so this handle can go. The mob's handle passes to the caller,
  // who has to release it.
  w.ReleaseObject(&descriptor);
  return mob;
}

// Asks the mob for its source mob interface and takes the descriptor from there. It is the mob's
// own descriptor, not a copy: what a test sets on it is what the writer reads from the mob and
// saves.
AafPtr<IAAFEssenceDescriptor> descriptorOf(uintptr_t mob) {
  AafPtr<IAAFSourceMob> source;
  AafPtr<IAAFEssenceDescriptor> d;
  EXPECT_EQ(source.query(FcpAafExport::fromHandle(mob), IID_IAAFSourceMob), 0);
  EXPECT_EQ(source->GetEssenceDescriptor(d.out()), 0);
  return d;
}

}  // namespace

TEST_F(AafDescriptors, CdciSettingsOfADescriptor) {
  TestWriter w(file("settings.aaf"), kOptions);
  uintptr_t mob = videoFileMob(w, dv25());
  FcpCdciSettings s;
  ASSERT_EQ(w.GetCDCIDescriptorSettings(mob, &s), 0);
  EXPECT_STREQ(s.compression, "DV/C");  // the IEC DV 625/50 label
  // Half of the project's 576 lines, since the height is that of one field: 576 / 2 = 288. The
  // width is not divided.
  EXPECT_EQ(s.storedHeight, 288);
  EXPECT_EQ(s.storedWidth, 720);
  EXPECT_EQ(s.sampledHeight, 288);
  EXPECT_EQ(s.displayWidth, 720);
  EXPECT_EQ(s.frameLayout, 2);  // separate fields (1) counted from 1
  EXPECT_EQ(s.videoLineMap[0], 23);
  EXPECT_EQ(s.videoLineMap[1], 335);
  // The picture's shape is 4:3, which does not follow from its pixels: 720 / 576 is 5:4.
  EXPECT_EQ(s.imageAspectNumerator, 4);
  EXPECT_EQ(s.imageAspectDenominator, 3);
  EXPECT_EQ(s.resolutionId, 8);
  EXPECT_EQ(s.frameSampleSize, 144000);
  EXPECT_EQ(s.componentWidth, 8);
  // The usual levels of 8-bit component video: luma runs from 16 to 235, and colour has 225 steps,
  // 16 to 240 inclusive.
  EXPECT_EQ(s.blackReferenceLevel, 16u);
  EXPECT_EQ(s.whiteReferenceLevel, 235u);
  EXPECT_EQ(s.colorRange, 225u);

  // Other labels: AUNC, JPEG, the Avid DV label, and "****" for the rest.
  struct Case {
    aafUID_t label;
    const char* text;
  };
  const Case cases[] = {
      {{0xedb35391, 0x6d30, 0x11d3, {0xa0, 0x36, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, "AUNC"},
      {{0xedb35383, 0x6d30, 0x11d3, {0xa0, 0x36, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, "JPEG"},
      {{0xedb35390, 0x6d30, 0x11d3, {0xa0, 0x36, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, "DV/C"},
      {{0x04010202, 0x0202, 0x0400, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}}, "DV/C"},
      {{0x0e040201, 0x0204, 0x0100, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}}, "****"},
  };
  // The label is overwritten on the mob's own descriptor, so one mob serves all the cases.
  AafPtr<IAAFEssenceDescriptor> d = descriptorOf(mob);
  AafPtr<IAAFDigitalImageDescriptor> image;
  ASSERT_EQ(image.query(d.get(), IID_IAAFDigitalImageDescriptor), 0);
  for (const Case& c : cases) {
    ASSERT_EQ(image->SetCompression(c.label), 0);
    // New settings on each pass: two neighbouring cases both expect "DV/C", and a text left over
    // from the first would hide a failure of the second.
    FcpCdciSettings t;
    ASSERT_EQ(w.GetCDCIDescriptorSettings(mob, &t), 0);
    EXPECT_STREQ(t.compression, c.text);
  }
  // A sound file mob has no picture descriptor.
  uintptr_t wave = 0, waveMob = 0;
  ASSERT_EQ(w.CreateWaveDescriptor(1, 16, 48000, 10, {25, 1}, &wave), 0);
  ASSERT_EQ(w.CreateFileSourceMob(w.aafFile(), "Audio File", "", "WAVE", {25, 1}, FcpAafExport::fromHandle(wave),
                                  &waveMob),
            0);
  FcpCdciSettings u;
  // The test asks for a failure without fixing its code.
  EXPECT_NE(w.GetCDCIDescriptorSettings(waveMob, &u), 0);
  for (uintptr_t* h : {&mob, &wave, &waveMob}) w.ReleaseObject(h);
  w.saveAndDump();
}

TEST_F(AafDescriptors, AudioSummaryOnSoundDescriptorsOnly) {
  TestWriter w(file("summary.aaf"), kOptions);
  uintptr_t wave = 0, waveMob = 0;
  ASSERT_EQ(w.CreateWaveDescriptor(1, 16, 48000, 10, {25, 1}, &wave), 0);
  ASSERT_EQ(w.CreateFileSourceMob(w.aafFile(), "Audio File", "", "WAVE", {25, 1}, FcpAafExport::fromHandle(wave),
                                  &waveMob),
            0);
  // The bytes after the first seven are zero, as the initialiser leaves them. The dump line
  // searched for below shows the first ten: 52494646 for "RIFF", then 010203 and three zeros.
  uint8_t replacement[44] = {'R', 'I', 'F', 'F', 1, 2, 3};
  EXPECT_EQ(w.SetAudioSummary(waveMob, replacement, sizeof replacement), 0);
  uintptr_t video = videoFileMob(w, dv25());
  // A picture descriptor also answers 0 although no summary is stored, so a caller cannot tell
  // from the result whether one was set.
  EXPECT_EQ(w.SetAudioSummary(video, replacement, sizeof replacement), 0);
  for (uintptr_t* h : {&wave, &waveMob, &video}) w.ReleaseObject(h);
  std::string text = aaftest::contentOf(w.saveAndDump());
  EXPECT_EQ(aaftest::count(text, "Summary: bytes(44) 52494646010203000000"), 1) << text;
  // A single summary in the whole file shows two things: the sound mob's earlier header was
  // replaced, not joined by a second, and the picture mob got none.
  EXPECT_EQ(aaftest::count(text, "Summary:"), 1) << text;
}

TEST_F(AafDescriptors, SourceMobBehindASlot) {
  TestWriter w(file("behind.aaf"), kOptions);
  // From here on the name means the mob's handle and hides the fixture's function that made the
  // path above.
  uintptr_t file = videoFileMob(w, dv25());
  uintptr_t fill = 0, first = 0;
  // The file mob needs a slot 1 with something in it, because the clips below refer to that slot.
  ASSERT_EQ(w.CreateFiller(1, 100, &fill), 0);
  ASSERT_EQ(w.AppendCompositionSlot(file, {25, 1}, fill, 0, 1, &first), 0);
  uintptr_t master = 0, comp = 0, clip = 0, seq = 0, slot = 0, pulldownSlot = 0;
  ASSERT_EQ(w.CreateMasterMob("m", nullptr, &master, false), 0);
  ASSERT_EQ(w.AddMasterMobSlot(master, 1, {25, 1}, 1, 1, "V1", 100, file, {25, 1}), 0);
  // A composition slot holding a sequence that begins with a clip of the file mob.
  ASSERT_EQ(w.CreateCompositionMob("c", &comp, true, 0, 0), 0);
  // The reference gives just the slot; the mob is handed to the clip separately, as a handle.
  FcpSourceRef ref;
  ref.slotId = 1;
  ASSERT_EQ(w.CreateSequence(1, &seq), 0);
  ASSERT_EQ(w.CreateSourceClip(1, 100, &ref, file, &clip), 0);
  ASSERT_EQ(w.AppendComponent(seq, clip), 0);
  ASSERT_EQ(w.AppendCompositionSlot(comp, {25, 1}, seq, 0, 1, &slot), 0);
  // A pulldown slot on the master mob (24 fps material on 30 fps timecode).
  prefs().setMediaTcFps(prefs().getFileFormat(), 30);
  // This becomes slot 2 of the master mob, the one asked for in the lookups below.
  ASSERT_EQ(w.CreatePulldownSourceClip(master, file, 1, 96, &ref, {24, 1}, 0, 1, &pulldownSlot), 0);

  // The buffer starts zeroed and the result of GetName is not checked, so a failure gives an empty
  // name and fails the comparison. Narrowing the characters one by one is enough for the ASCII
  // names used here.
  auto nameOf = [](IAAFSourceMob* source) {
    AafPtr<IAAFMob> mob;
    EXPECT_EQ(mob.query(source, IID_IAAFMob), 0);
    aafCharacter name[64] = {};
    mob->GetName(name, sizeof name);
    std::string s;
    for (aafCharacter* c = name; *c; ++c) s += char(*c);
    return s;
  };
  AafPtr<IAAFSourceMob> found;
  // The slot holds a sequence, so the lookup has to go through it to its first clip and from there
  // to the mob.
  ASSERT_EQ(w.FindSlotSourceMob(FcpAafExport::fromHandle(comp), 1, found.out()), 0);
  EXPECT_EQ(nameOf(found.get()), "Video File");
  ASSERT_EQ(w.FindMasterSlotSourceMob(FcpAafExport::fromHandle(master), 1, found.out()), 0);
  EXPECT_EQ(nameOf(found.get()), "Video File");
  // A pulldown is followed by the slot lookup, not by the master-slot one.
  ASSERT_EQ(w.FindSlotSourceMob(FcpAafExport::fromHandle(master), 2, found.out()), 0);
  EXPECT_EQ(nameOf(found.get()), "Video File");
  EXPECT_NE(w.FindMasterSlotSourceMob(FcpAafExport::fromHandle(master), 2, found.out()), 0);
  // A slot that does not exist has a code of its own, different from the 0x80120106 below for a
  // clip whose mob is not in the file. Callers can tell the two apart.
  EXPECT_EQ(w.FindSlotSourceMob(FcpAafExport::fromHandle(comp), 9, found.out()), int32_t(0x80120102));
  AafPtr<IAAFEssenceDescriptor> descriptor;
  // Starting from a master mob, this has to follow slot 1 to the file mob, whose descriptor it
  // returns. The query after it proves that the picture descriptor was reached.
  ASSERT_EQ(w.GetEssenceDescriptor(FcpAafExport::fromHandle(master), 1, descriptor.out()), 0);
  AafPtr<IAAFCDCIDescriptor> cdci;
  EXPECT_EQ(cdci.query(descriptor.get(), IID_IAAFCDCIDescriptor), 0);
  // A clip of a mob the file does not hold.
  uintptr_t stranger = 0, strangerSlot = 0;
  FcpSourceRef unknown;
  // No mob of this test has this id. With 0 passed as the mob's handle, the clip has just the
  // reference to go by.
  unknown.mobId.setOmfID(9, 9, 9);
  unknown.slotId = 1;
  ASSERT_EQ(w.CreateSourceClip(1, 10, &unknown, 0, &stranger), 0);
  ASSERT_EQ(w.AppendCompositionSlot(comp, {25, 1}, stranger, 0, 2, &strangerSlot), 0);
  EXPECT_EQ(w.FindSlotSourceMob(FcpAafExport::fromHandle(comp), 2, found.out()), int32_t(0x80120106));
  for (uintptr_t* h : {&file, &fill, &first, &master, &comp, &clip, &seq, &slot, &pulldownSlot, &stranger,
                       &strangerSlot})
    w.ReleaseObject(h);
  w.saveAndDump();
}

TEST_F(AafDescriptors, CopyImageDescriptorWithIndexProperties) {
  TestWriter w(file("copy.aaf"), kOptions | OptVideoMedia);
  // A descriptor made from this has no "ResolutionID", which lets the test see the property both
  // added and removed.
  FcpCompressionInfo noResolution = dv25();
  noResolution.id = 0;
  noResolution.frame = 0;
  uintptr_t source = videoFileMob(w, dv25());
  uintptr_t destination = videoFileMob(w, noResolution);
  uintptr_t plainDestination = videoFileMob(w, dv25());
  AafPtr<IAAFEssenceDescriptor> from = descriptorOf(source);
  AafPtr<IAAFEssenceDescriptor> to = descriptorOf(destination);
  AafPtr<IAAFEssenceDescriptor> plainTo = descriptorOf(plainDestination);
  // The source carries the index properties the MXF writer adds.
  EXPECT_EQ(FcpAafExport::SetInt32Property(from.get(), kAAFClassID_DigitalImageDescriptor, L"FirstFrameOffset",
                                           kFirstFrameOffset, 0),
            0);
  EXPECT_EQ(FcpAafExport::SetInt16Property(from.get(), kAAFClassID_DigitalImageDescriptor, L"FrameIndexByteOrder",
                                           kFrameIndexByteOrder, 0x4949),
            0);
  // The value needs more than 32 bits, so a copy cut to 32 bits would not show as 4886718345 in
  // the dump. Likewise 0x4949 above is the 18761 counted there.
  EXPECT_EQ(FcpAafExport::SetInt64Property(from.get(), kAAFClassID_CDCIDescriptor, L"OffsetToFrameIndexes64",
                                           kOffsetToFrameIndexes64, 0x123456789ll),
            0);
  AafPtr<IAAFDigitalImageDescriptor> image;
  ASSERT_EQ(image.query(from.get(), IID_IAAFDigitalImageDescriptor), 0);
  ASSERT_EQ(image->SetCompression(kDv625), 0);
  ASSERT_EQ(image->SetAlphaTransparency(kAAFMaxValueTransparent), 0);
  ASSERT_EQ(image->SetImageAlignmentFactor(4096), 0);

  ASSERT_EQ(w.CopyImageDescriptor(to.get(), from.get()), 0);
  // The other way round: the source lacks "ResolutionID", the destination
  // had it, and it is taken away.
  ASSERT_EQ(w.CopyImageDescriptor(plainTo.get(), to.get()), 0);
  // The first copy has already given this copy's source a resolution id of 8. The destination
  // therefore keeps one, and no removal is logged.
  EXPECT_EQ(log.count("   ResolutionID removed"), 0);
  // This source was never a destination and really has no "ResolutionID", while the target starts
  // with 8. This is the pair that exercises the removal.
  uintptr_t bare = videoFileMob(w, noResolution);
  AafPtr<IAAFEssenceDescriptor> bareFrom = descriptorOf(bare);
  uintptr_t target = videoFileMob(w, dv25());
  AafPtr<IAAFEssenceDescriptor> targetTo = descriptorOf(target);
  ASSERT_EQ(w.CopyImageDescriptor(targetTo.get(), bareFrom.get()), 0);
  EXPECT_EQ(log.count("   ResolutionID removed"), 1);

  // Not picture descriptors: nothing is copied, the query's result is returned.
  uintptr_t wave = 0;
  ASSERT_EQ(w.CreateWaveDescriptor(1, 16, 48000, 10, {25, 1}, &wave), 0);
  // The source is a valid picture descriptor here, so the refusal comes from the destination.
  EXPECT_NE(w.CopyImageDescriptor(FcpAafExport::fromHandle(wave), from.get()), 0);
  for (uintptr_t* h : {&source, &destination, &plainDestination, &bare, &target, &wave}) w.ReleaseObject(h);
  std::string text = aaftest::contentOf(w.saveAndDump());
  // Five video file mobs; the copies' values in the dump:
  EXPECT_EQ(aaftest::count(text, "EssenceDescription: CDCIDescriptor"), 5) << text;
  // The source and the first copy, the second destination (its own); the
  // last destination lost it.
  EXPECT_EQ(aaftest::count(text, "ResolutionID: 8"), 3) << text;
  // The three are the source, the first copy and the copy made from that copy, so the index
  // properties survive being passed on. The last target was copied from a descriptor without them.
  EXPECT_EQ(aaftest::count(text, "FrameIndexByteOrder: 18761"), 3) << text;
  EXPECT_EQ(aaftest::count(text, "OffsetToFrameIndexes64: 4886718345"), 3) << text;
  // "FirstFrameOffset" 0 is not copied.
  EXPECT_EQ(aaftest::count(text, "FirstFrameOffset: 0"), 1) << text;
  EXPECT_EQ(aaftest::count(text, "AlphaTransparency: MaxValueTransparent (1)"), 3) << text;
  EXPECT_EQ(aaftest::count(text, "ImageAlignmentFactor: 4096"), 3) << text;
  // With media written as new files, every copy gets the data offset.
  EXPECT_EQ(aaftest::count(text, "DataOffset: 524288"), 3) << text;
}
