// Iterators over sequences, nested scopes, tracks and properties.
#include <algorithm>

#include "sdk/omf/core/OmfMobs.h"
#include "sdk/omf/core/OmfStore.h"

using namespace omfk;

// The file's serial is stored beside its pointer so that step can look the file up again later
// instead of relying on the pointer. The iterator goes into both the registry and the session's
// list, and OmfIteratorDispose has to take it out of both before deleting it.
omfErr_t OmfIteratorAlloc(omfHdl_t file, omfIterHdl_t* iter) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!iter) return OM_ERR_NULL_PARAM;
  Iter* it = new (std::nothrow) Iter;
  if (!it) return OM_ERR_NOMEMORY;
  it->serial = newSerial();
  it->session = f->session;
  it->fileSerial = f->serial;
  it->file = f;
  registerIter(it);
  f->session->iters.push_back(it);
  *iter = reinterpret_cast<omfIterHdl_t>(makeHandle(kHIter, it->serial));
  return OM_ERR_NONE;
}

// UINT32_MAX stands for "no object": it differs from the index of the next object passed to step,
// so a walk over the same object begins again at its first element.
omfErr_t OmfIteratorClear(omfIterHdl_t iter) {
  Iter* it = iterOf(iter);
  if (!it) return OM_ERR_BAD_ITHDL;
  it->target = UINT32_MAX;
  it->next = 0;
  it->offset = 0;
  return OM_ERR_NONE;
}

omfErr_t OmfIteratorDispose(omfIterHdl_t iter) {
  Iter* it = iterOf(iter);
  if (!it) return OM_ERR_BAD_ITHDL;
  auto& v = it->session->iters;
  v.erase(std::remove(v.begin(), v.end(), it), v.end());
  forgetIter(it);
  delete it;
  return OM_ERR_NONE;
}

namespace {

// The iterator and the object it walks; a new object (or another walk) starts again.
omfErr_t step(omfIterHdl_t iter, omfObject_t obj, int what, Iter** out, uint32_t* index) {
  Iter* it = iterOf(iter);
  if (!it) return OM_ERR_BAD_ITHDL;
  // Looked up by serial on each call, because the file may have been closed since the iterator was
  // made.
  it->file = fileOf(reinterpret_cast<omfHdl_t>(makeHandle(kHFile, it->fileSerial)));
  if (!it->file) return OM_ERR_BAD_FHDL;
  if (!obj) return OM_ERR_NULLOBJECT;
  if (!objectOf(it->file, obj, index)) return OM_ERR_BAD_OBJECT;
  // One iterator holds one position. Going from OmfMobGetNextTrack (3) to OmfGetNextProperty (4)
  // on the same mob starts at 0, and so does going back, so interleaved walks need an iterator
  // each.
  if (it->target != *index || it->what != what) {
    it->target = *index;
    it->what = what;
    it->next = 0;
    it->offset = 0;
  }
  *out = it;
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t OmfSequenceGetNextCpnt(omfIterHdl_t iter, omfSegObj_t sequence, omfPosition_t* offset,
                                omfCpntObj_t* component) {
  if (!component) return OM_ERR_NULL_PARAM;
  *component = nullptr;
  Iter* it;
  uint32_t i;
  if (omfErr_t rc = step(iter, sequence, 1, &it, &i)) return rc;
  File* f = it->file;
  // The class is tested after step, so a refused object has already replaced the previous target
  // and its position is lost.
  if (f->objs[i].cls != fourcc("SEQU")) return OM_ERR_WRONG_CLASS;
  int list = f->v1() ? kOmfProp_SEQU_Sequence : kOmfProp_SEQU_Components;
  int32_t n = 0;
  countElements(f, i, list, &n);
  while (it->next < n) {
    uint32_t c;
    // The index moves on even when the reference can't be read, so a broken entry is passed over
    // once and adds nothing to the offset.
    if (getRefAt(f, i, list, it->next++, &c)) continue;
    int64_t len = 0;
    cpntLength(f, c, &len);
    // A transition starts before the end of the segment it follows and takes its length
    // back from the sequence.
    bool transition = f->objs[c].cls == fourcc("TRAN");
    // Segment 100, transition 10, segment 50 gives offsets 0, 90 and 90, and the running offset
    // ends at 140.
    if (transition) it->offset -= len;
    if (offset) *offset = it->offset;
    if (!transition) it->offset += len;
    *component = objectHandle(f, c);
    return OM_ERR_NONE;
  }
  return OM_ERR_NO_MORE_OBJECTS;
}

omfErr_t OmfNestedScopeGetNextSlot(omfIterHdl_t iter, omfSegObj_t nest, omfSegObj_t* slot) {
  if (!slot) return OM_ERR_NULL_PARAM;
  *slot = nullptr;
  Iter* it;
  uint32_t i;
  if (omfErr_t rc = step(iter, nest, 2, &it, &i)) return rc;
  File* f = it->file;
  if (f->objs[i].cls != fourcc("NEST")) return OM_ERR_WRONG_CLASS;
  int32_t n = 0;
  countElements(f, i, kOmfProp_NEST_Slots, &n);
  while (it->next < n) {
    uint32_t s;
    if (getRefAt(f, i, kOmfProp_NEST_Slots, it->next++, &s)) continue;
    *slot = objectHandle(f, s);
    return OM_ERR_NONE;
  }
  return OM_ERR_NO_MORE_OBJECTS;
}

omfErr_t OmfMobGetNextTrack(omfIterHdl_t iter, omfMobObj_t mob, omfTrackObj_t* track) {
  if (!track) return OM_ERR_NULL_PARAM;
  *track = nullptr;
  Iter* it;
  uint32_t i;
  if (omfErr_t rc = step(iter, mob, 3, &it, &i)) return rc;
  File* f = it->file;
  if (!isA(f, i, fourcc("MOBJ"))) return OM_ERR_WRONG_CLASS;
  int32_t n = 0;
  countElements(f, i, tracksProp(f), &n);
  while (it->next < n) {
    uint32_t t;
    if (getRefAt(f, i, tracksProp(f), it->next++, &t)) continue;
    *track = objectHandle(f, t);
    return OM_ERR_NONE;
  }
  return OM_ERR_NO_MORE_OBJECTS;
}

// The position is a plain index into the object's property list, so adding or removing properties
// between calls can make the walk repeat or miss one. At the end prop and type are left as they
// were.
omfErr_t OmfGetNextProperty(omfIterHdl_t iter, omfObject_t obj, omfProperty_t* prop, omfType_t* type) {
  if (!prop || !type) return OM_ERR_NULL_PARAM;
  Iter* it;
  uint32_t i;
  if (omfErr_t rc = step(iter, obj, 4, &it, &i)) return rc;
  const auto& props = it->file->objs[i].props;
  if (it->next >= static_cast<int32_t>(props.size())) return OM_ERR_NO_MORE_OBJECTS;
  const Prop& p = props[size_t(it->next++)];
  *prop = p.id;
  *type = p.type;
  return OM_ERR_NONE;
}
