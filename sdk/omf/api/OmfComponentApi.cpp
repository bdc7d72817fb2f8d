// Components, data kinds, effects, values and attributes.
#include <cstring>
#include <string>

#include "sdk/omf/core/OmfFiles.h"
#include "sdk/omf/core/OmfMobs.h"
#include "sdk/omf/core/OmfStore.h"

using namespace omfk;

namespace omfk {

// Turns a data kind handle into its index in f->objs. A null handle, one that is not of this file
// and one of another class each get their own error, and *kind is to be used only when the result
// is OM_ERR_NONE.
omfErr_t checkKind(File* f, omfDDefObj_t dataKind, uint32_t* kind) {
  if (!dataKind) return OM_ERR_NULLOBJECT;
  if (!objectOf(f, dataKind, kind)) return OM_ERR_BAD_OBJECT;
  if (f->objs[*kind].cls != fourcc("DDEF")) return OM_ERR_WRONG_CLASS;
  return OM_ERR_NONE;
}

// Common base of the component constructors here: makes the object, gives it its kind and length
// in the form the file's revision uses, and leaves class-specific properties to the caller. `kind`
// is an index that checkKind has accepted, and *out is set only on success.
omfErr_t newComponent(File* f, const char* cls, uint32_t kind, int64_t length, uint32_t* out) {
  // Checked before newObject, so a refused length leaves no object behind.
  if (length < 0) return OM_ERR_BAD_PARAM;
  uint32_t c;
  omfErr_t rc = newObject(f, fourcc(cls), &c);
  if (rc) return rc;
  if (f->v1()) {
    // Stored as index plus one so that 0 can mean "no kind": kind 5 is kept as 6, and
    // OmfCpntGetDatakind takes the one off again.
    f->objs[c].dataKind = kind + 1;
    rc = putInt(f, c, kOmfProp_CPNT_TrackKind, kOmfType_TrackType, f->objs[kind].kind);
    // For 1.x only classes under CLIP or TRKG get a length property here; for any other component
    // the length is checked but not stored.
    if (!rc && isA(f, c, fourcc("CLIP"))) rc = putInt(f, c, kOmfProp_CLIP_Length, kOmfType_Long, length);
    if (!rc && isA(f, c, fourcc("TRKG"))) rc = putInt(f, c, kOmfProp_TRKG_GroupLength, kOmfType_Long, length);
  } else {
    rc = putRef(f, c, kOmfProp_CPNT_DataKind, kind);
    if (!rc) rc = putLength(f, c, kOmfProp_CPNT_Length, length, false);
  }
  if (rc) {
    // The half-built object is flagged, not erased from f->objs, because erasing would shift the
    // indexes of the objects after it.
    f->objs[c].flags |= kObjDeleted;
    return rc;
  }
  *out = c;
  return OM_ERR_NONE;
}

// A component of class SCLP plus its source reference. The id goes under the same property in both
// revisions, while the track and the start have different properties and types in 1.x and 2.x.
// Every write is skipped once one has failed, so the first error is the one returned.
omfErr_t newSourceClip(File* f, uint32_t kind, int64_t length, const omfSourceRef_t& src, uint32_t* out) {
  uint32_t c;
  omfErr_t rc = newComponent(f, "SCLP", kind, length, &c);
  if (rc) return rc;
  rc = putUID(f, c, kOmfProp_SCLP_SourceID, src.sourceID);
  if (f->v1()) {
    // The track is named by its id here; the label it has is written when the file is.
    if (!rc) rc = putInt(f, c, kOmfProp_SCLP_SourceTrack, kOmfType_Short, src.sourceTrackID);
    if (!rc) rc = putInt(f, c, kOmfProp_SCLP_SourcePosition, kOmfType_Long, src.startTime);
  } else {
    if (!rc) rc = putInt(f, c, kOmfProp_SCLP_SourceTrackID, kOmfType_UInt32, src.sourceTrackID);
    // The last argument of putLength is true for positions, as here and for a transition's cut
    // point, and false for component lengths.
    if (!rc) rc = putLength(f, c, kOmfProp_SCLP_StartTime, src.startTime, true);
  }
  if (rc) {
    f->objs[c].flags |= kObjDeleted;
    return rc;
  }
  *out = c;
  return OM_ERR_NONE;
}

namespace {

// Adds the prefix only to a name without a colon. With "omfi:data:", "Sound" becomes
// "omfi:data:Sound", while "acme:Depth" stays as it is. The maps of kinds and effects are keyed by
// this full form, so a name must pass through here before a search.
std::string qualified(const char* name, const char* prefix) {
  std::string n(name);
  if (n.find(':') == std::string::npos) n = prefix + n;
  return n;
}

// Compares whole names, case included, so the name must have been through qualified() first.
bool knownKind(const std::string& name) {
  for (int i = 0; i < OmfModelDataKindCount; ++i)
    if (name == OmfModelDataKinds[i]) return true;
  return false;
}

// Adds a definition without looking for an existing one; kindLookup has to do that first, or the
// map entry for the name would be replaced.
omfErr_t makeKind(File* f, const std::string& name, uint32_t* out) {
  uint32_t d;
  if (f->v1()) {
    // 1.x files name kinds by their components' track kinds; the definition is kept here
    // and not written.
    f->objs.emplace_back();
    d = static_cast<uint32_t>(f->objs.size() - 1);
    f->objs[d].cls = fourcc("DDEF");
    f->objs[d].flags = kObjUnwritten;
    // newComponent copies this value into the track kind of each 1.x component made with the
    // definition.
    f->objs[d].kind = trackKindOfName(name);
  } else {
    omfErr_t rc = newObject(f, fourcc("DDEF"), &d);
    if (rc) return rc;
    rc = putString(f, d, kOmfProp_DDEF_DataKindID, kOmfType_UniqueName, name.c_str());
    // Object 0 is the file's HEAD, whose list of definitions takes in the new one.
    if (!rc) rc = appendRef(f, 0, kOmfProp_HEAD_DefinitionObjects, d);
    if (rc) {
      f->objs[d].flags |= kObjDeleted;
      return rc;
    }
  }
  // Registered last, so a definition whose properties could not be written is never found by name.
  f->kinds[name] = d;
  *out = d;
  return OM_ERR_NONE;
}

}  // namespace

// Finds a kind by name or defines it. Even with `create` false, a name from the toolkit's own
// table is defined at its first use, so a plain lookup can add an object to the file; only a name
// outside the table then gives OM_ERR_DEF_NOT_FOUND.
omfErr_t kindLookup(File* f, const char* name, bool create, uint32_t* out) {
  std::string n = qualified(name, "omfi:data:");
  auto it = f->kinds.find(n);
  // The comma operator stores the index first and then returns OM_ERR_NONE.
  if (it != f->kinds.end()) return *out = it->second, OM_ERR_NONE;
  if (!create && !knownKind(n)) return OM_ERR_DEF_NOT_FOUND;
  // The limit counts the prefix: "omfi:data:" takes 10 characters, so a name given without a colon
  // may have up to 53.
  if (n.size() >= 64) return OM_ERR_VALUE_SIZE;
  return makeKind(f, n, out);
}

}  // namespace omfk

namespace {

// Opening steps shared by the component constructors. The result handle is cleared before the file
// and the kind are checked, so the caller sees null after any later failure. `out` is a void
// pointer so that one helper serves all the handle types.
omfErr_t start(omfHdl_t file, omfDDefObj_t dataKind, void* out, File** f, uint32_t* kind) {
  if (!out) return OM_ERR_NULL_PARAM;
  *static_cast<omfObject_t*>(out) = nullptr;
  if (omfErr_t rc = fileTarget(file, f)) return rc;
  return checkKind(*f, dataKind, kind);
}

omfErr_t only2x(File* f) { return f->v1() ? OM_ERR_NOT_IN_REVISION : OM_ERR_NONE; }

// Closing step for constructors that write properties after newComponent. On failure the object is
// flagged as deleted and *out stays the null that was set earlier; on success *out gets the
// handle.
omfErr_t done(File* f, omfErr_t rc, uint32_t c, omfObject_t* out) {
  if (rc) {
    f->objs[c].flags |= kObjDeleted;
    return rc;
  }
  *out = objectHandle(f, c);
  return OM_ERR_NONE;
}

}  // namespace

// A new sequence has length 0 and an empty component list. In 2.x files OmfSequenceAppend then
// keeps the length in step with what is added.
omfErr_t OmfSequenceNew(omfHdl_t file, omfDDefObj_t dataKind, omfSegObj_t* sequence) {
  File* f;
  uint32_t kind, c;
  if (omfErr_t rc = start(file, dataKind, sequence, &f, &kind)) return rc;
  if (omfErr_t rc = newComponent(f, "SEQU", kind, 0, &c)) return rc;
  omfErr_t rc = putEmptyArray(f, c, f->v1() ? kOmfProp_SEQU_Sequence : kOmfProp_SEQU_Components);
  return done(f, rc, c, sequence);
}

// Adds a component at the end of the sequence. All checks come before the first change, so a
// refused component leaves the list and the length as they were.
omfErr_t OmfSequenceAppend(omfHdl_t file, omfSegObj_t sequence, omfCpntObj_t component) {
  Target t;
  if (omfErr_t rc = targetOf(file, sequence, &t)) return rc;
  File* f = t.f;
  if (t.o->cls != fourcc("SEQU")) return OM_ERR_WRONG_CLASS;
  if (!component) return OM_ERR_NULLOBJECT;
  uint32_t c;
  if (!objectOf(f, component, &c)) return OM_ERR_BAD_OBJECT;
  // Any component class may go in, other sequences included, but not the sequence itself.
  if (!isA(f, c, fourcc("CPNT")) || c == t.index) return OM_ERR_WRONG_CLASS;
  int list = f->v1() ? kOmfProp_SEQU_Sequence : kOmfProp_SEQU_Components;
  bool transition = f->objs[c].cls == fourcc("TRAN");
  int32_t n = 0;
  countElements(f, t.index, list, &n);
  if (transition) {
    uint32_t last;
    // A transition needs a component that is not a transition right before it, so it can neither
    // open the sequence nor follow another one. A last entry that cannot be read counts as a
    // refusal too.
    if (n == 0 || getRefAt(f, t.index, list, n - 1, &last) || f->objs[last].cls == fourcc("TRAN")) {
      return OM_ERR_TRANSITION_PLACE;
    }
  }
  int64_t len = 0, total = 0;
  cpntLength(f, c, &len);
  if (!f->v1()) {
    getIntAny(f, t.index, kOmfProp_CPNT_Length, &total);
    // A transition overlaps its neighbours, so its length is taken off the total. A segment of
    // 100, a transition of 10 and a segment of 50 give 100, then 90, then 140.
    int64_t next = transition ? total - len : total + len;
    // Reached when a transition is longer than everything before it: 10 after a total of 5 would
    // give -5.
    if (next < 0) return OM_ERR_BAD_PARAM;
    // The list comes first: if the append fails, the stored length still matches the components.
    if (omfErr_t rc = appendRef(f, t.index, list, c)) return rc;
    return putLength(f, t.index, kOmfProp_CPNT_Length, next, false);
  }
  // In a 1.x file the append changes the list alone; no length is written on the sequence.
  return appendRef(f, t.index, list, c);
}

omfErr_t OmfSequenceGetNumCpnts(omfHdl_t file, omfSegObj_t sequence, int32_t* count) {
  Target t;
  if (omfErr_t rc = targetOf(file, sequence, &t)) return rc;
  if (!count) return OM_ERR_NULL_PARAM;
  if (t.o->cls != fourcc("SEQU")) return OM_ERR_WRONG_CLASS;
  *count = 0;
  countElements(t.f, t.index, t.f->v1() ? kOmfProp_SEQU_Sequence : kOmfProp_SEQU_Components, count);
  return OM_ERR_NONE;
}

omfErr_t OmfFillerNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length, omfSegObj_t* filler) {
  File* f;
  uint32_t kind, c;
  if (omfErr_t rc = start(file, dataKind, filler, &f, &kind)) return rc;
  if (omfErr_t rc = newComponent(f, "FILL", kind, length, &c)) return rc;
  *filler = objectHandle(f, c);
  return OM_ERR_NONE;
}

// The source reference is stored as given; whether its mob or track exists is not checked here. A
// negative length is refused in newComponent.
omfErr_t OmfSourceClipNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length, omfSourceRef_t source,
                          omfSegObj_t* clip) {
  File* f;
  uint32_t kind, c;
  if (omfErr_t rc = start(file, dataKind, clip, &f, &kind)) return rc;
  if (omfErr_t rc = newSourceClip(f, kind, length, source, &c)) return rc;
  *clip = objectHandle(f, c);
  return OM_ERR_NONE;
}

// Each of the three results is optional, and a null pointer skips it. Values missing from the clip
// are not errors: the call still returns OM_ERR_NONE.
omfErr_t OmfSourceClipGetInfo(omfHdl_t file, omfSegObj_t clip, omfDDefObj_t* dataKind, omfLength_t* length,
                              omfSourceRef_t* source) {
  Target t;
  if (omfErr_t rc = targetOf(file, clip, &t)) return rc;
  File* f = t.f;
  if (t.o->cls != fourcc("SCLP")) return OM_ERR_WRONG_CLASS;
  // A kind that cannot be found gives a null handle and does not stop the other results from being
  // filled in.
  if (dataKind && (OmfCpntGetDatakind(file, clip, dataKind))) *dataKind = nullptr;
  if (length) {
    *length = 0;
    cpntLength(f, t.index, length);
  }
  if (source) {
    *source = omfSourceRef_t{};
    getUID(f, t.index, kOmfProp_SCLP_SourceID, &source->sourceID);
    int64_t v = 0;
    // The reference was zeroed above, so a clip without a track property reports track 0.
    if (getIntAny(f, t.index, f->v1() ? kOmfProp_SCLP_SourceTrack : kOmfProp_SCLP_SourceTrackID, &v) == OM_ERR_NONE)
      source->sourceTrackID = static_cast<omfTrackID_t>(v);
    v = 0;
    getIntAny(f, t.index, f->v1() ? kOmfProp_SCLP_SourcePosition : kOmfProp_SCLP_StartTime, &v);
    source->startTime = v;
  }
  return OM_ERR_NONE;
}

omfErr_t OmfScopeRefNew(omfHdl_t file, omfDDefObj_t dataKind, uint32_t relativeScope, uint32_t relativeSlot,
                        omfLength_t length, omfSegObj_t* ref) {
  File* f;
  uint32_t kind, c;
  if (omfErr_t rc = start(file, dataKind, ref, &f, &kind)) return rc;
  // Comes after start(), so the result handle is already null when a 1.x file is refused, and a
  // bad data kind is reported before the revision.
  if (omfErr_t rc = only2x(f)) return rc;
  if (omfErr_t rc = newComponent(f, "SREF", kind, length, &c)) return rc;
  omfErr_t rc = putInt(f, c, kOmfProp_SREF_RelativeScope, kOmfType_UInt32, relativeScope);
  if (!rc) rc = putInt(f, c, kOmfProp_SREF_RelativeSlot, kOmfType_UInt32, relativeSlot);
  return done(f, rc, c, ref);
}

// The length given here is fixed for the slots as well: OmfNestedScopeAppendSlot takes only
// segments of exactly this length.
omfErr_t OmfNestedScopeNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length, omfSegObj_t* nest) {
  File* f;
  uint32_t kind, c;
  if (omfErr_t rc = start(file, dataKind, nest, &f, &kind)) return rc;
  if (omfErr_t rc = only2x(f)) return rc;
  if (omfErr_t rc = newComponent(f, "NEST", kind, length, &c)) return rc;
  return done(f, putEmptyArray(f, c, kOmfProp_NEST_Slots), c, nest);
}

omfErr_t OmfNestedScopeAppendSlot(omfHdl_t file, omfSegObj_t nest, omfSegObj_t slot) {
  Target t;
  if (omfErr_t rc = targetOf(file, nest, &t)) return rc;
  File* f = t.f;
  if (t.o->cls != fourcc("NEST")) return OM_ERR_WRONG_CLASS;
  if (!slot) return OM_ERR_NULLOBJECT;
  uint32_t s;
  if (!objectOf(f, slot, &s)) return OM_ERR_BAD_OBJECT;
  // A slot must be a segment, which shuts out transitions, and a scope cannot be its own slot.
  if (!isA(f, s, fourcc("SEGM")) || s == t.index) return OM_ERR_WRONG_CLASS;
  int64_t nestLen = 0, slotLen = 0;
  getIntAny(f, t.index, kOmfProp_CPNT_Length, &nestLen);
  cpntLength(f, s, &slotLen);
  // A scope of 100 takes a slot of 100 and refuses one of 90; nothing is stretched or trimmed to
  // fit.
  if (nestLen != slotLen) return OM_ERR_NEST_LENGTH;
  return appendRef(f, t.index, kOmfProp_NEST_Slots, s);
}

omfErr_t OmfNestedScopeGetNumSlots(omfHdl_t file, omfSegObj_t nest, int32_t* count) {
  Target t;
  if (omfErr_t rc = targetOf(file, nest, &t)) return rc;
  if (!count) return OM_ERR_NULL_PARAM;
  if (t.o->cls != fourcc("NEST")) return OM_ERR_WRONG_CLASS;
  *count = 0;
  countElements(t.f, t.index, kOmfProp_NEST_Slots, count);
  return OM_ERR_NONE;
}

// The effect must exist before the transition does. It is checked ahead of newComponent, so a
// wrong one leaves nothing to undo, and the transition then refers to it by index.
omfErr_t OmfTransitionNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length, omfPosition_t cutPoint,
                          omfObject_t effect, omfCpntObj_t* transition) {
  File* f;
  uint32_t kind, c, e;
  if (omfErr_t rc = start(file, dataKind, transition, &f, &kind)) return rc;
  if (omfErr_t rc = only2x(f)) return rc;
  if (!effect) return OM_ERR_NULLOBJECT;
  if (!objectOf(f, effect, &e)) return OM_ERR_BAD_OBJECT;
  if (f->objs[e].cls != fourcc("EFFE")) return OM_ERR_WRONG_CLASS;
  if (omfErr_t rc = newComponent(f, "TRAN", kind, length, &c)) return rc;
  omfErr_t rc = putLength(f, c, kOmfProp_TRAN_CutPoint, cutPoint, true);
  if (!rc) rc = putRef(f, c, kOmfProp_TRAN_Effect, e);
  return done(f, rc, c, transition);
}

omfErr_t OmfCpntGetLength(omfHdl_t file, omfCpntObj_t cpnt, omfLength_t* length) {
  Target t;
  if (omfErr_t rc = targetOf(file, cpnt, &t)) return rc;
  if (!length) return OM_ERR_NULL_PARAM;
  if (!isA(t.f, t.index, fourcc("CPNT"))) return OM_ERR_WRONG_CLASS;
  *length = 0;
  return cpntLength(t.f, t.index, length);
}

// The inverse of what newComponent stores: an index plus one on the object itself in 1.x, a
// reference property in 2.x.
omfErr_t OmfCpntGetDatakind(omfHdl_t file, omfCpntObj_t cpnt, omfDDefObj_t* dataKind) {
  Target t;
  if (omfErr_t rc = targetOf(file, cpnt, &t)) return rc;
  if (!dataKind) return OM_ERR_NULL_PARAM;
  *dataKind = nullptr;
  if (!isA(t.f, t.index, fourcc("CPNT"))) return OM_ERR_WRONG_CLASS;
  uint32_t k;
  if (t.f->v1()) {
    // 0 means no kind was set. The second test covers an index that no longer leads to an object.
    if (!t.o->dataKind || !t.f->obj(t.o->dataKind - 1)) return OM_ERR_PROP_NOT_PRESENT;
    k = t.o->dataKind - 1;
  } else if (omfErr_t rc = getRef(t.f, t.index, kOmfProp_CPNT_DataKind, &k)) {
    return rc;
  }
  *dataKind = objectHandle(t.f, k);
  return OM_ERR_NONE;
}

// --- Data kinds -----------------------------------------------------------------------------

omfErr_t OmfDatakindLookup(omfHdl_t file, const char* name, omfDDefObj_t* dataKind) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!name || !dataKind) return OM_ERR_NULL_PARAM;
  *dataKind = nullptr;
  uint32_t d;
  // With `false`, names of the toolkit's own kinds still succeed, being defined on demand, while
  // other names must already be in the file.
  if (omfErr_t rc = kindLookup(f, name, false, &d)) return rc;
  *dataKind = objectHandle(f, d);
  return OM_ERR_NONE;
}

omfErr_t OmfDatakindNew(omfHdl_t file, const char* name, omfDDefObj_t* dataKind) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!name || !dataKind || !*name) return OM_ERR_NULL_PARAM;
  *dataKind = nullptr;
  // Needed because kindLookup returns an existing definition as a success. The test covers only
  // this file's map, so one of the toolkit's own names can be created here if it is not in the
  // file yet.
  if (f->kinds.count(qualified(name, "omfi:data:"))) return OM_ERR_DEF_EXISTS;
  uint32_t d;
  if (omfErr_t rc = kindLookup(f, name, true, &d)) return rc;
  *dataKind = objectHandle(f, d);
  return OM_ERR_NONE;
}

// Searches the name map by index, since the map is keyed by name. The text returned is the full
// form with its prefix, and it is empty after a failure past this function's argument check.
omfErr_t OmfDatakindGetName(omfHdl_t file, omfDDefObj_t dataKind, char* name, int32_t size) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!name || size <= 0) return OM_ERR_NULL_PARAM;
  name[0] = 0;
  uint32_t d;
  if (omfErr_t rc = checkKind(f, dataKind, &d)) return rc;
  for (const auto& k : f->kinds) {
    if (k.second != d) continue;
    // The buffer must also hold the closing zero: "omfi:data:Sound" has 15 characters and needs a
    // size of 16.
    if (k.first.size() >= size_t(size)) return OM_ERR_VALUE_SIZE;
    std::memcpy(name, k.first.c_str(), k.first.size() + 1);
    return OM_ERR_NONE;
  }
  return OM_ERR_DEF_NOT_FOUND;
}

// --- Effects --------------------------------------------------------------------------------

omfErr_t OmfEffectDefLookup(omfHdl_t file, const char* effectID, omfEDefObj_t* def) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!effectID || !def) return OM_ERR_NULL_PARAM;
  *def = nullptr;
  if (omfErr_t rc = only2x(f)) return rc;
  // Effects have no built-in table here: one that is not in the file's map is not found, whereas a
  // lookup of a known data kind would define it.
  auto it = f->effects.find(qualified(effectID, "omfi:effect:"));
  if (it == f->effects.end()) return OM_ERR_DEF_NOT_FOUND;
  *def = objectHandle(f, it->second);
  return OM_ERR_NONE;
}

// `name`, `description` and `bypass` are optional, and a null one leaves its property out. The id
// is required and must be new to the file.
omfErr_t OmfEffectDefNew(omfHdl_t file, const char* effectID, const char* name, const char* description,
                         const omfArgIDType_t* bypass, bool isTimeWarp, omfEDefObj_t* def) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!effectID || !def || !*effectID) return OM_ERR_NULL_PARAM;
  *def = nullptr;
  if (omfErr_t rc = only2x(f)) return rc;
  std::string id = qualified(effectID, "omfi:effect:");
  if (f->effects.count(id)) return OM_ERR_DEF_EXISTS;
  // "omfi:effect:" takes 12 of the 63 characters allowed, which leaves 51 for an id given without
  // a colon.
  if (id.size() >= 64) return OM_ERR_VALUE_SIZE;
  uint32_t e;
  omfErr_t rc = newObject(f, fourcc("EDEF"), &e);
  if (rc) return rc;
  rc = putString(f, e, kOmfProp_EDEF_EffectID, kOmfType_UniqueName, id.c_str());
  if (!rc && name) rc = putString(f, e, kOmfProp_EDEF_EffectName, kOmfType_String, name);
  if (!rc && description) rc = putString(f, e, kOmfProp_EDEF_EffectDescription, kOmfType_String, description);
  if (!rc && bypass) rc = putInt(f, e, kOmfProp_EDEF_Bypass, kOmfType_ArgIDType, *bypass);
  if (!rc) rc = putInt(f, e, kOmfProp_EDEF_isTimeWarp, kOmfType_Boolean, isTimeWarp ? 1 : 0);
  if (!rc) rc = appendRef(f, 0, kOmfProp_HEAD_DefinitionObjects, e);
  // With an error in hand, done() only flags the object and passes the error on.
  if (rc) return done(f, rc, e, def);
  // Entered last, so that only a complete definition listed in the HEAD can be looked up.
  f->effects[id] = e;
  *def = objectHandle(f, e);
  return OM_ERR_NONE;
}

// The new effect has no slots yet; OmfEffectAddSlot adds its arguments one at a time.
omfErr_t OmfEffectNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length, omfEDefObj_t def,
                      omfSegObj_t* effect) {
  File* f;
  uint32_t kind, c, e;
  if (omfErr_t rc = start(file, dataKind, effect, &f, &kind)) return rc;
  if (omfErr_t rc = only2x(f)) return rc;
  if (!def) return OM_ERR_NULLOBJECT;
  if (!objectOf(f, def, &e)) return OM_ERR_BAD_OBJECT;
  if (f->objs[e].cls != fourcc("EDEF")) return OM_ERR_WRONG_CLASS;
  if (omfErr_t rc = newComponent(f, "EFFE", kind, length, &c)) return rc;
  return done(f, putRef(f, c, kOmfProp_EFFE_EffectKind, e), c, effect);
}

// Wraps the value in an ESLT object with its argument id and links that to the effect as the last
// step, so a slot that failed halfway never appears in the effect's list.
omfErr_t OmfEffectAddSlot(omfHdl_t file, omfSegObj_t effect, omfArgIDType_t argID, omfSegObj_t value) {
  Target t;
  if (omfErr_t rc = targetOf(file, effect, &t)) return rc;
  File* f = t.f;
  if (t.o->cls != fourcc("EFFE")) return OM_ERR_WRONG_CLASS;
  // An effect slot without a value is not written: readers need its ArgValue.
  if (!value) return OM_ERR_NULLOBJECT;
  uint32_t v, s;
  if (!objectOf(f, value, &v)) return OM_ERR_BAD_OBJECT;
  if (!isA(f, v, fourcc("SEGM"))) return OM_ERR_WRONG_CLASS;
  // From here on the effect is reached by index, which stays right when newObject adds to f->objs.
  uint32_t effectIndex = t.index;
  omfErr_t rc = newObject(f, fourcc("ESLT"), &s);
  if (rc) return rc;
  rc = putInt(f, s, kOmfProp_ESLT_ArgID, kOmfType_ArgIDType, argID);
  if (!rc) rc = putRef(f, s, kOmfProp_ESLT_ArgValue, v);
  if (!rc) rc = appendRef(f, effectIndex, kOmfProp_EFFE_EffectSlots, s);
  if (rc) f->objs[s].flags |= kObjDeleted;
  return rc;
}

omfErr_t OmfConstantValueNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length, int64_t valueSize,
                             const void* value, omfSegObj_t* cval) {
  File* f;
  uint32_t kind, c;
  if (omfErr_t rc = start(file, dataKind, cval, &f, &kind)) return rc;
  if (omfErr_t rc = only2x(f)) return rc;
  // An empty value is allowed: size 0 passes with a null pointer, but any other size needs data.
  if (valueSize < 0 || (valueSize && !value)) return OM_ERR_NULL_PARAM;
  if (omfErr_t rc = newComponent(f, "CVAL", kind, length, &c)) return rc;
  return done(f, putValue(f, c, kOmfProp_CVAL_Value, kOmfType_DataValue, value, uint64_t(valueSize)), c, cval);
}

// Starts with an empty point list; OmfVaryingValueAddPoint fills it and keeps it in order.
omfErr_t OmfVaryingValueNew(omfHdl_t file, omfDDefObj_t dataKind, omfLength_t length,
                            omfInterpKind_t interpolation, omfSegObj_t* vval) {
  File* f;
  uint32_t kind, c;
  if (omfErr_t rc = start(file, dataKind, vval, &f, &kind)) return rc;
  if (omfErr_t rc = only2x(f)) return rc;
  if (interpolation != kConstInterp && interpolation != kLinearInterp) return OM_ERR_BAD_PARAM;
  if (omfErr_t rc = newComponent(f, "VVAL", kind, length, &c)) return rc;
  omfErr_t rc = putInt(f, c, kOmfProp_VVAL_Interpolation, kOmfType_InterpKind, interpolation);
  if (!rc) rc = putEmptyArray(f, c, kOmfProp_VVAL_PointList);
  return done(f, rc, c, vval);
}

// Builds the control point completely before looking for its place, so a failed write leaves the
// point list untouched. The point carries a data kind of its own, which is not compared with that
// of the varying value.
omfErr_t OmfVaryingValueAddPoint(omfHdl_t file, omfSegObj_t vval, omfRational_t time, omfEditHint_t hint,
                                 omfDDefObj_t dataKind, int64_t valueSize, const void* value) {
  Target t;
  if (omfErr_t rc = targetOf(file, vval, &t)) return rc;
  File* f = t.f;
  if (t.o->cls != fourcc("VVAL")) return OM_ERR_WRONG_CLASS;
  uint32_t kind, p;
  if (omfErr_t rc = checkKind(f, dataKind, &kind)) return rc;
  if (valueSize < 0 || (valueSize && !value)) return OM_ERR_NULL_PARAM;
  // A positive denominator is what lets the comparison below multiply crosswise without turning
  // the inequality round.
  if (time.denominator <= 0 || hint < kNoEditHint || hint > kRelativeFixed) return OM_ERR_BAD_PARAM;
  uint32_t owner = t.index;
  omfErr_t rc = newObject(f, fourcc("CTLP"), &p);
  if (rc) return rc;
  rc = putRational(f, p, kOmfProp_CTLP_Time, kOmfType_Rational, time);
  if (!rc) rc = putRef(f, p, kOmfProp_CTLP_DataKind, kind);
  if (!rc) rc = putValue(f, p, kOmfProp_CTLP_Value, kOmfType_DataValue, value, uint64_t(valueSize));
  if (!rc) rc = putInt(f, p, kOmfProp_CTLP_EditHint, kOmfType_EditHintType, hint);
  if (rc) {
    f->objs[p].flags |= kObjDeleted;
    return rc;
  }
  // Points stay in time order: the new one goes after every point not later than it.
  int32_t n = 0, at = 0;
  countElements(f, owner, kOmfProp_VVAL_PointList, &n);
  // Goes back from the end. With points at 0/1, 1/2 and 1/1, a new 1/2 passes 1/1 (2 <= 1 is
  // false) and stops at the old 1/2 (2 <= 2), so `at` is 2 and points of equal time keep the order
  // they were added in.
  for (at = n; at > 0; --at) {
    uint32_t q;
    omfRational_t qt;
    // A point that cannot be read ends the search, and the new one goes right after it.
    if (getRefAt(f, owner, kOmfProp_VVAL_PointList, at - 1, &q) || getRational(f, q, kOmfProp_CTLP_Time, &qt)) break;
    // Compares the fractions without dividing, so nothing is rounded; the casts make both products
    // 64-bit.
    if (int64_t(qt.numerator) * time.denominator <= int64_t(time.numerator) * qt.denominator) break;
  }
  rc = insertRef(f, owner, kOmfProp_VVAL_PointList, at, p);
  if (rc) f->objs[p].flags |= kObjDeleted;
  return rc;
}

// --- Attributes -----------------------------------------------------------------------------

namespace {

// The attribute list property of an object's class, and whether the object is the list.
omfErr_t listProp(File* f, uint32_t obj, int* prop, bool* isList) {
  *isList = false;
  // The order of the tests decides: a list stands for itself, and the mob property is for 2.x
  // only, so a 1.x mob goes on to the component test.
  if (f->objs[obj].cls == fourcc("ATTR")) {
    *isList = true;
    *prop = kOmfProp_ATTR_AttrRefs;
  } else if (!f->v1() && isA(f, obj, fourcc("MOBJ"))) {
    *prop = kOmfProp_MOBJ_UserAttributes;
  } else if (isA(f, obj, fourcc("CPNT"))) {
    *prop = kOmfProp_CPNT_Attributes;
  } else {
    return OM_ERR_WRONG_CLASS;
  }
  return OM_ERR_NONE;
}

// Finds the attribute list for an object, which for an ATTR is the object itself. With `make` true
// a missing list is created and linked to the object; with `make` false nothing is changed and
// OM_ERR_PROP_NOT_PRESENT comes back.
omfErr_t listOf(File* f, uint32_t obj, bool make, uint32_t* list) {
  int prop;
  bool isList;
  if (omfErr_t rc = listProp(f, obj, &prop, &isList)) return rc;
  if (isList) return *list = obj, OM_ERR_NONE;
  if (getRef(f, obj, prop, list) == OM_ERR_NONE) return OM_ERR_NONE;
  if (!make) return OM_ERR_PROP_NOT_PRESENT;
  uint32_t a;
  omfErr_t rc = newObject(f, fourcc("ATTR"), &a);
  if (!rc) rc = putEmptyArray(f, a, kOmfProp_ATTR_AttrRefs);
  if (!rc) rc = putRef(f, obj, prop, a);
  if (rc) return rc;
  *list = a;
  return OM_ERR_NONE;
}

// Shared by the integer and string calls: `kind` decides whether `iv` or `sv` is written, and the
// other is ignored. Names are not checked for duplicates, so adding one twice gives two
// attributes.
omfErr_t addAttribute(omfHdl_t file, omfObject_t obj, const char* name, int kind, int32_t iv, const char* sv) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!name || (kind == kOMFStringAttribute && !sv)) return OM_ERR_NULL_PARAM;
  File* f = t.f;
  uint32_t owner = t.index, a;
  int prop;
  bool isList;
  // Run here for its error alone, so an object that cannot carry attributes is refused before an
  // ATTB is made.
  if (omfErr_t rc = listProp(f, owner, &prop, &isList)) return rc;
  omfErr_t rc = newObject(f, fourcc("ATTB"), &a);
  if (rc) return rc;
  rc = putInt(f, a, kOmfProp_ATTB_Kind, kOmfType_AttrKind, kind);
  if (!rc) rc = putString(f, a, kOmfProp_ATTB_Name, kOmfType_String, name);
  if (!rc && kind == kOMFIntegerAttribute) rc = putInt(f, a, kOmfProp_ATTB_IntAttribute, kOmfType_Int32, iv);
  if (!rc && kind == kOMFStringAttribute) rc = putString(f, a, kOmfProp_ATTB_StringAttribute, kOmfType_String, sv);
  uint32_t list;
  // The list is fetched only once the attribute is complete, so an earlier failure does not give
  // the owner an empty list.
  if (!rc) rc = listOf(f, owner, true, &list);
  if (!rc) rc = appendRef(f, list, kOmfProp_ATTR_AttrRefs, a);
  if (rc) f->objs[a].flags |= kObjDeleted;
  return rc;
}

}  // namespace

// Links an ATTB that already exists in the same file. If `obj` is itself a list, the attribute
// goes straight into it; otherwise the object's list is created when missing.
omfErr_t OmfAppendAttribute(omfHdl_t file, omfObject_t obj, omfObject_t attribute) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!attribute) return OM_ERR_NULLOBJECT;
  uint32_t a, list;
  if (!objectOf(t.f, attribute, &a)) return OM_ERR_BAD_OBJECT;
  if (t.f->objs[a].cls != fourcc("ATTB")) return OM_ERR_WRONG_CLASS;
  if (omfErr_t rc = listOf(t.f, t.index, true, &list)) return rc;
  return appendRef(t.f, list, kOmfProp_ATTR_AttrRefs, a);
}

omfErr_t OmfAddIntAttribute(omfHdl_t file, omfObject_t obj, const char* name, int32_t value) {
  return addAttribute(file, obj, name, kOMFIntegerAttribute, value, nullptr);
}

omfErr_t OmfAddStringAttribute(omfHdl_t file, omfObject_t obj, const char* name, const char* value) {
  return addAttribute(file, obj, name, kOMFStringAttribute, 0, value);
}

// Returns the first attribute whose name matches exactly, so with duplicates the earliest in the
// list wins. An object without a list and a list without the name give the same error.
omfErr_t OmfFindAttribute(omfHdl_t file, omfObject_t obj, const char* name, omfObject_t* attribute) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!name || !attribute) return OM_ERR_NULL_PARAM;
  *attribute = nullptr;
  uint32_t list;
  // `false` keeps a search from adding an empty list to the object.
  if (omfErr_t rc = listOf(t.f, t.index, false, &list)) return rc;
  int32_t n = 0;
  countElements(t.f, list, kOmfProp_ATTR_AttrRefs, &n);
  for (int32_t k = 0; k < n; ++k) {
    uint32_t a;
    std::string has;
    // Entries that cannot be read or have no name are passed over and do not end the search.
    if (getRefAt(t.f, list, kOmfProp_ATTR_AttrRefs, k, &a) || getString(t.f, a, kOmfProp_ATTB_Name, &has)) continue;
    if (has == name) {
      *attribute = objectHandle(t.f, a);
      return OM_ERR_NONE;
    }
  }
  return OM_ERR_PROP_NOT_PRESENT;
}
