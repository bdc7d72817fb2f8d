// Mobs, tracks, descriptors and locators, in 2.x (MSLT, TRKD, SMOB) and 1.x (MOBJ track
// groups, TRAK labels, PhysicalMedia) form.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>

#include "sdk/omf/core/OmfFiles.h"
#include "sdk/omf/core/OmfMobs.h"
#include "sdk/omf/core/OmfStore.h"

using namespace omfk;

namespace omfk {

omfErr_t newMob(File* f, const char* cls2x, const char* name, bool primary, int usage, uint32_t* out) {
  uint32_t m;
  // All 1.x mobs share the class MOBJ, so there the usage code has to tell the kinds apart.
  omfErr_t rc = newObject(f, fourcc(f->v1() ? "MOBJ" : cls2x), &m);
  if (rc) return rc;
  // Mobs made within the same second share the first two parts, so their ids differ by the tick.
  omfUID_t id{f->session->productID, clockSeconds(), nextMobTick()};
  uint32_t now = clockSeconds();
  if (f->v1()) {
    // rc is still OM_ERR_NONE here. From the first failure on, the remaining steps are skipped and
    // that code is returned.
    if (name) rc = putString(f, m, kOmfProp_CPNT_Name, kOmfType_String, name);
    if (!rc) rc = putInt(f, m, kOmfProp_CPNT_TrackKind, kOmfType_TrackType, 0);
    if (!rc) rc = putRational(f, m, kOmfProp_CPNT_EditRate, kOmfType_ExactEditRate, omfRational_t{1, 1});
    if (!rc) rc = putInt(f, m, kOmfProp_TRKG_GroupLength, kOmfType_Long, 0);
    if (!rc) rc = putUID(f, m, kOmfProp_MOBJ_MobID, id);
    if (!rc) rc = putTimeStamp(f, m, kOmfProp_MOBJ_LastModified, now);
    if (!rc) rc = putInt(f, m, kOmfProp_MOBJ_UsageCode, kOmfType_UsageCodeType, usage);
    if (!rc) rc = putInt(f, m, kOmfProp_MOBJ_StartPosition, kOmfType_Long, 0);
    // An empty list is written at once, so a mob without tracks still has the property.
    if (!rc) rc = putEmptyArray(f, m, kOmfProp_TRKG_Tracks);
    if (!rc) rc = appendRef(f, 0, kOmfProp_ObjectSpine, m);
  } else {
    rc = putUID(f, m, kOmfProp_MOBJ_MobID, id);
    if (!rc && name) rc = putString(f, m, kOmfProp_MOBJ_Name, kOmfType_String, name);
    if (!rc) rc = putTimeStamp(f, m, kOmfProp_MOBJ_LastModified, now);
    if (!rc) rc = putTimeStamp(f, m, kOmfProp_MOBJ_CreationTime, now);
    if (!rc) rc = putEmptyArray(f, m, kOmfProp_MOBJ_Slots);
    if (!rc) rc = appendRef(f, 0, kOmfProp_HEAD_Mobs, m);
    if (!rc && primary) rc = appendRef(f, 0, kOmfProp_HEAD_PrimaryMobs, m);
  }
  if (rc) {
    // Objects are addressed by their index, so a failed one is flagged instead of erased, which
    // would shift the others.
    f->objs[m].flags |= kObjDeleted;
    return rc;
  }
  *out = m;
  return OM_ERR_NONE;
}

omfErr_t attachDescriptor(File* f, uint32_t mob, uint32_t desc) {
  return putRef(f, mob, f->v1() ? kOmfProp_MOBJ_PhysicalMedia : kOmfProp_SMOB_MediaDescription, desc);
}

// In 2.x a composition or master mob gives OM_ERR_WRONG_CLASS. In 1.x they are MOBJ too, pass the
// class test and give OM_ERR_NO_DESCRIPTOR when the reference is missing.
omfErr_t descriptorOf(File* f, uint32_t mob, uint32_t* desc) {
  int prop = f->v1() ? kOmfProp_MOBJ_PhysicalMedia : kOmfProp_SMOB_MediaDescription;
  if (!isA(f, mob, fourcc(f->v1() ? "MOBJ" : "SMOB"))) return OM_ERR_WRONG_CLASS;
  return getRef(f, mob, prop, desc) ? OM_ERR_NO_DESCRIPTOR : OM_ERR_NONE;
}

int tracksProp(const File* f) { return f->v1() ? kOmfProp_TRKG_Tracks : kOmfProp_MOBJ_Slots; }

// 1.x takes the id from a field of the object in memory, which appendTrack sets. 2.x reads it from
// the track's TRKD object, and a track lacking that object or its id counts as not found.
omfErr_t trackID(File* f, uint32_t track, omfTrackID_t* id) {
  if (f->v1()) {
    *id = f->objs[track].trackID;
    return OM_ERR_NONE;
  }
  uint32_t trkd;
  int64_t v;
  if (getRef(f, track, kOmfProp_MSLT_TrackDesc, &trkd) || getIntAny(f, trkd, kOmfProp_TRKD_TrackID, &v)) {
    return OM_ERR_TRACK_NOT_FOUND;
  }
  *id = static_cast<omfTrackID_t>(v);
  return OM_ERR_NONE;
}

// Returns the first track with the id. Entries whose reference or id can't be read are passed
// over, so a damaged track doesn't hide the ones after it.
omfErr_t findTrack(File* f, uint32_t mob, omfTrackID_t id, uint32_t* track) {
  int32_t n = 0;
  countElements(f, mob, tracksProp(f), &n);
  for (int32_t k = 0; k < n; ++k) {
    uint32_t t;
    omfTrackID_t tid;
    if (getRefAt(f, mob, tracksProp(f), k, &t) || trackID(f, t, &tid)) continue;
    if (tid == id) return *track = t, OM_ERR_NONE;
  }
  return OM_ERR_TRACK_NOT_FOUND;
}

omfErr_t trackSegment(File* f, uint32_t track, uint32_t* segment) {
  return getRef(f, track, f->v1() ? kOmfProp_TRAK_TrackComponent : kOmfProp_MSLT_Segment, segment);
}

// A 1.x track has no rate of its own and reports that of its component, which is why appendTrack
// runs applyEditRate1x.
omfErr_t trackRate(File* f, uint32_t track, omfRational_t* rate) {
  if (!f->v1()) return getRational(f, track, kOmfProp_MSLT_EditRate, rate);
  uint32_t seg;
  if (omfErr_t rc = trackSegment(f, track, &seg)) return rc;
  return getRational(f, seg, kOmfProp_CPNT_EditRate, rate);
}

omfErr_t cpntLength(File* f, uint32_t c, int64_t* length) {
  if (f->v1()) {
    *length = length1x(f, c);
    return OM_ERR_NONE;
  }
  return getIntAny(f, c, kOmfProp_CPNT_Length, length);
}

// 1.x components carry their track's edit rate; they learn it when the track is made.
void applyEditRate1x(File* f, uint32_t c, omfRational_t rate, int depth) {
  // The depth limit ends the recursion when sequences nest very deeply or contain themselves.
  if (depth > 64 || !f->obj(c) || !isA(f, c, fourcc("CPNT"))) return;
  // A rate already present is kept, so a component that had its own doesn't take the track's.
  if (!findProp(f, c, kOmfProp_CPNT_EditRate)) putRational(f, c, kOmfProp_CPNT_EditRate, kOmfType_ExactEditRate, rate);
  int32_t n = 0;
  // Recursion follows the sequence list alone; a component without one ends here.
  if (countElements(f, c, kOmfProp_SEQU_Sequence, &n) == OM_ERR_NONE) {
    for (int32_t k = 0; k < n; ++k) {
      uint32_t e;
      if (getRefAt(f, c, kOmfProp_SEQU_Sequence, k, &e) == OM_ERR_NONE) applyEditRate1x(f, e, rate, depth + 1);
    }
  }
}

// Class and id are checked before anything is created, and the track joins the mob's list in the
// last step, so a failure before that leaves the list as it was. In 1.x the rate goes into the
// components; origin and name are used in the 2.x branch alone.
omfErr_t appendTrack(File* f, uint32_t mob, omfRational_t rate, uint32_t seg, omfPosition_t origin,
                     omfTrackID_t id, const char* name, uint32_t* out) {
  if (!isA(f, mob, fourcc("MOBJ"))) return OM_ERR_WRONG_CLASS;
  uint32_t existing;
  // Track ids are unique within a mob, which lets findTrack stop at the first match.
  if (findTrack(f, mob, id, &existing) == OM_ERR_NONE) return OM_ERR_DUPLICATE_TRACK;
  uint32_t track;
  omfErr_t rc;
  if (f->v1()) {
    if (!isA(f, seg, fourcc("CPNT"))) return OM_ERR_WRONG_CLASS;
    int64_t kind = 0;
    getIntAny(f, seg, kOmfProp_CPNT_TrackKind, &kind);
    // Labels count per kind within the mob: the first sound track is 1, the first picture
    // track 1 as well.
    int32_t n = 0, label = 1;
    countElements(f, mob, kOmfProp_TRKG_Tracks, &n);
    for (int32_t k = 0; k < n; ++k) {
      uint32_t t, c;
      int64_t other = 0;
      if (getRefAt(f, mob, kOmfProp_TRKG_Tracks, k, &t) || getRef(f, t, kOmfProp_TRAK_TrackComponent, &c)) continue;
      getIntAny(f, c, kOmfProp_CPNT_TrackKind, &other);
      // With sound, picture and sound tracks present, a new sound track gets label 3 and a new
      // picture track label 2.
      if (other == kind) ++label;
    }
    if ((rc = newObject(f, fourcc("TRAK"), &track))) return rc;
    f->objs[track].trackID = id;
    rc = putInt(f, track, kOmfProp_TRAK_LabelNumber, kOmfType_Short, label);
    if (!rc) rc = putRef(f, track, kOmfProp_TRAK_TrackComponent, seg);
    // Done after the component is attached, and also for the components inside a sequence.
    if (!rc) applyEditRate1x(f, seg, rate, 0);
  } else {
    if (!isA(f, seg, fourcc("SEGM"))) return OM_ERR_WRONG_CLASS;
    uint32_t trkd;
    // The TRKD object comes first because the MSLT made below has to refer to it.
    if ((rc = newObject(f, fourcc("TRKD"), &trkd))) return rc;
    rc = putLength(f, trkd, kOmfProp_TRKD_Origin, origin, true);
    if (!rc) rc = putInt(f, trkd, kOmfProp_TRKD_TrackID, kOmfType_UInt32, id);
    if (!rc && name) rc = putString(f, trkd, kOmfProp_TRKD_TrackName, kOmfType_String, name);
    if (!rc) rc = newObject(f, fourcc("MSLT"), &track);
    if (!rc) rc = putRational(f, track, kOmfProp_MSLT_EditRate, kOmfType_Rational, rate);
    if (!rc) rc = putRef(f, track, kOmfProp_MSLT_Segment, seg);
    if (!rc) rc = putRef(f, track, kOmfProp_MSLT_TrackDesc, trkd);
  }
  if (!rc) rc = appendRef(f, mob, tracksProp(f), track);
  if (rc) return rc;
  // out may be null when the caller doesn't need the new track.
  if (out) *out = track;
  return OM_ERR_NONE;
}

}  // namespace omfk

namespace {

// Shared start of the calls that create mobs. The output is cleared before the file is checked, so
// it is null after any later error.
omfErr_t mobCall(omfHdl_t file, omfMobObj_t* mob, File** f) {
  if (!mob) return OM_ERR_NULL_PARAM;
  *mob = nullptr;
  return fileTarget(file, f);
}

// The length starts at 0 in both revisions. What differs is the type of the rate and how the
// length is stored.
omfErr_t initFileDescriptor(File* f, uint32_t desc, omfRational_t rate, bool isOmfi) {
  omfErr_t rc = OM_ERR_NONE;
  if (f->v1()) {
    rc = putInt(f, desc, kOmfProp_MDFL_IsOMFI, kOmfType_Boolean, isOmfi ? 1 : 0);
    if (!rc) rc = putRational(f, desc, kOmfProp_MDFL_SampleRate, kOmfType_ExactEditRate, rate);
    if (!rc) rc = putInt(f, desc, kOmfProp_MDFL_Length, kOmfType_Long, 0);
  } else {
    rc = putInt(f, desc, kOmfProp_MDFL_IsOMFI, kOmfType_Boolean, isOmfi ? 1 : 0);
    if (!rc) rc = putRational(f, desc, kOmfProp_MDFL_SampleRate, kOmfType_Rational, rate);
    if (!rc) rc = putLength(f, desc, kOmfProp_MDFL_Length, 0, false);
  }
  return rc;
}

omfErr_t newDescriptor(File* f, uint32_t cls, omfPhysicalMobType_t kind, uint32_t* out) {
  // The class must exist in the file's revision and derive from MDES; both are settled before an
  // object is made.
  if (!f->session->classDef(cls, f->rev)) return OM_ERR_BAD_CLASS;
  if (!isA(f->session, cls, fourcc("MDES"), f->rev)) return OM_ERR_WRONG_CLASS;
  uint32_t d;
  omfErr_t rc = newObject(f, cls, &d);
  // The mob kind is stored in 1.x alone.
  if (!rc && f->v1()) rc = putInt(f, d, kOmfProp_MDES_MobKind, kOmfType_PhysicalMobType, kind);
  if (rc) return rc;
  *out = d;
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t OmfCompositionMobNew(omfHdl_t file, const char* name, bool isPrimary, omfMobObj_t* mob) {
  File* f;
  if (omfErr_t rc = mobCall(file, mob, &f)) return rc;
  uint32_t m;
  // The usage code 0 is what marks a composition in 1.x; OmfMasterMobNew passes 7 there. isPrimary
  // has no effect in 1.x.
  if (omfErr_t rc = newMob(f, "CMOB", name, isPrimary, 0, &m)) return rc;
  *mob = objectHandle(f, m);
  return OM_ERR_NONE;
}

omfErr_t OmfMasterMobNew(omfHdl_t file, const char* name, bool isPrimary, omfMobObj_t* mob) {
  File* f;
  if (omfErr_t rc = mobCall(file, mob, &f)) return rc;
  uint32_t m;
  if (omfErr_t rc = newMob(f, "MMOB", name, isPrimary, 7, &m)) return rc;
  *mob = objectHandle(f, m);
  return OM_ERR_NONE;
}

// The descriptor is made before the mob, so an unknown or unsuitable class is refused before a mob
// is listed in the file.
omfErr_t OmfSourceMobNew(omfHdl_t file, const char* name, const char* descriptorClass,
                         omfPhysicalMobType_t kind, omfMobObj_t* mob) {
  File* f;
  if (omfErr_t rc = mobCall(file, mob, &f)) return rc;
  if (!descriptorClass) return OM_ERR_NULL_PARAM;
  // Checked before fourcc packs the string into a number.
  if (!isFourcc(descriptorClass)) return OM_ERR_BAD_CLASS;
  uint32_t cls = fourcc(descriptorClass);
  uint32_t d, m;
  omfErr_t rc = newDescriptor(f, cls, kind, &d);
  // A file descriptor of an imported file: not OMF media, of unknown rate and length.
  if (!rc && isA(f->session, cls, fourcc("MDFL"), f->rev)) rc = initFileDescriptor(f, d, omfRational_t{1, 1}, false);
  if (!rc) rc = newMob(f, "SMOB", name, false, 0, &m);
  if (!rc) rc = attachDescriptor(f, m, d);
  if (rc) return rc;
  *mob = objectHandle(f, m);
  return OM_ERR_NONE;
}

// The same steps as OmfSourceMobNew, with the descriptor class fixed to MDTP.
omfErr_t OmfTapeMobNew(omfHdl_t file, const char* name, omfMobObj_t* mob) {
  File* f;
  if (omfErr_t rc = mobCall(file, mob, &f)) return rc;
  uint32_t d, m;
  omfErr_t rc = newDescriptor(f, fourcc("MDTP"), kOmfPhysTape, &d);
  if (!rc) rc = newMob(f, "SMOB", name, false, 0, &m);
  if (!rc) rc = attachDescriptor(f, m, d);
  if (rc) return rc;
  *mob = objectHandle(f, m);
  return OM_ERR_NONE;
}

// Needs media set up in the session, because the codec named by codecID supplies the descriptor's
// class. That class matters later: opening or creating media finds the codec through it and not
// through the id stored here.
omfErr_t OmfFileMobNew(omfHdl_t file, const char* name, omfRational_t editRate, const char* codecID,
                       omfMobObj_t* mob) {
  File* f;
  if (omfErr_t rc = mobCall(file, mob, &f)) return rc;
  if (!codecID) return OM_ERR_NULL_PARAM;
  if (!f->session->mediaInit) return OM_ERR_MEDIA_NOT_INIT;
  Codec* c = f->session->codecById(codecID);
  if (!c) return OM_ERR_CODEC_INVALID;
  uint32_t d, m;
  omfErr_t rc = newDescriptor(f, fourcc(c->desc.classCode), kOmfPhysFile, &d);
  // Marked as OMF media with the caller's rate, in contrast to OmfSourceMobNew, which writes 1/1
  // and not OMF.
  if (!rc) rc = initFileDescriptor(f, d, editRate, true);
  if (!rc) rc = putString(f, d, kOmfProp_MDES_KitCodecID, kOmfType_String, c->desc.codecID);
  if (!rc) rc = putString(f, d, kOmfProp_MDES_KitCodecDesc, kOmfType_String, c->name);
  if (!rc) rc = newMob(f, "SMOB", name, false, 0, &m);
  // newMob wrote a rate of 1/1; in 1.x the mob has to carry the real one.
  if (!rc && f->v1()) rc = putRational(f, m, kOmfProp_CPNT_EditRate, kOmfType_ExactEditRate, editRate);
  if (!rc) rc = attachDescriptor(f, m, d);
  // Runs last, when mob and descriptor are filled and linked, so the codec can add its own
  // properties to either. The proc is optional, and it gets a null media handle because none is
  // open yet.
  if (!rc && c->procs[kCodecProcInitDescriptor]) {
    omfCodecRequest_t req{};
    req.session = reinterpret_cast<omfSessionHdl_t>(makeHandle(kHSession, f->session->serial));
    req.codecData = c->data;
    req.mob = objectHandle(f, m);
    req.descriptor = objectHandle(f, d);
    rc = c->procs[kCodecProcInitDescriptor](&req, nullptr, fileHandle(f));
  }
  if (rc) return rc;
  *mob = objectHandle(f, m);
  return OM_ERR_NONE;
}

omfErr_t OmfMobGetIdentity(omfHdl_t file, omfMobObj_t mob, omfUID_t* id) {
  Target t;
  if (omfErr_t rc = targetOf(file, mob, &t)) return rc;
  if (!id) return OM_ERR_NULL_PARAM;
  if (!isA(t.f, t.index, fourcc("MOBJ"))) return OM_ERR_WRONG_CLASS;
  return getUID(t.f, t.index, kOmfProp_MOBJ_MobID, id);
}

// Changes the id and carries it over to the mob's media data, which is tied to the mob by this id
// alone. Source references that hold the old id are not rewritten here, so set the id before clips
// refer to the mob.
omfErr_t OmfMobSetIdentity(omfHdl_t file, omfMobObj_t mob, omfUID_t id) {
  Target t;
  if (omfErr_t rc = targetOf(file, mob, &t)) return rc;
  if (!isA(t.f, t.index, fourcc("MOBJ"))) return OM_ERR_WRONG_CLASS;
  File* f = t.f;
  omfUID_t old{};
  // The old id has to be read before it is overwritten, because the search below compares against
  // it.
  getUID(f, t.index, kOmfProp_MOBJ_MobID, &old);
  if (omfErr_t rc = putUID(f, t.index, kOmfProp_MOBJ_MobID, id)) return rc;
  // Media data of the mob follows its new id.
  auto same = [&](const omfUID_t& a) { return a.prefix == old.prefix && a.major == old.major && a.minor == old.minor; };
  for (uint32_t i = 0; i < f->objs.size(); ++i) {
    if (!f->obj(i)) continue;
    uint32_t cls = f->objs[i].cls;
    int prop;
    if (f->v1()) {
      // In 1.x the media data classes are matched exactly and each has its own id property; in 2.x
      // anything derived from MDAT shares one.
      if (cls == fourcc("WAVE")) prop = kOmfProp_WAVE_MobID;
      else if (cls == fourcc("AIFC")) prop = kOmfProp_AIFC_MobID;
      else continue;
    } else {
      if (!isA(f, i, fourcc("MDAT"))) continue;
      prop = kOmfProp_MDAT_MobID;
    }
    omfUID_t has;
    if (getUID(f, i, prop, &has) == OM_ERR_NONE && same(has)) putUID(f, i, prop, id);
  }
  if (f->v1()) {
    // The 1.x index on object 0 repeats the id, and dataObjectOf searches there, so its entries
    // are patched in place. Just the 12 id bytes change; the object id after them stays.
    if (Prop* p = findProp(f, 0, kOmfProp_MediaData)) {
      for (size_t pos = 2; pos + 20 <= p->bytes.size(); pos += 20) {
        uint8_t* e = reinterpret_cast<uint8_t*>(&p->bytes[pos]);
        omfUID_t has{static_cast<int32_t>(get32(e)), get32(e + 4), get32(e + 8)};
        if (same(has)) {
          put32(e, static_cast<uint32_t>(id.prefix));
          put32(e + 4, id.major);
          put32(e + 8, id.minor);
        }
      }
    }
  }
  return OM_ERR_NONE;
}

// The segment becomes the content of the new track, and appendTrack refuses one of the wrong
// class. track may be null.
omfErr_t OmfMobAppendTrack(omfHdl_t file, omfMobObj_t mob, omfRational_t editRate, omfSegObj_t segment,
                           omfPosition_t origin, omfTrackID_t trackID, const char* trackName,
                           omfTrackObj_t* track) {
  Target t;
  if (omfErr_t rc = targetOf(file, mob, &t)) return rc;
  if (track) *track = nullptr;
  if (!segment) return OM_ERR_NULLOBJECT;
  uint32_t seg, out;
  if (!objectOf(t.f, segment, &seg)) return OM_ERR_BAD_OBJECT;
  if (omfErr_t rc = appendTrack(t.f, t.index, editRate, seg, origin, trackID, trackName, &out)) return rc;
  if (track) *track = objectHandle(t.f, out);
  return OM_ERR_NONE;
}

// The new master track holds a source clip that refers to the file mob by id and track number,
// starts at 0 and runs for the length of the file track.
omfErr_t OmfMasterMobAddTrack(omfHdl_t file, omfMobObj_t masterMob, omfDDefObj_t dataKind,
                              omfTrackID_t masterTrackID, const char* trackName, omfMobObj_t fileMob,
                              omfTrackID_t fileTrackID, omfTrackObj_t* track) {
  Target t;
  if (omfErr_t rc = targetOf(file, masterMob, &t)) return rc;
  if (track) *track = nullptr;
  File* f = t.f;
  uint32_t fm, kind;
  if (!fileMob || !dataKind) return OM_ERR_NULLOBJECT;
  if (!objectOf(f, fileMob, &fm) || !objectOf(f, dataKind, &kind)) return OM_ERR_BAD_OBJECT;
  omfErr_t err;
  if (!OmfIsMasterMob(file, masterMob, &err) || !isA(f, fm, fourcc("MOBJ"))) return OM_ERR_WRONG_CLASS;
  uint32_t ft, seg, clip, out;
  // The file track must exist already, since its rate and length are copied from it.
  if (omfErr_t rc = findTrack(f, fm, fileTrackID, &ft)) return rc;
  omfRational_t rate{1, 1};
  int64_t length = 0;
  trackRate(f, ft, &rate);
  // This is the length at the time of the call. The clip doesn't follow if the file track's
  // segment changes later.
  if (trackSegment(f, ft, &seg) == OM_ERR_NONE) cpntLength(f, seg, &length);
  omfSourceRef_t src{};
  getUID(f, fm, kOmfProp_MOBJ_MobID, &src.sourceID);
  src.sourceTrackID = fileTrackID;
  src.startTime = 0;
  if (omfErr_t rc = newSourceClip(f, kind, length, src, &clip)) return rc;
  if (omfErr_t rc = appendTrack(f, t.index, rate, clip, 0, masterTrackID, trackName, &out)) return rc;
  if (track) *track = objectHandle(f, out);
  return OM_ERR_NONE;
}

omfErr_t OmfMobFindTrackByID(omfHdl_t file, omfMobObj_t mob, omfTrackID_t trackID, omfTrackObj_t* track) {
  Target t;
  if (omfErr_t rc = targetOf(file, mob, &t)) return rc;
  if (!track) return OM_ERR_NULL_PARAM;
  *track = nullptr;
  if (!isA(t.f, t.index, fourcc("MOBJ"))) return OM_ERR_WRONG_CLASS;
  uint32_t tr;
  if (omfErr_t rc = findTrack(t.f, t.index, trackID, &tr)) return rc;
  *track = objectHandle(t.f, tr);
  return OM_ERR_NONE;
}

omfErr_t OmfMobGetNumTracks(omfHdl_t file, omfMobObj_t mob, int32_t* count) {
  Target t;
  if (omfErr_t rc = targetOf(file, mob, &t)) return rc;
  if (!count) return OM_ERR_NULL_PARAM;
  *count = 0;
  if (!isA(t.f, t.index, fourcc("MOBJ"))) return OM_ERR_WRONG_CLASS;
  // Counts the entries of the list without reading them, so an entry that findTrack would skip is
  // included.
  countElements(t.f, t.index, tracksProp(t.f), count);
  return OM_ERR_NONE;
}

// Each output may be null. One that can't be read gets a fallback (rate 0/1, null segment, origin
// 0, id 0) and the call still succeeds, so callers have to test the values.
omfErr_t OmfTrackGetInfo(omfHdl_t file, omfTrackObj_t track, omfRational_t* editRate, omfSegObj_t* segment,
                         omfPosition_t* origin, omfTrackID_t* trackIDOut) {
  Target t;
  if (omfErr_t rc = targetOf(file, track, &t)) return rc;
  File* f = t.f;
  if (f->objs[t.index].cls != fourcc(f->v1() ? "TRAK" : "MSLT")) return OM_ERR_WRONG_CLASS;
  uint32_t seg = 0;
  if (editRate) {
    *editRate = omfRational_t{0, 1};
    trackRate(f, t.index, editRate);
  }
  if (segment) *segment = trackSegment(f, t.index, &seg) == OM_ERR_NONE ? objectHandle(f, seg) : nullptr;
  if (origin) {
    *origin = 0;
    uint32_t trkd;
    // appendTrack stores no origin in 1.x, so the 0 set above is the answer there.
    if (!f->v1() && getRef(f, t.index, kOmfProp_MSLT_TrackDesc, &trkd) == OM_ERR_NONE) {
      getIntAny(f, trkd, kOmfProp_TRKD_Origin, origin);
    }
  }
  if (trackIDOut) {
    *trackIDOut = 0;
    trackID(f, t.index, trackIDOut);
  }
  return OM_ERR_NONE;
}

omfErr_t OmfTrackSetPhysicalNum(omfHdl_t file, omfTrackObj_t track, uint32_t number) {
  Target t;
  if (omfErr_t rc = targetOf(file, track, &t)) return rc;
  // The number lives in the TRKD object, which 1.x tracks don't have.
  if (t.f->v1()) return OM_ERR_NOT_IN_REVISION;
  if (t.o->cls != fourcc("MSLT")) return OM_ERR_WRONG_CLASS;
  uint32_t trkd;
  if (getRef(t.f, t.index, kOmfProp_MSLT_TrackDesc, &trkd)) return OM_ERR_TRACK_NOT_FOUND;
  return putInt(t.f, trkd, kOmfProp_TRKD_PhysicalTrack, kOmfType_UInt32, number);
}

omfErr_t OmfMobGetMediaDescription(omfHdl_t file, omfMobObj_t mob, omfObject_t* descriptor) {
  Target t;
  if (omfErr_t rc = targetOf(file, mob, &t)) return rc;
  if (!descriptor) return OM_ERR_NULL_PARAM;
  *descriptor = nullptr;
  uint32_t d;
  if (omfErr_t rc = descriptorOf(t.f, t.index, &d)) return rc;
  *descriptor = objectHandle(t.f, d);
  return OM_ERR_NONE;
}

// The locator is added to the list of the mob's descriptor, not to the mob, so a mob without a
// descriptor is refused.
omfErr_t OmfMobAddMacLocator(omfHdl_t file, omfMobObj_t mob, omfFileFormat_t format, const char* volumeName,
                             int32_t dirID, const char* fileName) {
  Target t;
  if (omfErr_t rc = targetOf(file, mob, &t)) return rc;
  if (!fileName) return OM_ERR_NULL_PARAM;
  if (format != kOmfiMedia && format != kForeignMedia) return OM_ERR_BAD_PARAM;
  File* f = t.f;
  uint32_t d, loc;
  if (omfErr_t rc = descriptorOf(f, t.index, &d)) return rc;
  omfErr_t rc = newObject(f, fourcc("MACL"), &loc);
  if (rc) return rc;
  if (f->v1()) {
    // The 1.x form stores no volume name; it gets a volume reference of 0 instead.
    rc = putInt(f, loc, kOmfProp_MACL_VRef, kOmfType_Short, 0);
  } else {
    // A Mac volume name has at most 27 bytes.
    std::string v = volumeName ? std::string(volumeName).substr(0, 27) : std::string();
    // Without a volume name an empty string is stored, and of a 30-byte name the first 27 bytes
    // are kept.
    rc = putString(f, loc, kOmfProp_MACL_VName, kOmfType_String, v.c_str());
  }
  if (!rc) rc = putInt(f, loc, kOmfProp_MACL_DirID, kOmfType_Int32, dirID);
  if (!rc) rc = putString(f, loc, kOmfProp_MACL_FileName, kOmfType_String, fileName);
  if (!rc) rc = appendRef(f, d, kOmfProp_MDES_Locator, loc);
  // Descriptors outside MDFL don't get this flag. It belongs to the descriptor and not to the
  // locator, so the format of the last locator added decides.
  if (!rc && isA(f, d, fourcc("MDFL"))) {
    rc = putInt(f, d, kOmfProp_MDFL_IsOMFI, kOmfType_Boolean, format == kOmfiMedia ? 1 : 0);
  }
  return rc;
}

// --- Folder ids -----------------------------------------------------------------------------

namespace {

// Maps ids from OmfMacDirID back to folders. It lives as long as the process, so an id stored by
// an earlier run is unknown until OmfMacDirID is called for that folder again.
std::map<int32_t, std::string>& folders() {
  static std::map<int32_t, std::string> m;
  return m;
}

// "a.wav" gives ".", "/a.wav" gives "/" and "/x/y/a.wav" gives "/x/y". The slash at the root has
// to be kept, or the result would be empty.
std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

// Returns an id for the folder that holds the path and remembers the folder for OmfLocatorGetPath.
// The folder must exist, though the file itself need not. 0 means failure.
int32_t OmfMacDirID(const char* posixPath) {
  if (!posixPath || !*posixPath) return 0;
  std::string folder = parentOf(posixPath);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  // The inode number cut to 31 bits, so that it fits the signed id and isn't negative.
  int32_t id = static_cast<int32_t>(st.st_ino & 0x7FFFFFFF);
  if (id == 0) return 0;
  // Stored as an absolute path, so the lookup still holds after the working directory changes. If
  // it can't be resolved, the folder is kept as given.
  char* real = ::realpath(folder.c_str(), nullptr);
  folders()[id] = real ? real : folder;
  std::free(real);
  return id;
}

// A MACL locator is resolved through the remembered folders first and through a stored full path
// second; a UNXL locator has its path stored directly.
omfErr_t OmfLocatorGetPath(omfHdl_t file, omfObject_t locator, char* path, int32_t size) {
  Target t;
  if (omfErr_t rc = targetOf(file, locator, &t)) return rc;
  if (!path || size <= 0) return OM_ERR_NULL_PARAM;
  // From here on, a call that fails leaves an empty string in the buffer.
  path[0] = 0;
  File* f = t.f;
  std::string found;
  std::string name;
  if (t.o->cls == fourcc("MACL")) {
    int64_t dir = 0;
    if (getIntAny(f, t.index, kOmfProp_MACL_DirID, &dir) == OM_ERR_NONE &&
        getString(f, t.index, kOmfProp_MACL_FileName, &name) == OM_ERR_NONE) {
      auto it = folders().find(static_cast<int32_t>(dir));
      // If id 42 was remembered for "/media/a", a locator with directory 42 and file "x.wav" gives
      // "/media/a/x.wav".
      if (it != folders().end()) found = it->second + "/" + name;
    }
    if (found.empty()) {
      // A program's full path of the file, when it registered one.
      const PropDef* d = builtinPropByName("OMFI:MACL:PathName", f->rev);
      // The property is not built into each revision, so its id may come from the program's own
      // registration.
      int id = d ? d->id : registeredPropertyId(fourcc("MACL"), "OMFI:MACL:PathName");
      std::string full;
      // Accepted just as an absolute POSIX path; a value in another form leaves found empty and
      // ends as OM_ERR_PROP_NOT_PRESENT.
      if (getString(f, t.index, id, &full) == OM_ERR_NONE && !full.empty() && full[0] == '/') found = full;
    }
  } else if (t.o->cls == fourcc("UNXL")) {
    getString(f, t.index, kOmfProp_UNXL_PathName, &found);
  } else {
    return OM_ERR_WRONG_CLASS;
  }
  if (found.empty()) return OM_ERR_PROP_NOT_PRESENT;
  // size includes the terminating zero, so a path of 10 characters needs at least 11. A path that
  // doesn't fit is refused, not cut short.
  if (found.size() >= size_t(size)) return OM_ERR_VALUE_SIZE;
  std::memcpy(path, found.c_str(), found.size() + 1);
  return OM_ERR_NONE;
}
