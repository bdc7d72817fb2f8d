// Sessions: the product identification, class and property registration, codecs and the
// session's allocator.
#include <cstdlib>
#include <cstring>

#include "sdk/omf/codecs/OmfCodecs.h"
#include "sdk/omf/core/OmfFiles.h"
#include "sdk/omf/core/OmfStore.h"

using namespace omfk;

namespace {

// A null pointer becomes an empty string, so OmfSessionBegin accepts an identification with text
// fields left out.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Splits a validity value into one flag per revision; kOmfValidBoth sets both. On false the flags
// stay unset, so callers must return before reading them.
bool revisionsOf(omfValidity_t v, bool* r1, bool* r2) {
  if (v < kOmfValid1x || v > kOmfValidBoth) return false;
  *r1 = v == kOmfValid1x || v == kOmfValidBoth;
  *r2 = v == kOmfValid2x || v == kOmfValidBoth;
  return true;
}

}  // namespace

omfErr_t OmfSessionBegin(const omfProductIdentification_t* ident, omfSessionHdl_t* session) {
  // The handle is cleared before the other checks, so a later failure leaves the caller with null
  // and not a stale value.
  if (!session) return OM_ERR_NULL_PARAM;
  *session = nullptr;
  if (!ident) return OM_ERR_NULL_PARAM;
  Session* s = new (std::nothrow) Session;
  if (!s) return OM_ERR_NOMEMORY;
  s->serial = newSerial();
  s->company = text(ident->companyName);
  s->product = text(ident->productName);
  s->versionText = text(ident->productVersionString);
  s->platform = text(ident->platform);
  s->productID = ident->productID;
  s->version = ident->productVersion;
  // The session is registered under its serial, and the caller gets a handle made from that
  // serial, not the pointer. The other calls turn it back into a Session through sessionOf.
  registerSession(s);
  *session = reinterpret_cast<omfSessionHdl_t>(makeHandle(kHSession, s->serial));
  return OM_ERR_NONE;
}

omfErr_t omfmInit(omfSessionHdl_t session) {
  Session* s = sessionOf(session);
  if (!s) return OM_ERR_BAD_SESSION;
  if (s->mediaInit) return OM_ERR_NONE;
  // This must be set before the loop, because OmfRegisterCodec answers OM_ERR_MEDIA_NOT_INIT while
  // it is false. It also makes a repeated call return at once.
  s->mediaInit = true;
  // The toolkit's own codecs.
  for (omfCodecEntry_t entry : {aifcCodecEntry, waveCodecEntry, jpegCodecEntry}) {
    omfErr_t rc = OmfRegisterCodec(session, entry);
    if (rc) return rc;
  }
  return OM_ERR_NONE;
}

// Takes the session apart in dependency order: files, iterators, codecs, allocator blocks, then
// the session itself.
omfErr_t OmfSessionEnd(omfSessionHdl_t session) {
  Session* s = sessionOf(session);
  if (!s) return OM_ERR_BAD_SESSION;
  while (!s->files.empty()) abandonFile(s->files.back());
  for (Iter* it : s->iters) {
    forgetIter(it);
    delete it;
  }
  s->iters.clear();
  // Codecs are released while the session is still registered and its blocks still exist, so a
  // release procedure can use the handle and memory it got from OmfSessionAlloc. Its result is
  // ignored.
  omfCodecRequest_t req{};
  req.session = session;
  for (auto& c : s->codecs) {
    req.codecData = c->data;
    if (c->procs[kCodecProcRelease]) c->procs[kCodecProcRelease](&req, nullptr, nullptr);
  }
  for (void* b : s->blocks) std::free(b);
  forgetSession(s);
  delete s;
  return OM_ERR_NONE;
}

omfErr_t OmfRegisterClass(omfSessionHdl_t session, const char* classCode, omfClassKind_t kind,
                          omfValidity_t validity, const char* parentCode) {
  Session* s = sessionOf(session);
  if (!s) return OM_ERR_BAD_SESSION;
  if (!classCode || !parentCode) return OM_ERR_NULL_PARAM;
  bool r1, r2;
  if (!isFourcc(classCode) || !isFourcc(parentCode) || kind != kOmfClassKindObject ||
      !revisionsOf(validity, &r1, &r2)) {
    return OM_ERR_BAD_PARAM;
  }
  uint32_t code = fourcc(classCode), parent = fourcc(parentCode);
  // The first pass only checks the chosen revisions and the second only writes, so an error in one
  // revision leaves the other unchanged. A class that already exists is accepted when its parent
  // is the same.
  for (int rev : {kRev1, kRev2}) {
    if ((rev == kRev1 && !r1) || (rev == kRev2 && !r2)) continue;
    if (!s->classDef(parent, rev)) return OM_ERR_BAD_CLASS;
    if (const ClassDef* c = s->classDef(code, rev)) {
      if (c->parent != parent) return OM_ERR_REGISTRATION;
    }
  }
  for (int rev : {kRev1, kRev2}) {
    if ((rev == kRev1 && !r1) || (rev == kRev2 && !r2)) continue;
    // With kOmfValidBoth and a class known only in 1.x, this skips 1.x and adds the class to 2.x.
    if (s->classDef(code, rev)) continue;
    s->classes[rev == kRev1 ? 0 : 1][code] = ClassDef{code, parent, true, true};
  }
  // classOrder holds one entry per code, whether the class is registered for one revision, for
  // both, or again later.
  bool listed = false;
  for (uint32_t c : s->classOrder) listed |= c == code;
  if (!listed) s->classOrder.push_back(code);
  return OM_ERR_NONE;
}

omfErr_t OmfRegisterProperty(omfSessionHdl_t session, omfValidity_t validity, const char* name,
                             const char* classCode, omfType_t type, bool optional,
                             omfProperty_t* prop) {
  Session* s = sessionOf(session);
  if (!s) return OM_ERR_BAD_SESSION;
  if (!name || !classCode || !prop) return OM_ERR_NULL_PARAM;
  bool r1, r2;
  // A colon is refused in the name because it separates the parts of the full name built below:
  // class "ABCD" and name "Foo" give "OMFI:ABCD:Foo".
  if (!*name || std::strchr(name, ':') || !isFourcc(classCode) || !revisionsOf(validity, &r1, &r2)) {
    return OM_ERR_BAD_PARAM;
  }
  uint32_t owner = fourcc(classCode);
  std::string full = "OMFI:" + std::string(classCode) + ":" + name;
  int id = 0;
  for (int rev : {kRev1, kRev2}) {
    if ((rev == kRev1 && !r1) || (rev == kRev2 && !r2)) continue;
    if (!s->classDef(owner, rev)) return OM_ERR_BAD_CLASS;
    if (!typeDef(type, rev)) return OM_ERR_BAD_TYPE;
  }
  // A name the toolkit knows answers its own id when the type agrees.
  for (int rev : {kRev1, kRev2}) {
    if ((rev == kRev1 && !r1) || (rev == kRev2 && !r2)) continue;
    if (const PropDef* d = builtinPropByName(full, rev)) {
      // Either of the two types a built-in property may have is accepted; another type is a
      // conflict. When the name is found, nothing is stored in the session.
      if (type != d->type && type != d->altType) return OM_ERR_REGISTRATION;
      id = d->id;
    }
  }
  if (id) {
    *prop = id;
    return OM_ERR_NONE;
  }
  id = registeredPropertyId(owner, full);
  // Both revisions are checked here, even one the caller did not choose, so an id keeps a single
  // type throughout the session.
  for (int r = 0; r < 2; ++r) {
    auto it = s->props[r].find(id);
    if (it != s->props[r].end() && it->second.type != type) return OM_ERR_REGISTRATION;
  }
  for (int rev : {kRev1, kRev2}) {
    if ((rev == kRev1 && !r1) || (rev == kRev2 && !r2)) continue;
    auto& m = s->props[rev == kRev1 ? 0 : 1];
    // An earlier registration stays as it was, including its optional flag.
    if (m.count(id)) continue;
    PropDef d;
    d.id = id;
    d.name = full;
    d.owner = owner;
    d.type = type;
    d.optional = optional;
    m[id] = d;
  }
  *prop = id;
  return OM_ERR_NONE;
}

// Asks the entry point three things in turn: to register, to describe itself and to fill in its
// procedures. The Codec belongs to the unique_ptr until the end, so an early return leaves the
// session's list untouched.
omfErr_t OmfRegisterCodec(omfSessionHdl_t session, omfCodecEntry_t entry) {
  Session* s = sessionOf(session);
  if (!s) return OM_ERR_BAD_SESSION;
  if (!s->mediaInit) return OM_ERR_MEDIA_NOT_INIT;
  if (!entry) return OM_ERR_NULL_PARAM;
  std::unique_ptr<Codec> c(new (std::nothrow) Codec);
  if (!c) return OM_ERR_NOMEMORY;
  c->entry = entry;
  omfCodecRegister_t reg{session, nullptr};
  omfErr_t rc = entry(kCodecMsgRegister, &reg);
  if (rc) return rc;
  c->data = reg.codecData;
  // The entry writes its name into a buffer inside the Codec. The pointer is set again after the
  // call, so it refers to that buffer even if the entry replaced it.
  c->desc.name = c->name;
  c->desc.nameSize = sizeof c->name;
  rc = entry(kCodecMsgDescribe, &c->desc);
  if (rc) return rc;
  c->name[sizeof c->name - 1] = 0;
  c->desc.name = c->name;
  // Terminators are forced here because the codes and the id are read as C strings below, whatever
  // the codec wrote.
  c->desc.classCode[4] = c->desc.typeCode[4] = 0;
  c->desc.codecID[sizeof c->desc.codecID - 1] = 0;
  c->desc.dataKind[sizeof c->desc.dataKind - 1] = 0;
  omfCodecProcTable_t table;
  // The table is filled with defaults first, so a codec sets only the procedures it implements.
  defaultCodecProcs(&table);
  rc = entry(kCodecMsgProcedures, &table);
  if (rc) return rc;
  std::memcpy(c->procs, table.procs, sizeof c->procs);
  // Any revision other than kOmfRev1x is looked up among the 2.x classes.
  int rev = c->desc.fileRevision == kOmfRev1x ? kRev1 : kRev2;
  if (!s->classDef(fourcc(c->desc.classCode), rev)) return OM_ERR_BAD_CLASS;
  if (s->codecById(c->desc.codecID)) return OM_ERR_NONE;  // registered before: the first stays
  s->codecs.push_back(std::move(c));
  return OM_ERR_NONE;
}

// Returns zeroed memory, which aifcOpen relies on, and records it so that OmfSessionEnd frees what
// is left. A size of 0 or above 4 GiB gives null.
void* OmfSessionAlloc(omfSessionHdl_t session, uint64_t size) {
  Session* s = sessionOf(session);
  if (!s || size == 0 || size > (uint64_t(1) << 32)) return nullptr;
  void* p = std::calloc(1, size);
  if (p) s->blocks.push_back(p);
  return p;
}

void OmfSessionFree(omfSessionHdl_t session, void* block) {
  Session* s = sessionOf(session);
  if (!s || !block) return;
  // A block is freed only if this session recorded it; other pointers are ignored. The last entry
  // fills the gap, so the list keeps no order.
  for (size_t i = 0; i < s->blocks.size(); ++i) {
    if (s->blocks[i] == block) {
      s->blocks[i] = s->blocks.back();
      s->blocks.pop_back();
      std::free(block);
      return;
    }
  }
}
