// Mobs, slots and segments of the AAF writer, read back by the independent
// reader.

#include <gtest/gtest.h>

#include "model/FcpPreferences.h"
#include "model/FcpSourceRef.h"
#include "share/TarnMobID.h"
#include "tests/support/Golden.h"
#include "tests/writers/AafWriterTestSupport.h"
#include "writers/AafPtr.h"

using aaftest::TestWriter;
using aaftest::linesWith;

namespace {

// Empty on purpose: it gives the suite its name and takes file(), log and prefs() from the shared
// fixture.
class AafMobs : public aaftest::WriterTest {};

// Base option set for every writer here. The pulldown cases OR a media option onto it, so adding
// OptVideoMedia or OptAudioMedia here would switch pulldown off in all of them.
const uint32_t kOptions = OptAaf | OptVideo | OptAudio | OptAafEffects | OptFcpEffects;

// The slot names of a dump, in order.
std::vector<std::string> slotNames(const std::string& text) { return linesWith(text, "SlotName:"); }

}  // namespace

// A small composition built by the operations the model calls, as a whole:
// master mob with a forced id and its slot on a file mob, sub-clip
// composition mob, tape mobs of every kind, timecode, sequences, fillers,
// scope references, nested scopes, comment markers.
TEST_F(AafMobs, CompositionAsWritten) {
  TestWriter w(file("comp.aaf"), kOptions);
  // Handles are plain integers and 0 means no object. The create calls fill them through pointers,
  // and each one taken has to be given back with ReleaseObject.
  uintptr_t master = 0, comp = 0, sub = 0, tape = 0, film = 0, import = 0, aux = 0;
  ASSERT_EQ(w.CreateMasterMob("clip one", "42.1000.7", &master, false), 0);
  ASSERT_EQ(w.CreateCompositionMob("main", &comp, true, 0, 0), 0);
  // Usage 2 marks a sub-clip, the one usage in CompositionMobUsage whose last argument is written
  // out, so 250 shows up as its full length.
  ASSERT_EQ(w.CreateCompositionMob("sub", &sub, false, 2, 250), 0);
  ASSERT_EQ(w.CreateTapeMob(1, "REEL 1", nullptr, "5.1.2", &tape), 0);
  ASSERT_EQ(w.CreateTapeMob(2, "film", nullptr, nullptr, &film), 0);
  ASSERT_EQ(w.CreateTapeMob(3, "ignored", "Media:sound one.wav", nullptr, &import), 0);
  ASSERT_EQ(w.CreateTapeMob(4, "aux", nullptr, nullptr, &aux), 0);

  // The master mob's slot refers to slot 1 of the tape mob.
  uintptr_t tapeClip = 0, tapeSlot = 0;
  // A default-constructed reference and no mob: the tape's own clip has nothing further to point
  // at.
  FcpSourceRef none;
  ASSERT_EQ(w.CreateSourceClipFromRef(1, 500, &none, 0, &tapeClip), 0);
  // After the origin come kind, slot id and track number, here 1, 1 and 1. The slot id is what the
  // master mob's slot refers to below, so the tape gets its slot first.
  ASSERT_EQ(w.AppendTimelineSlot(tape, {25, 1}, tapeClip, 0, 1, 1, 1, &tapeSlot), 0);
  ASSERT_EQ(w.AddMasterMobSlot(master, 1, {25, 1}, 1, 1, "V1", 500, tape, {25, 1}), 0);

  // The composition: timecode, a picture sequence with a filler, a clip of
  // the master mob and a scope reference, a sound nested scope.
  uint32_t tcSlot = 1;
  uintptr_t tc = 0;
  // Start 90000 at 25 frames per second is 3600 seconds, one hour. The length 300 matches the two
  // tracks added below.
  ASSERT_EQ(w.AddTimecodeSlot(comp, {25, 1}, &tcSlot, 90000, false, 25, 300, &tc), 0);
  uintptr_t seq = 0, fill = 0, clip = 0, scopeRef = 0, slot = 0;
  ASSERT_EQ(w.CreateSequence(1, &seq), 0);
  ASSERT_EQ(w.CreateFiller(1, 50, &fill), 0);
  FcpSourceRef ref;
  // Slot 1 is the one AddMasterMobSlot gave the master mob above. The clip starts 10 units into
  // it.
  ref.slotId = 1;
  ref.start = 10;
  ASSERT_EQ(w.CreateSourceClip(1, 200, &ref, master, &clip), 0);
  ASSERT_EQ(w.CreateScopeReference(1, 0, 1, 50, &scopeRef), 0);
  // Append order is play order: filler 50, clip 200 and scope reference 50 add up to 300, the
  // length of the timecode slot.
  ASSERT_EQ(w.AppendComponent(seq, fill), 0);
  ASSERT_EQ(w.AppendComponent(seq, clip), 0);
  ASSERT_EQ(w.AppendComponent(seq, scopeRef), 0);
  // Slot id 2, because the timecode was given 1. The sound scope below takes 3.
  ASSERT_EQ(w.AppendTimelineSlot(comp, {25, 1}, seq, 0, 1, 2, 1, &slot), 0);
  ASSERT_EQ(w.NameSlot(slot, 1, 1), 0);
  // Released here because the loop at the end does not list this handle.
  w.ReleaseObject(&slot);

  uintptr_t scope = 0, inner = 0, soundSlot = 0;
  // The writer carries a current data kind as state. It is switched to sound before the nested
  // scope is made, to agree with the kind 2 given to the scope, its filler and its slot.
  w.currentDataKind = 2;
  ASSERT_EQ(w.CreateNestedScope(&scope, nullptr, 300, 2), 0);
  ASSERT_EQ(w.CreateFiller(2, 300, &inner), 0);
  ASSERT_EQ(w.AppendNestedScopeSegment(scope, inner), 0);
  ASSERT_EQ(w.AppendTimelineSlot(comp, {25, 1}, scope, 0, 2, 3, 1, &soundSlot), 0);

  // Two markers with the same 10 and the same rate, differing in text and in 12 against 40, so
  // that a repeated call on one composition is covered too.
  ASSERT_EQ(w.AddCommentMarker(comp, 10, {25, 1}, "first note", 12, 2, 1), 0);
  ASSERT_EQ(w.AddCommentMarker(comp, 10, {25, 1}, "second note", 40, 2, 1), 0);
  ASSERT_EQ(w.AddAttribute(comp, "_IMPORTSETTING", "__AttributeList"), 0);

  // Every handle still held goes back before the file is saved. A handle added to this test
  // belongs in this list as well.
  for (uintptr_t* h : {&master, &comp, &sub, &tape, &film, &import, &aux, &tapeClip, &tapeSlot, &tc, &seq, &fill,
                       &clip, &scopeRef, &scope, &inner, &soundSlot})
    w.ReleaseObject(h);
  // The whole content is compared with the golden text, so any change in what the calls above
  // write, even in order, shows up here.
  EXPECT_TRUE(matchesGolden(aaftest::contentOf(w.saveAndDump()), "writers/aaf-composition.txt"));
}

// AppendTimelineSlot derives the slot name from kind and number. Sound and kind 0 use the number
// (A3, T2), picture gives V1 for number 3 as well as for 1, and kinds 3 and 4 get an empty name.
TEST_F(AafMobs, TimelineSlotNames) {
  struct Case {
    uint32_t kind, number;
    const char* name;  // nullptr: no name
  };
  const Case cases[] = {{1, 1, "V1"}, {1, 3, "V1"}, {2, 3, "A3"}, {0, 2, "T2"}, {4, 1, nullptr}, {3, 1, nullptr}};
  TestWriter w(file("names.aaf"), kOptions);
  uintptr_t comp = 0;
  ASSERT_EQ(w.CreateCompositionMob("names", &comp, true, 0, 0), 0);
  uint32_t id = 1;
  for (const Case& c : cases) {
    uintptr_t fill = 0, slot = 0;
    // Kind 0 matters only for the slot's name, so its filler is made as picture.
    ASSERT_EQ(w.CreateFiller(c.kind == 0 ? 1 : (c.kind == 3 ? 3 : c.kind), 10, &fill), 0);
    ASSERT_EQ(w.AppendTimelineSlot(comp, {25, 1}, fill, 0, c.kind, id++, c.number, &slot), 0);
    w.ReleaseObject(&fill);
    w.ReleaseObject(&slot);
  }
  w.ReleaseObject(&comp);
  std::string text = aaftest::contentOf(w.saveAndDump());
  // A slot with an empty name still gets the property, as the library writes it.
  std::vector<std::string> names = slotNames(text);
  // An assertion rather than an expectation, since the loop below indexes names by case and would
  // run past a shorter list.
  ASSERT_EQ(names.size(), 6u) << text;
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(names[i], std::string("SlotName: \"") + (cases[i].name ? cases[i].name : "") + "\"") << i;
}

// AppendCompositionSlot takes neither kind nor number, so both come from NameSlot alone. The rules
// differ from AppendTimelineSlot: kind 4 is named TC1 here and stays unnamed there. Kind 3 gets an
// empty name, yet its number 7 is still stored.
TEST_F(AafMobs, NameSlotNamesByKindAndSetsThePhysicalNumber) {
  struct Case {
    uint32_t kind, number;
    const char* name;
  };
  const Case cases[] = {{1, 1, "V1"}, {2, 4, "A4"}, {4, 1, "TC1"}, {5, 2, "EC2"}, {3, 7, ""}};
  TestWriter w(file("nameslot.aaf"), kOptions);
  uintptr_t comp = 0;
  ASSERT_EQ(w.CreateCompositionMob("names", &comp, true, 0, 0), 0);
  uint32_t id = 1;
  for (const Case& c : cases) {
    uintptr_t fill = 0, slot = 0;
    // CreateFiller refuses kind 5 for want of a data definition, so that slot carries a picture
    // filler and only NameSlot sees the 5.
    ASSERT_EQ(w.CreateFiller(c.kind == 5 ? 1 : c.kind, 10, &fill), 0);
    ASSERT_EQ(w.AppendCompositionSlot(comp, {25, 1}, fill, 0, id++, &slot), 0);
    ASSERT_EQ(w.NameSlot(slot, c.kind, c.number), 0);
    w.ReleaseObject(&fill);
    w.ReleaseObject(&slot);
  }
  w.ReleaseObject(&comp);
  std::string text = aaftest::contentOf(w.saveAndDump());
  std::vector<std::string> names = slotNames(text);
  std::vector<std::string> numbers = linesWith(text, "PhysicalTrackNumber:");
  ASSERT_EQ(names.size(), 5u) << text;
  ASSERT_EQ(numbers.size(), 5u) << text;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(names[i], std::string("SlotName: \"") + cases[i].name + "\"") << i;
    EXPECT_EQ(numbers[i], "PhysicalTrackNumber: " + std::to_string(cases[i].number)) << i;
  }
}

TEST_F(AafMobs, HasSlotAndLookupSlot) {
  TestWriter w(file("slots.aaf"), kOptions);
  uintptr_t comp = 0, fill = 0, slot = 0, found = 0;
  ASSERT_EQ(w.CreateCompositionMob("slots", &comp, true, 0, 0), 0);
  ASSERT_EQ(w.CreateFiller(1, 10, &fill), 0);
  ASSERT_EQ(w.AppendCompositionSlot(comp, {25, 1}, fill, 0, 4, &slot), 0);
  // Starts as true, so the false below can only come from HasSlot writing its result for the
  // absent slot 5.
  bool has = true;
  EXPECT_EQ(w.HasSlot(comp, 5, &has), 0);
  EXPECT_FALSE(has);
  EXPECT_EQ(w.HasSlot(comp, 4, &has), 0);
  EXPECT_TRUE(has);
  EXPECT_EQ(w.LookupSlot(comp, 4, &found), 0);
  EXPECT_NE(found, 0u);
  w.ReleaseObject(&found);
  w.ReleaseObject(&slot);
  // A null mob is reported differently by the two calls: LookupSlot returns 0x80000008,
  // AppendCompositionSlot below 0x80000003. The casts are needed because results are signed and
  // these codes have the top bit set.
  EXPECT_EQ(w.LookupSlot(0, 4, &found), int32_t(0x80000008));
  EXPECT_EQ(w.LookupSlot(comp, 9, &found), int32_t(0x80120102));
  // A failed lookup leaves 0 in the handle, so there is nothing to release.
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(w.AppendCompositionSlot(0, {25, 1}, fill, 0, 6, &slot), int32_t(0x80000003));
  EXPECT_EQ(slot, 0u);
  for (uintptr_t* h : {&comp, &fill}) w.ReleaseObject(h);
  w.saveAndDump();
}

TEST_F(AafMobs, ArgumentsAndKindsThatAreRefused) {
  TestWriter w(file("refused.aaf"), kOptions);
  // Starts non-zero, so the zero checks further down show that a refused call clears the handle.
  uintptr_t out = 1;
  // The required inputs are left out one after another: a name for the mobs, a source reference
  // for the clips, and both handles for AppendComponent.
  EXPECT_EQ(w.CreateMasterMob(nullptr, nullptr, &out, false), int32_t(0x80000003));
  EXPECT_EQ(w.CreateCompositionMob(nullptr, &out, true, 0, 0), int32_t(0x80000003));
  EXPECT_EQ(w.CreateSourceClip(1, 10, nullptr, 0, &out), int32_t(0x80000003));
  EXPECT_EQ(w.CreatePulldownSourceClip(0, 0, 1, 10, nullptr, {24, 1}, 0, 1, &out), int32_t(0x80000003));
  EXPECT_EQ(w.AppendComponent(0, 0), int32_t(0x80000003));
  // Edgecode (5) and unknown kinds have no data definition: nothing is made.
  EXPECT_EQ(w.CreateSequence(5, &out), int32_t(0x80000008));
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(w.CreateFiller(9, 10, &out), int32_t(0x80000008));
  EXPECT_EQ(out, 0u);
  uintptr_t tape = 0;
  // Kinds 1 to 4 are accepted in CompositionAsWritten. For 7 just the failure and the empty handle
  // are fixed, not the code.
  EXPECT_NE(w.CreateTapeMob(7, "odd", nullptr, nullptr, &tape), 0);
  EXPECT_EQ(tape, 0u);
  // A transition without an operation group is not made, and that is no failure.
  EXPECT_EQ(w.CreateTransition(1, 10, 5, 0, &out), 0);
  // Success with an empty handle: a caller has to test the handle and not the result alone before
  // using the transition.
  EXPECT_EQ(out, 0u);
  std::string text = aaftest::contentOf(w.saveAndDump());
  // The refused tape kind must not leave a half-made source mob in the file.
  EXPECT_EQ(aaftest::count(text, "SourceMob"), 0) << text;
}

// The usage number is written as AppCode in each case, while the usage code exists just for the
// values that have one. Usage 5 has none and must still succeed.
TEST_F(AafMobs, CompositionMobUsage) {
  struct Case {
    int32_t usage;
    const char* usageText;  // nullptr: no usage code
    bool fullLength;
  };
  const Case cases[] = {{0, "UsageCode: Usage_TopLevel", false},
                        {2, "UsageCode: Usage_SubClip", true},
                        {22, "UsageCode: Usage_LowerLevel", false},
                        {5, nullptr, false}};
  for (const Case& c : cases) {
    // One file per case, so that a count of 1 speaks for this single mob.
    TestWriter w(file("usage" + std::to_string(c.usage) + ".aaf"), kOptions);
    uintptr_t comp = 0;
    // The length 1234 is passed for each usage, to show that it is stored for the sub-clip and
    // dropped for the others.
    ASSERT_EQ(w.CreateCompositionMob("usage", &comp, true, c.usage, 1234), 0);
    w.ReleaseObject(&comp);
    std::string text = aaftest::contentOf(w.saveAndDump());
    EXPECT_EQ(aaftest::count(text, "AppCode: " + std::to_string(c.usage)), 1) << text;
    EXPECT_EQ(aaftest::count(text, "SubclipFullLength: 1234"), c.fullLength ? 1 : 0) << text;
    if (c.usageText) {
      EXPECT_EQ(aaftest::count(text, c.usageText), 1) << text;
    } else {
      EXPECT_EQ(aaftest::count(text, "UsageCode:"), 0) << text;
    }
  }
}

TEST_F(AafMobs, ForcedMobIds) {
  TestWriter w(file("ids.aaf"), kOptions);
  uintptr_t forced = 0, plain = 0, tape = 0;
  // The text reads prefix.major.minor, so 42.1000.7 comes back below as 42, 1000 and 7.
  ASSERT_EQ(w.CreateMasterMob("forced", "42.1000.7", &forced, false), 0);
  // A text that does not parse leaves the library's own id.
  ASSERT_EQ(w.CreateMasterMob("plain", "42.1000", &plain, true), 0);
  ASSERT_EQ(w.CreateTapeMob(1, "tape", nullptr, "7.8.9", &tape), 0);

  TarnMobID id, omf;
  ASSERT_EQ(w.GetMobID(forced, &id, nullptr), 0);
  EXPECT_EQ(id.prefix(), 42u);
  EXPECT_EQ(id.major(), 1000u);
  EXPECT_EQ(id.minor(), 7u);
  // GetMobID fills either form of the identity, and the one not wanted may be null.
  ASSERT_EQ(w.GetMobID(tape, nullptr, &omf), 0);
  EXPECT_EQ(omf.prefix(), 7u | 0x8000u);  // an identity written with the OMF mark keeps it
  EXPECT_EQ(omf.major(), 8u);
  ASSERT_EQ(w.GetMobID(plain, &id, nullptr), 0);
  // Had the two-part text been half accepted, the id would show major 1000 with minor 0.
  EXPECT_FALSE(id.major() == 1000u && id.minor() == 0u);
  EXPECT_EQ(log.count("   MasterMob 'forced' force id 42.1000.7"), 1);
  // The log line appears only for an id that was really applied, so the rejected text leaves none.
  EXPECT_EQ(log.count("   MasterMob 'plain' force id"), 0);
  EXPECT_EQ(log.count("   tape mob 'tape' force id 7.8.9"), 1);

  // No mob: both identities get the prefix -1.
  TarnMobID a, b;
  // Filled with real values first, so that the prefix -1 below must have been written by the
  // failing call.
  a.setOmfID(1, 2, 3);
  b.setOmfID(1, 2, 3);
  EXPECT_EQ(w.GetMobID(0, &a, &b), int32_t(0x80000003));
  EXPECT_EQ(a.prefix(), 0xFFFFFFFFu);
  EXPECT_EQ(b.prefix(), 0xFFFFFFFFu);
  EXPECT_EQ(w.SetMobID(0, &a, nullptr), int32_t(0x80000003));

  // SetMobID takes the second identity when the first is none.
  TarnMobID second;
  second.setOmfID(3, 33, 333);
  ASSERT_EQ(w.SetMobID(plain, nullptr, &second), 0);
  ASSERT_EQ(w.GetMobID(plain, &id, nullptr), 0);
  EXPECT_EQ(id.major(), 33u);
  EXPECT_EQ(id.minor(), 333u);
  for (uintptr_t* h : {&forced, &plain, &tape}) w.ReleaseObject(h);
  std::string text = aaftest::contentOf(w.saveAndDump());
  // Only plain was created with true as the last argument, hence a single 7.
  EXPECT_EQ(aaftest::count(text, "AppCode: 7"), 1) << text;  // the sub-clip master mob
  EXPECT_EQ(aaftest::count(text, "AppCode: 1"), 1) << text;
}

TEST_F(AafMobs, CloneSourceClipKeepsFadesOfSoundOnly) {
  TestWriter w(file("clone.aaf"), kOptions);
  uintptr_t master = 0;
  ASSERT_EQ(w.CreateMasterMob("m", nullptr, &master, false), 0);
  // The master mob has no slots at all, yet the clips are made: CreateSourceClip does not require
  // slot 2 to exist.
  FcpSourceRef ref;
  ref.slotId = 2;
  ref.start = 7;
  uintptr_t picture = 0, sound = 0;
  ASSERT_EQ(w.CreateSourceClip(1, 100, &ref, master, &picture), 0);
  ASSERT_EQ(w.CreateSourceClip(2, 100, &ref, master, &sound), 0);
  for (uintptr_t h : {picture, sound}) {
    AafPtr<IAAFSourceClip> clip;
    // The handles are turned back into AAF interfaces here, so that fades and KLV data can be set
    // on the originals directly through the library.
    ASSERT_EQ(clip.query(FcpAafExport::fromHandle(h), IID_IAAFSourceClip), 0);
    ASSERT_EQ(clip->SetFade(10, kAAFFadeLinearAmp, 20, kAAFFadeLinearPower), 0);
    AafPtr<IAAFComponent> component;
    ASSERT_EQ(component.query(FcpAafExport::fromHandle(h), IID_IAAFComponent), 0);
    for (uint8_t k : {uint8_t(1), uint8_t(2)}) {
      AafPtr<IAAFKLVData> klv;
      ASSERT_EQ(w.dict()->CreateInstance(kAAFClassID_KLVData, IID_IAAFKLVData,
                                         reinterpret_cast<IUnknown**>(klv.out())),
                0);
      // The counter goes into both the key and the first value byte, so a lost, doubled or swapped
      // entry can be told apart in the dump.
      aafUID_t key = {0x12345678, 0, k, {1, 2, 3, 4, 5, 6, 7, 8}};
      uint8_t value[3] = {k, 0xAB, 0xCD};
      ASSERT_EQ(klv->Initialize(key, 3, value), 0);
      ASSERT_EQ(component->AppendKLVData(klv.get()), 0);
    }
  }
  uintptr_t pictureCopy = 0, soundCopy = 0, shorter = 0;
  // The lengths 0, -5 and 40 cover zero, negative and shorter than the original 100. The golden
  // text fixes what each one gives.
  ASSERT_EQ(w.CloneSourceClip(picture, 0, &pictureCopy), 0);
  ASSERT_EQ(w.CloneSourceClip(sound, -5, &soundCopy), 0);
  ASSERT_EQ(w.CloneSourceClip(sound, 40, &shorter), 0);
  uintptr_t comp = 0, pseq = 0, sseq = 0, slot = 0;
  ASSERT_EQ(w.CreateCompositionMob("clones", &comp, true, 0, 0), 0);
  ASSERT_EQ(w.CreateSequence(1, &pseq), 0);
  ASSERT_EQ(w.CreateSequence(2, &sseq), 0);
  // Only the clones are attached to the composition. The originals never join a mob, so the clips
  // in the dump are the copies.
  ASSERT_EQ(w.AppendComponent(pseq, pictureCopy), 0);
  ASSERT_EQ(w.AppendComponent(sseq, soundCopy), 0);
  ASSERT_EQ(w.AppendComponent(sseq, shorter), 0);
  ASSERT_EQ(w.AppendCompositionSlot(comp, {25, 1}, pseq, 0, 1, &slot), 0);
  w.ReleaseObject(&slot);
  ASSERT_EQ(w.AppendCompositionSlot(comp, {25, 1}, sseq, 0, 2, &slot), 0);
  for (uintptr_t* h : {&master, &picture, &sound, &pictureCopy, &soundCopy, &shorter, &comp, &pseq, &sseq, &slot})
    w.ReleaseObject(h);
  EXPECT_TRUE(matchesGolden(aaftest::contentOf(w.saveAndDump()), "writers/aaf-clones.txt"));
}

TEST_F(AafMobs, PulldownOfTwentyFourFramesOnFasterTimecode) {
  struct Case {
    int tcFps;
    Rational rate;
    uint32_t options;
    bool pulldown;
    int64_t clipLength;  // of 96 frames
  };
  // Pulldown needs 24-frame material, a faster timecode of 30, 50 or 60, and no media option. The
  // length is then frames times timecode rate over 24: 96 * 30 / 24 = 120, and 96 * 50 / 24 = 200.
  // The rate 24000/1001 counts as 24, so it gives 120 too. Otherwise the 96 stays.
  const Case cases[] = {
      {30, {24, 1}, kOptions, true, 120},
      {30, {24000, 1001}, kOptions, true, 120},
      {60, {24, 1}, kOptions, true, 240},
      {50, {24, 1}, kOptions, true, 200},  // the media's frames at 50 fps, not 5/4 of them
      {25, {24, 1}, kOptions, false, 96},
      {24, {24, 1}, kOptions, false, 96},
      {30, {25, 1}, kOptions, false, 96},
      {30, {24, 1}, kOptions | OptAudioMedia, false, 96},
      {30, {24, 1}, kOptions | OptVideoMedia, false, 96},
  };
  // The this-> is required: the local pointer is already in scope in its own initializer and hides
  // the fixture's method of the same name.
  FcpPreferences* prefs = &this->prefs();
  int n = 0;
  for (const Case& c : cases) {
    // The timecode rate is kept per file format, so it is set for the current format, and before
    // this case's writer is built.
    prefs->setMediaTcFps(prefs->getFileFormat(), c.tcFps);
    TestWriter w(file("pulldown" + std::to_string(n++) + ".aaf"), c.options);
    uintptr_t source = 0, target = 0, slot = 0, fill = 0, first = 0;
    ASSERT_EQ(w.CreateTapeMob(1, "source", nullptr, nullptr, &source), 0);
    ASSERT_EQ(w.CreateTapeMob(1, "target", nullptr, nullptr, &target), 0);
    // The length 1000 differs from all the lengths counted below, so this filler cannot disturb
    // those counts.
    ASSERT_EQ(w.CreateFiller(1, 1000, &fill), 0);
    // This gives source its slot 1, which is why the slot made by the pulldown call comes out with
    // id 2.
    ASSERT_EQ(w.AppendCompositionSlot(source, {30, 1}, fill, 0, 1, &first), 0);
    FcpSourceRef ref;
    ref.slotId = 1;
    ref.start = 3;
    ASSERT_EQ(w.CreatePulldownSourceClip(source, target, 1, 96, &ref, c.rate, 0, 5, &slot), 0);
    for (uintptr_t* h : {&source, &target, &slot, &fill, &first}) w.ReleaseObject(h);
    std::string text = aaftest::contentOf(w.saveAndDump());
    EXPECT_EQ(aaftest::count(text, "Segment: Pulldown"), c.pulldown ? 1 : 0) << c.tcFps << "\n" << text;
    EXPECT_EQ(aaftest::count(text, "Length: " + std::to_string(c.clipLength)), 1) << c.tcFps << "\n" << text;
    // The new slot is the mob's second (id n + 1); only a bare clip gets the physical number.
    EXPECT_EQ(aaftest::count(text, "SlotID: 2"), 1) << text;
    EXPECT_EQ(aaftest::count(text, "PhysicalTrackNumber: 5"), c.pulldown ? 0 : 1) << text;
    if (c.pulldown) {
      // With pulldown two lengths are written, the converted one checked above and the 96 that was
      // asked for. Without it they are the same single entry.
      EXPECT_EQ(aaftest::count(text, "Length: 96"), 1) << text;
      EXPECT_EQ(aaftest::count(text, "PulldownKind: TwoThreePD (0)"), 1) << text;
    }
  }
}

TEST_F(AafMobs, WrapInSubmaster) {
  TestWriter w(file("submaster.aaf"), kOptions);
  // Set by hand to picture, as no model is driving the writer, to agree with the kind of the
  // segments wrapped below.
  w.currentDataKind = 1;
  uintptr_t seq = 0, fill = 0, scope = 0, a = 0, b = 0, groupOfSequence = 0, groupOfScope = 0, odd = 0, oddGroup = 0;
  ASSERT_EQ(w.CreateSequence(1, &seq), 0);
  ASSERT_EQ(w.CreateFiller(1, 30, &fill), 0);
  ASSERT_EQ(w.AppendComponent(seq, fill), 0);
  ASSERT_EQ(w.WrapInSubmaster(seq, &groupOfSequence), 0);
  ASSERT_NE(groupOfSequence, 0u);

  ASSERT_EQ(w.CreateNestedScope(&scope, "Picture", 40, 1), 0);
  ASSERT_EQ(w.CreateFiller(1, 40, &a), 0);
  ASSERT_EQ(w.CreateFiller(1, 40, &b), 0);
  // Two segments go in, and with the leading filler the group ends up with three inputs, the
  // vector of 3 counted at the end.
  ASSERT_EQ(w.AppendNestedScopeSegment(scope, a), 0);
  ASSERT_EQ(w.AppendNestedScopeSegment(scope, b), 0);
  ASSERT_EQ(w.WrapInSubmaster(scope, &groupOfScope), 0);
  ASSERT_NE(groupOfScope, 0u);

  // Anything else is ill defined; the group is still handed back.
  ASSERT_EQ(w.CreateFiller(1, 10, &odd), 0);
  // An error result does not mean an empty handle here, so oddGroup is released with the others.
  EXPECT_EQ(w.WrapInSubmaster(odd, &oddGroup), int32_t(0x8012016C));
  EXPECT_EQ(log.count("** Submaster segment ill defined"), 1);

  uintptr_t comp = 0, slot = 0;
  ASSERT_EQ(w.CreateCompositionMob("sub", &comp, true, 0, 0), 0);
  // Only the two well-formed groups are attached, so the dump holds two Submaster operations and
  // not a third from the filler.
  ASSERT_EQ(w.AppendCompositionSlot(comp, {25, 1}, groupOfSequence, 0, 1, &slot), 0);
  w.ReleaseObject(&slot);
  ASSERT_EQ(w.AppendCompositionSlot(comp, {25, 1}, groupOfScope, 0, 2, &slot), 0);
  for (uintptr_t* h : {&seq, &fill, &scope, &a, &b, &groupOfSequence, &groupOfScope, &odd, &oddGroup, &comp, &slot})
    w.ReleaseObject(h);
  std::string text = aaftest::contentOf(w.saveAndDump());
  EXPECT_EQ(aaftest::count(text, "Operation: -> f1db0f3d-8d64-11d3-80df-006008143e6f (Submaster)"), 2) << text;
  // The scope's segments moved into the group behind a filler of its length.
  EXPECT_EQ(aaftest::count(text, "InputSegments: vector of 3"), 1) << text;
  // The wrapped sequence goes in whole, as the group's single input.
  EXPECT_EQ(aaftest::count(text, "InputSegments: vector of 1"), 1) << text;
}
