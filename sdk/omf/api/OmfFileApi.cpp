// Files and objects.
#include <cstring>

#include "sdk/omf/core/OmfFiles.h"
#include "sdk/omf/core/OmfStore.h"

using namespace omfk;

namespace {

// Both create calls end here and differ only in `append`. The handle is cleared first, so it is
// null after any failure past the pointer check, and the session is resolved before createFile is
// asked for anything.
omfErr_t create(const char* path, omfSessionHdl_t session, omfFileRev_t rev, bool append,
                omfHdl_t* file) {
  if (!file) return OM_ERR_NULL_PARAM;
  *file = nullptr;
  Session* s = sessionOf(session);
  if (!s) return OM_ERR_BAD_SESSION;
  File* f;
  omfErr_t rc = createFile(s, path, rev, append, &f);
  if (rc) return rc;
  *file = fileHandle(f);
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t OmfFileCreate(const char* path, omfSessionHdl_t session, omfFileRev_t rev, omfHdl_t* file) {
  return create(path, session, rev, false, file);
}

// Same steps as OmfFileCreate, but createFile is told to append.
omfErr_t OmfFileCreateAlt(const char* path, omfSessionHdl_t session, omfFileRev_t rev,
                          omfHdl_t* file) {
  return create(path, session, rev, true, file);
}

omfErr_t OmfFileGetRevision(omfHdl_t file, omfFileRev_t* rev) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!rev) return OM_ERR_NULL_PARAM;
  *rev = f->revision;
  return OM_ERR_NONE;
}

omfErr_t OmfFileGetHead(omfHdl_t file, omfObject_t* head) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  // The HEAD is object 0, the same index the definition lists are appended to.
  if (!head) return OM_ERR_NULL_PARAM;
  *head = objectHandle(f, 0);
  return OM_ERR_NONE;
}

omfErr_t OmfFileClose(omfHdl_t file) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  return closeFile(f);
}

// The object belongs to the file but nothing refers to it yet; the caller has to link it where it
// is needed.
omfErr_t OmfObjectNew(omfHdl_t file, const char* classCode, omfObject_t* obj) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!classCode || !obj) return OM_ERR_NULL_PARAM;
  *obj = nullptr;
  // The text must have the form of a class code before fourcc() packs it.
  if (!isFourcc(classCode)) return OM_ERR_BAD_CLASS;
  uint32_t i;
  omfErr_t rc = newObject(f, fourcc(classCode), &i);
  if (rc) return rc;
  *obj = objectHandle(f, i);
  return OM_ERR_NONE;
}

// Takes the object out of use but keeps its place in f->objs, so the indexes of all other objects
// stay valid.
omfErr_t OmfDeleteObject(omfHdl_t file, omfObject_t obj) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (t.index == 0) return OM_ERR_WRONG_CLASS;  // the HEAD stays
  // Drops the names that lead to this object, so a later lookup cannot return a deleted
  // definition. erase() gives the next iterator, which is why the loop header does not advance.
  for (auto it = t.f->kinds.begin(); it != t.f->kinds.end();) {
    it = it->second == t.index ? t.f->kinds.erase(it) : std::next(it);
  }
  for (auto it = t.f->effects.begin(); it != t.f->effects.end();) {
    it = it->second == t.index ? t.f->effects.erase(it) : std::next(it);
  }
  t.o->flags |= kObjDeleted;
  t.o->props.clear();
  // clear() alone would keep the memory reserved.
  t.o->props.shrink_to_fit();
  return OM_ERR_NONE;
}

omfErr_t OmfGetClassID(omfHdl_t file, omfObject_t obj, char out[5]) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!out) return OM_ERR_NULL_PARAM;
  std::string s = fourccText(t.o->cls);
  // Four characters and the closing zero, which is why the caller's array has five.
  std::memcpy(out, s.c_str(), 5);
  return OM_ERR_NONE;
}

// False can mean either "another class" or "the check failed"; only *err tells them apart, and
// `err` may be null. The test also accepts classes derived from the one named.
bool OmfIsTypeOf(omfHdl_t file, omfObject_t obj, const char* classCode, omfErr_t* err) {
  Target t;
  omfErr_t rc = targetOf(file, obj, &t);
  if (!rc && !classCode) rc = OM_ERR_NULL_PARAM;
  if (err) *err = rc;
  if (rc) return false;
  return isA(t.f, t.index, fourcc(classCode));
}

namespace {

// The kind of a mob: 'C' composition, 'M' master, 'F' file, 'T' tape, 0 none.
char mobKind(File* f, uint32_t i) {
  Obj& o = f->objs[i];
  if (!f->v1()) {
    if (o.cls == fourcc("CMOB")) return 'C';
    if (o.cls == fourcc("MMOB")) return 'M';
    if (o.cls != fourcc("SMOB")) return 0;
    uint32_t d;
    // A 2.x source mob is told apart by the class of its descriptor; without one it has no kind.
    if (getRef(f, i, kOmfProp_SMOB_MediaDescription, &d)) return 0;
    if (isA(f, d, fourcc("MDFL"))) return 'F';
    if (isA(f, d, fourcc("MDTP"))) return 'T';
    return 0;
  }
  if (o.cls != fourcc("MOBJ")) return 0;
  uint32_t d;
  // In 1.x all mobs share the class MOBJ. One with a descriptor is a file or tape mob, or has no
  // kind if the descriptor is of another class, and the usage code is read only when there is
  // none.
  if (getRef(f, i, kOmfProp_MOBJ_PhysicalMedia, &d) == OM_ERR_NONE) {
    if (isA(f, d, fourcc("MDFL"))) return 'F';
    if (isA(f, d, fourcc("MDTP"))) return 'T';
    return 0;
  }
  int64_t usage = 0;
  getIntAny(f, i, kOmfProp_MOBJ_UsageCode, &usage);
  // A mob without a usage code keeps the 0 set above and so counts as a composition.
  return usage == 7 ? 'M' : 'C';
}

// An object that is not a mob gives kind 0, which matches none of the letters: the answer is false
// while *err is OM_ERR_NONE.
bool isKind(omfHdl_t file, omfObject_t obj, char kind, omfErr_t* err) {
  Target t;
  omfErr_t rc = targetOf(file, obj, &t);
  if (err) *err = rc;
  return !rc && mobKind(t.f, t.index) == kind;
}

}  // namespace

bool OmfIsCompositionMob(omfHdl_t file, omfObject_t obj, omfErr_t* err) { return isKind(file, obj, 'C', err); }
bool OmfIsMasterMob(omfHdl_t file, omfObject_t obj, omfErr_t* err) { return isKind(file, obj, 'M', err); }
bool OmfIsFileMob(omfHdl_t file, omfObject_t obj, omfErr_t* err) { return isKind(file, obj, 'F', err); }
bool OmfIsTapeMob(omfHdl_t file, omfObject_t obj, omfErr_t* err) { return isKind(file, obj, 'T', err); }
bool OmfIsSequence(omfHdl_t file, omfObject_t obj, omfErr_t* err) {
  Target t;
  omfErr_t rc = targetOf(file, obj, &t);
  if (err) *err = rc;
  // Compares the class itself, unlike OmfIsTypeOf, so a class derived from SEQU would not count.
  return !rc && t.o->cls == fourcc("SEQU");
}
