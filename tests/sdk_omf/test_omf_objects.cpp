// Objects and values through the calls: typed values read back as written, the types the
// toolkit chooses, iterators, attributes, deleted objects, mob tests and identities.
#include <cstring>
#include <string>
#include <vector>

#include "OmfTestSupport.h"
#include "tests/support/TempHome.h"

namespace {

// The order of the members matters. `path` is made from `home`, so it comes after it; and members
// are destroyed in reverse, so the session ends before the temporary directory it writes into
// goes.
struct File2x {
  TempHome home;
  OmfSession s;
  omfHdl_t f = nullptr;
  omfDDefObj_t sound = nullptr, picture = nullptr;
  std::string path;
  File2x() : path(home.file("t.omf")) {
    EXPECT_EQ(OM_ERR_NONE, OmfFileCreate(path.c_str(), s.session, kOmfRev2x, &f));
    EXPECT_EQ(OM_ERR_NONE, OmfDatakindLookup(f, "Sound", &sound));
    EXPECT_EQ(OM_ERR_NONE, OmfDatakindLookup(f, "Picture", &picture));
  }
  // For tests that end without a dump, or leave early on a fatal failure. It runs before the
  // members are destroyed, so the file is closed while its session is still alive.
  ~File2x() {
    if (f) OmfFileClose(f);
  }
  // Clearing `f` keeps the destructor from closing the file a second time. The tests work with
  // their own copy of the handle, which is of no use after this call, so it has to come last.
  ToolResult closeAndDump() {
    EXPECT_EQ(OM_ERR_NONE, OmfFileClose(f));
    f = nullptr;
    return omfdump(path, "--strict");
  }
};

}  // namespace

TEST(OmfObjects, TypedValuesReadBackAsWritten) {
  File2x t;
  omfHdl_t f = t.f;
  omfSegObj_t clip;
  OMF_OK(OmfSourceClipNew(f, t.sound, 10, omfSourceRef_t{{5, 6, 7}, 3, 99}, &clip));
  // Lengths and positions take the 32-bit type while they fit, the 64-bit one after.
  omfType_t type;
  OMF_OK(OmfGetPropertyType(f, clip, kOmfProp_CPNT_Length, &type));
  EXPECT_EQ(kOmfType_Length32, type);
  // 5 * 2^33 is 42949672960, far beyond 32 bits. Writing it replaces the short value of 10 and
  // changes the type of the property too; the same number is looked for in the dump at the end.
  OMF_OK(OmfWriteLength(f, clip, kOmfProp_CPNT_Length, int64_t(5) << 33));
  OMF_OK(OmfGetPropertyType(f, clip, kOmfProp_CPNT_Length, &type));
  EXPECT_EQ(kOmfType_Length64, type);
  omfLength_t len;
  OMF_OK(OmfReadLength(f, clip, kOmfProp_CPNT_Length, &len));
  EXPECT_EQ(int64_t(5) << 33, len);
  // Replaces the start of 99 given at creation, so the -3 that OmfSourceClipGetInfo returns below
  // proves that it reads the stored property. Negative positions must keep their sign.
  OMF_OK(OmfWritePosition(f, clip, kOmfProp_SCLP_StartTime, -3));
  omfPosition_t pos;
  OMF_OK(OmfReadPosition(f, clip, kOmfProp_SCLP_StartTime, &pos));
  EXPECT_EQ(-3, pos);
  omfDDefObj_t kind;
  omfSourceRef_t src;
  OMF_OK(OmfSourceClipGetInfo(f, clip, &kind, &len, &src));
  EXPECT_EQ(t.sound, kind);
  EXPECT_EQ(5, src.sourceID.prefix);
  EXPECT_EQ(7u, src.sourceID.minor);
  EXPECT_EQ(3u, src.sourceTrackID);
  EXPECT_EQ(-3, src.startTime);

  // Strings: read into a buffer that is too small, the text is cut and terminated.
  omfMobObj_t mob;
  OMF_OK(OmfCompositionMobNew(f, "A name of some length", false, &mob));
  char buf[8];
  // Eight bytes hold seven characters and the terminator, hence "A name " with its trailing space.
  // The error reports the cut but the buffer is still usable, and the stored name is unharmed, as
  // the next read shows.
  EXPECT_EQ(OM_ERR_VALUE_SIZE, OmfReadString(f, mob, kOmfProp_MOBJ_Name, kOmfType_String, buf, sizeof buf));
  EXPECT_STREQ("A name ", buf);
  char whole[64];
  OMF_OK(OmfReadString(f, mob, kOmfProp_MOBJ_Name, kOmfType_String, whole, sizeof whole));
  EXPECT_STREQ("A name of some length", whole);
  omfUID_t id;
  OMF_OK(OmfMobGetIdentity(f, mob, &id));
  EXPECT_EQ(501, id.prefix);
  // An exact number can be expected here and in the creation time only where the toolkit's clock
  // is held fixed; a running clock would fail both checks.
  EXPECT_EQ(1700000000u, id.major);
  omfTimeStamp_t ts;
  OMF_OK(OmfReadTimeStamp(f, mob, kOmfProp_MOBJ_CreationTime, &ts));
  EXPECT_EQ(1700000000u, ts.seconds);
  EXPECT_FALSE(ts.isGMT);

  // Frame layouts are given 1..4 and stored 0..3.
  omfMobObj_t video;
  omfObject_t desc;
  OMF_OK(OmfFileMobNew(f, "v", omfRational_t{25, 1}, "JPEG", &video));
  OMF_OK(OmfMobGetMediaDescription(f, video, &desc));
  OMF_OK(OmfWriteInt(f, desc, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, 4));
  int64_t layout = 0;
  OMF_OK(OmfReadInt(f, desc, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, &layout));
  EXPECT_EQ(4, layout);
  uint8_t stored[2];
  int64_t n = 0;
  // This call returns the raw bytes, so it sees the stored 3 where OmfReadInt, which converts,
  // gave 4. The dump at the end shows the raw 3 as well.
  OMF_OK(OmfReadDataValue(f, desc, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, 0, stored, 2, &n));
  EXPECT_EQ(3, stored[0]);
  const int32_t lines[2] = {21, 284};
  OMF_OK(OmfWriteInt32Array(f, desc, kOmfProp_DIDD_VideoLineMap, lines, 2));
  int32_t back[4], count = 0;
  // The 4 is the room in the buffer; `count` is the number of elements really there. Elements
  // beyond it are not set.
  OMF_OK(OmfReadInt32Array(f, desc, kOmfProp_DIDD_VideoLineMap, back, 4, &count));
  EXPECT_EQ(2, count);
  EXPECT_EQ(284, back[1]);
  // Four characters of class ID and a terminator.
  char cls[5];
  OMF_OK(OmfGetClassID(f, desc, cls));
  EXPECT_STREQ("JPED", cls);
  // The test follows the class tree upwards: a JPED is also a CDCI and an MDES. WAVD is a
  // descriptor too, but on another branch, so the answer is false.
  EXPECT_TRUE(OmfIsTypeOf(f, desc, "CDCI", nullptr));
  EXPECT_TRUE(OmfIsTypeOf(f, desc, "MDES", nullptr));
  EXPECT_FALSE(OmfIsTypeOf(f, desc, "WAVD", nullptr));
  omfProductVersion_t pv;
  omfObject_t head, idnt;
  OMF_OK(OmfFileGetHead(f, &head));
  OMF_OK(OmfReadObjRefArray(f, head, kOmfProp_HEAD_IdentificationList, 1, &idnt));
  OMF_OK(OmfReadProductVersion(f, idnt, kOmfProp_IDNT_ToolkitVersion, &pv));
  EXPECT_EQ(2, pv.major);
  omfVersionType_t v;
  OMF_OK(OmfReadVersionType(f, head, kOmfProp_HEAD_Version, &v));
  EXPECT_EQ(2, v.major);
  EXPECT_EQ(0, v.minor);
  // Gives the file mob its track, and the clip an owner, before the strict dump.
  OMF_OK(OmfMobAppendTrack(f, video, omfRational_t{25, 1}, clip, 0, 1, nullptr, nullptr));
  ToolResult r = t.closeAndDump();
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("OMFI:CPNT:Length (omfi:Length64) = 42949672960")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("OMFI:DIDD:FrameLayout (omfi:LayoutType) = 3")) << r.out;
}

TEST(OmfObjects, MobTestsAndIdentities) {
  File2x t;
  omfHdl_t f = t.f;
  omfMobObj_t comp, master, file, tape, import;
  OMF_OK(OmfCompositionMobNew(f, "c", true, &comp));
  OMF_OK(OmfMasterMobNew(f, "m", false, &master));
  OMF_OK(OmfFileMobNew(f, "f", omfRational_t{48000, 1}, "AIFC", &file));
  OMF_OK(OmfTapeMobNew(f, "t", &tape));
  // The class must be known to the session before a source mob can be made with a descriptor of
  // it. Deriving it from MDFL is what makes the `import` mob below count as a file mob.
  OMF_OK(OmfRegisterClass(t.s.session, "GMFL", kOmfClassKindObject, kOmfValid2x, "MDFL"));
  // Made with a physical kind of tape, yet expected to be a file mob and not a tape mob: the class
  // of the descriptor decides, not the kind.
  OMF_OK(OmfSourceMobNew(f, "i", "GMFL", kOmfPhysTape, &import));
  struct Case {
    omfMobObj_t mob;
    bool c, m, fm, tm;
  };
  // Each mob must answer yes to one test and no to the other three, so a test that is too generous
  // fails as surely as one that is too strict.
  for (const Case& k : {Case{comp, true, false, false, false}, Case{master, false, true, false, false},
                        Case{file, false, false, true, false}, Case{tape, false, false, false, true},
                        Case{import, false, false, true, false}}) {
    // Starts at a value that is not success, so the 0 checked below must have been written by the
    // call. The other tests pass null, which is allowed when the error is of no interest.
    omfErr_t err = -1;
    EXPECT_EQ(k.c, OmfIsCompositionMob(f, k.mob, &err));
    EXPECT_EQ(0, err);
    EXPECT_EQ(k.m, OmfIsMasterMob(f, k.mob, nullptr));
    EXPECT_EQ(k.fm, OmfIsFileMob(f, k.mob, nullptr));
    EXPECT_EQ(k.tm, OmfIsTapeMob(f, k.mob, nullptr));
  }
  omfErr_t err = 0;
  // False alone could mean "some other class"; only the error tells that there was no object to
  // ask.
  EXPECT_FALSE(OmfIsSequence(f, nullptr, &err));
  EXPECT_EQ(OM_ERR_NULLOBJECT, err);

  // Media data follows its file mob's new identity.
  omfSegObj_t clip;
  OMF_OK(OmfSourceClipNew(f, t.sound, 4, omfSourceRef_t{}, &clip));
  OMF_OK(OmfMobAppendTrack(f, file, omfRational_t{48000, 1}, clip, 0, 1, nullptr, nullptr));
  omfMediaHdl_t media;
  // The master's track 1 is named here but added only after the media is closed. The count at the
  // end must be 1, so the two calls together make one track and not two.
  OMF_OK(OmfMediaCreate(f, master, 1, file, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16, 1, &media));
  int16_t s[4] = {1, 2, 3, 4};
  OMF_OK(OmfMediaWriteSamples(media, 4, s, sizeof s));
  OMF_OK(OmfMediaClose(media));
  OMF_OK(OmfMasterMobAddTrack(f, master, t.sound, 1, nullptr, file, 1, nullptr));
  const omfUID_t id{501, 42, 43};
  // By now the media data object already carries the old identity of the mob. Unless it is changed
  // along with the mob, the samples would no longer belong to any file mob.
  OMF_OK(OmfMobSetIdentity(f, file, id));
  omfObject_t head, data;
  OMF_OK(OmfFileGetHead(f, &head));
  // Elements are counted from 1, so this is the first and, in this file, only media data object.
  OMF_OK(OmfReadObjRefArray(f, head, kOmfProp_HEAD_MediaData, 1, &data));
  omfUID_t has;
  OMF_OK(OmfReadUID(f, data, kOmfProp_MDAT_MobID, &has));
  EXPECT_EQ(43u, has.minor);
  int32_t tracks = 0;
  OMF_OK(OmfMobGetNumTracks(f, master, &tracks));
  EXPECT_EQ(1, tracks);
}

TEST(OmfObjects, IteratorsWalkComponentsSlotsTracksAndProperties) {
  File2x t;
  omfHdl_t f = t.f;
  omfEDefObj_t def;
  OMF_OK(OmfEffectDefNew(f, "VideoDissolve", "Dissolve", nullptr, nullptr, false, &def));
  omfSegObj_t seq, a, b, c, effect;
  omfCpntObj_t tran;
  OMF_OK(OmfSequenceNew(f, t.picture, &seq));
  OMF_OK(OmfSourceClipNew(f, t.picture, 30, omfSourceRef_t{}, &a));
  OMF_OK(OmfEffectNew(f, t.picture, 10, def, &effect));
  OMF_OK(OmfTransitionNew(f, t.picture, 10, 5, effect, &tran));
  OMF_OK(OmfSourceClipNew(f, t.picture, 40, omfSourceRef_t{}, &b));
  OMF_OK(OmfFillerNew(f, t.picture, 5, &c));
  for (omfObject_t x : {a, tran, b, c}) OMF_OK(OmfSequenceAppend(f, seq, x));
  omfLength_t len;
  // 30 + 40 + 5 for the segments, less the 10 of the transition, which adds no time but is shared
  // by its neighbours: 65.
  OMF_OK(OmfCpntGetLength(f, seq, &len));
  EXPECT_EQ(65, len);
  omfIterHdl_t it;
  // One iterator serves four walks in turn: components, slots, tracks and properties. Each walk is
  // run until it reports its end before the next one begins.
  OMF_OK(OmfIteratorAlloc(f, &it));
  // The first clip starts at 0 and ends at 30. The transition begins 10 before that end, at 20,
  // and so does the second clip; its 40 bring the filler to 60.
  std::vector<omfPosition_t> offsets;
  omfPosition_t off;
  omfCpntObj_t cp;
  while (OmfSequenceGetNextCpnt(it, seq, &off, &cp) == OM_ERR_NONE) offsets.push_back(off);
  // The transition overlaps the end of the segment before it and the start of the one after.
  EXPECT_EQ((std::vector<omfPosition_t>{0, 20, 20, 60}), offsets);

  omfSegObj_t nest, inner;
  // The scope is as long as the sequence that goes into it, 65, and so is the reference in its
  // second slot.
  OMF_OK(OmfNestedScopeNew(f, t.picture, 65, &nest));
  OMF_OK(OmfNestedScopeAppendSlot(f, nest, seq));
  // Scope 0 and slot 1 are relative: the same scope, one slot back. The sequence therefore has to
  // be appended first, or there would be nothing to refer to.
  OMF_OK(OmfScopeRefNew(f, t.picture, 0, 1, 65, &inner));
  OMF_OK(OmfNestedScopeAppendSlot(f, nest, inner));
  std::vector<omfSegObj_t> slots;
  omfSegObj_t slot;
  while (OmfNestedScopeGetNextSlot(it, nest, &slot) == OM_ERR_NONE) slots.push_back(slot);
  EXPECT_EQ((std::vector<omfSegObj_t>{seq, inner}), slots);
  int32_t n = 0;
  OMF_OK(OmfNestedScopeGetNumSlots(f, nest, &n));
  EXPECT_EQ(2, n);

  omfMobObj_t mob;
  OMF_OK(OmfCompositionMobNew(f, "c", false, &mob));
  OMF_OK(OmfMobAppendTrack(f, mob, omfRational_t{25, 1}, nest, 0, 7, "V1", nullptr));
  omfTrackObj_t track;
  OMF_OK(OmfMobGetNextTrack(it, mob, &track));
  omfRational_t rate;
  omfSegObj_t seg;
  omfTrackID_t id;
  // Null is passed for a result that is not wanted.
  OMF_OK(OmfTrackGetInfo(f, track, &rate, &seg, nullptr, &id));
  EXPECT_EQ(25, rate.numerator);
  EXPECT_EQ(nest, seg);
  EXPECT_EQ(7u, id);
  omfTrackObj_t none;
  EXPECT_EQ(OM_ERR_NO_MORE_OBJECTS, OmfMobGetNextTrack(it, mob, &none));
  omfTrackObj_t found;
  OMF_OK(OmfMobFindTrackByID(f, mob, 7, &found));
  EXPECT_EQ(track, found);

  // The expected list below fixes the order as well as the set: the object's class, then the
  // properties of a component, then those of a source clip, from the base class to the derived
  // one.
  std::vector<omfProperty_t> props;
  omfProperty_t p;
  omfType_t ty;
  while (OmfGetNextProperty(it, a, &p, &ty) == OM_ERR_NONE) props.push_back(p);
  EXPECT_EQ((std::vector<omfProperty_t>{kOmfProp_OOBJ_ObjClass, kOmfProp_CPNT_DataKind, kOmfProp_CPNT_Length,
                                        kOmfProp_SCLP_SourceID, kOmfProp_SCLP_SourceTrackID, kOmfProp_SCLP_StartTime}),
            props);
  OMF_OK(OmfIteratorDispose(it));
  ToolResult r = t.closeAndDump();
  EXPECT_EQ(0, r.status) << r.out;
}

TEST(OmfObjects, AttributesAndDeletedObjects) {
  File2x t;
  omfHdl_t f = t.f;
  omfMobObj_t mob;
  OMF_OK(OmfCompositionMobNew(f, "c", false, &mob));
  // Long enough that a comparison of a fixed number of leading characters would take this name and
  // the one with an "x" added for the same.
  const std::string longName(100, 'n');
  OMF_OK(OmfAddIntAttribute(f, mob, longName.c_str(), 1));
  omfObject_t attb;
  OMF_OK(OmfFindAttribute(f, mob, longName.c_str(), &attb));
  EXPECT_EQ(OM_ERR_PROP_NOT_PRESENT, OmfFindAttribute(f, mob, (longName + "x").c_str(), &attb))
      << "names are compared whole";
  omfSegObj_t seq, a, b;
  OMF_OK(OmfSequenceNew(f, t.sound, &seq));
  OMF_OK(OmfFillerNew(f, t.sound, 10, &a));
  OMF_OK(OmfFillerNew(f, t.sound, 20, &b));
  OMF_OK(OmfSequenceAppend(f, seq, a));
  OMF_OK(OmfSequenceAppend(f, seq, b));
  OMF_OK(OmfAddStringAttribute(f, a, "_COMMENT", "note"));
  OMF_OK(OmfFindAttribute(f, a, "_COMMENT", &attb));
  omfObject_t list;
  // The first attribute on the component created this list. The attribute calls also take the list
  // itself in place of its owner.
  OMF_OK(OmfReadObjRef(f, a, kOmfProp_CPNT_Attributes, &list));
  OMF_OK(OmfAddIntAttribute(f, list, "_ON_LIST", 3));  // appended to the list itself
  OMF_OK(OmfFindAttribute(f, list, "_ON_LIST", &attb));
  // A data kind is neither a mob, a component nor an attribute list, so it has nowhere to keep an
  // attribute.
  EXPECT_EQ(OM_ERR_WRONG_CLASS, OmfAddIntAttribute(f, t.sound, "x", 1));

  // A deleted object is not written, and references to it go.
  OMF_OK(OmfDeleteObject(f, b));
  int32_t n = 0;
  OMF_OK(OmfSequenceGetNumCpnts(f, seq, &n));
  EXPECT_EQ(2, n);
  // The old handle is recognised as dead and refused, even with no place given for the result.
  EXPECT_EQ(OM_ERR_BAD_OBJECT, OmfCpntGetLength(f, b, nullptr));
  omfObject_t head;
  OMF_OK(OmfFileGetHead(f, &head));
  EXPECT_EQ(OM_ERR_WRONG_CLASS, OmfDeleteObject(f, head));
  omfSegObj_t fill;
  OMF_OK(OmfFillerNew(f, t.sound, 10, &fill));
  // The two appends made the sequence 10 + 20 = 30 long. Only the filler of 10 will remain, and
  // the length has to agree with it.
  OMF_OK(OmfWriteLength(f, seq, kOmfProp_CPNT_Length, 10));
  OMF_OK(OmfMobAppendTrack(f, mob, omfRational_t{25, 1}, seq, 0, 1, nullptr, nullptr));
  ToolResult r = t.closeAndDump();
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("OMFI:SEQU:Components (omfi:ObjRefArray) [1]")) << r.out;
}

TEST(OmfObjects, ReferenceArraysStopAt65535) {
  File2x t;
  omfHdl_t f = t.f;
  omfSegObj_t seq, fill;
  OMF_OK(OmfSequenceNew(f, t.sound, &seq));
  OMF_OK(OmfFillerNew(f, t.sound, 1, &fill));
  // The limit is that of a 16-bit count. One filler is appended again and again, as the array does
  // not mind duplicates, and ASSERT stops at the first failure instead of reporting thousands.
  for (int i = 0; i < 65535; ++i) ASSERT_EQ(OM_ERR_NONE, OmfAppendObjRefArray(f, seq, kOmfProp_SEQU_Components, fill));
  EXPECT_EQ(OM_ERR_ARRAY_FULL, OmfAppendObjRefArray(f, seq, kOmfProp_SEQU_Components, fill));
  int32_t n = 0;
  // The refused append must leave the array as it was.
  OMF_OK(OmfGetNumElements(f, seq, kOmfProp_SEQU_Components, &n));
  EXPECT_EQ(65535, n);
}

TEST(OmfObjects, RegistrationAnswersOneIdPerClassAndName) {
  OmfSession s;
  omfProperty_t a, b, c, builtin;
  // The id is looked up by class and name together: the same name on MOBJ twice gives one id, on
  // SCLP another.
  OMF_OK(OmfRegisterProperty(s.session, kOmfValid2x, "Flag", "MOBJ", kOmfType_Int32, true, &a));
  OMF_OK(OmfRegisterProperty(s.session, kOmfValid1x, "Flag", "MOBJ", kOmfType_Int32, true, &b));
  EXPECT_EQ(a, b) << "the validity widens to both revisions";
  OMF_OK(OmfRegisterProperty(s.session, kOmfValid2x, "Flag", "SCLP", kOmfType_Int32, true, &c));
  EXPECT_NE(a, c);
  OMF_OK(OmfRegisterProperty(s.session, kOmfValidBoth, "ComponentWidth", "CDCI", kOmfType_Int32, true, &builtin));
  EXPECT_EQ(kOmfProp_CDCI_ComponentWidth, builtin) << "a name the toolkit knows answers its own id";
  OmfSession other;
  omfProperty_t again;
  OMF_OK(OmfRegisterProperty(other.session, kOmfValid2x, "Flag", "MOBJ", kOmfType_Int32, true, &again));
  EXPECT_EQ(a, again) << "the same name has the same id in every session";

  TempHome home;
  omfHdl_t f;
  // Property `a` was first registered for 2.x alone. The second registration is what lets it be
  // written to this 1.x file.
  OMF_OK(OmfFileCreate(home.file("x.omf").c_str(), s.session, kOmfRev1x, &f));
  omfMobObj_t m;
  OMF_OK(OmfMasterMobNew(f, "m", false, &m));
  OMF_OK(OmfWriteInt32(f, m, a, 5));  // valid in 1.x too now
  OMF_OK(OmfFileClose(f));
}
