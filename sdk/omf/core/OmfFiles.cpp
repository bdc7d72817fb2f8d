/*
 * Builds OMF files in memory and writes them out at close. createFile opens the Bento container
 * and puts the HEAD at object index 0, where later code finds the identification list, mob indexes
 * and class dictionary. closeFile ends open media and runs a Writer, which completes the object
 * list, gives ids to names and reference records, appends their bytes and ends with the table of
 * contents. Each id range starts where the previous one stops, so the Writer's steps depend on
 * their order. Both ways out, closeFile and abandonFile, detach the file through unlink before
 * deleting it.
 */
#include "sdk/omf/core/OmfFiles.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "sdk/omf/bento/BentoToc.h"
#include "sdk/omf/core/OmfStore.h"

namespace omfk {

namespace {

// The toolkit version the HEAD and the identification name: a 2.x version that readers
// take (they refuse 2.0.0 and anything from 3 on).
const int32_t kToolkitVersion[3] = {2, 1, 2};

// Creates the IDNT object and remembers its index in f->idnt. Company, product and version text
// are left out when empty, while a missing platform is written as "Unspecified". Once a put fails,
// rc stops the remaining ones, so the caller gets the first error.
omfErr_t writeIdentification(File* f) {
  Session* s = f->session;
  uint32_t idnt;
  omfErr_t rc = newObject(f, fourcc("IDNT"), &idnt);
  if (rc) return rc;
  f->idnt = idnt;
  if (!s->company.empty()) rc = putString(f, idnt, kOmfProp_IDNT_CompanyName, kOmfType_String, s->company.c_str());
  if (!rc && !s->product.empty())
    rc = putString(f, idnt, kOmfProp_IDNT_ProductName, kOmfType_String, s->product.c_str());
  uint8_t pv[10];
  put16(pv, s->version.major);
  put16(pv + 2, s->version.minor);
  put16(pv + 4, s->version.tertiary);
  put16(pv + 6, s->version.type);
  put16(pv + 8, s->version.patchLevel);
  if (!rc) rc = putValue(f, idnt, kOmfProp_IDNT_ProductVersion, kOmfType_ProductVersion, pv, 10);
  if (!rc && !s->versionText.empty())
    rc = putString(f, idnt, kOmfProp_IDNT_ProductVersionString, kOmfType_String, s->versionText.c_str());
  if (!rc) rc = putInt(f, idnt, kOmfProp_IDNT_ProductID, kOmfType_Int32, s->productID);
  if (!rc) rc = putTimeStamp(f, idnt, kOmfProp_IDNT_Date, clockSeconds());
  // The buffer that held the product version is reused for the toolkit version; all five 16-bit
  // fields are overwritten, so nothing of the product version carries over.
  put16(pv, uint16_t(kToolkitVersion[0]));
  put16(pv + 2, uint16_t(kToolkitVersion[1]));
  put16(pv + 4, uint16_t(kToolkitVersion[2]));
  put16(pv + 6, kVersionReleased);
  put16(pv + 8, 0);
  if (!rc) rc = putValue(f, idnt, kOmfProp_IDNT_ToolkitVersion, kOmfType_ProductVersion, pv, 10);
  if (!rc) rc = putString(f, idnt, kOmfProp_IDNT_Platform, kOmfType_String,
                          s->platform.empty() ? "Unspecified" : s->platform.c_str());
  if (!rc) rc = putInt(f, idnt, kOmfProp_IDNT_IDByteOrder, kOmfType_Int16, 0x4949);
  if (!rc) rc = appendRef(f, 0, kOmfProp_HEAD_IdentificationList, idnt);
  return rc;
}

// Must run on a file that has no objects yet: emplace_back then makes the HEAD object 0, the index
// that the puts here and in the Writer use for it. The two revisions store the same kind of facts
// under different properties, so each has its own branch.
omfErr_t writeHead(File* f) {
  f->objs.emplace_back();
  f->objs[0].cls = fourcc("HEAD");
  omfErr_t rc = putClassCode(f, 0, classProp(f), classType(f), f->objs[0].cls);
  if (f->v1()) {
    if (!rc) rc = putVersion(f, 0, kOmfProp_Version, 1, 0);
    if (!rc) rc = putInt(f, 0, kOmfProp_ByteOrder, kOmfType_Short, 0x4949);
    if (!rc) rc = putTimeStamp(f, 0, kOmfProp_LastModified, clockSeconds());
    if (!rc) rc = putVersion(f, 0, kOmfProp_ToolkitVersion, 1, 0);
    if (!rc) rc = writeIdentification(f);
    if (!rc) rc = putEmptyArray(f, 0, kOmfProp_ObjectSpine);
    return rc;
  }
  if (!rc) rc = putVersion(f, 0, kOmfProp_HEAD_Version, 2, 0);
  if (!rc) rc = putInt(f, 0, kOmfProp_HEAD_ByteOrder, kOmfType_Int16, 0x4949);
  if (!rc) rc = putTimeStamp(f, 0, kOmfProp_HEAD_LastModified, clockSeconds());
  if (!rc) rc = putEmptyArray(f, 0, kOmfProp_HEAD_DefinitionObjects);
  if (!rc) {
    // Here the version is three 32-bit integers, 12 bytes with no count in front, unlike the five
    // 16-bit fields used in the identification.
    uint8_t v[12];
    for (int i = 0; i < 3; ++i) put32(v + 4 * i, static_cast<uint32_t>(kToolkitVersion[i]));
    rc = putValue(f, 0, kOmfProp_HEAD_ToolkitVersion, kOmfType_Int32Array, v, 12);
  }
  if (!rc) rc = writeIdentification(f);
  if (!rc) rc = putEmptyArray(f, 0, kOmfProp_HEAD_Mobs);
  return rc;
}

}  // namespace

namespace {

// Tries a clip length, then a group length, then sums a sequence's components, and gives 0 if none
// is present. The depth limit ends the recursion on references that form a loop or nest too
// deeply.
int64_t lengthOf1x(File* f, uint32_t i, int depth) {
  if (depth > 64 || !f->obj(i)) return 0;
  int64_t v = 0;
  if (getIntAny(f, i, kOmfProp_CLIP_Length, &v) == OM_ERR_NONE) return v;
  if (getIntAny(f, i, kOmfProp_TRKG_GroupLength, &v) == OM_ERR_NONE) return v;
  int32_t n = 0;
  if (countElements(f, i, kOmfProp_SEQU_Sequence, &n) == OM_ERR_NONE) {
    int64_t total = 0;
    for (int32_t k = 0; k < n; ++k) {
      uint32_t c;
      // A component whose reference cannot be read adds nothing; the rest still count.
      if (getRefAt(f, i, kOmfProp_SEQU_Sequence, k, &c)) continue;
      int64_t len = lengthOf1x(f, c, depth + 1);
      // A transition overlaps its neighbours, so its length is subtracted. Clips of 50 and 40 with
      // a transition of 10 between them give 50 - 10 + 40 = 80.
      total += f->objs[c].cls == fourcc("TRAN") ? -len : len;
    }
    return total;
  }
  return 0;
}

}  // namespace

int64_t length1x(File* f, uint32_t index) { return lengthOf1x(f, index, 0); }

// Matches the full name, case included; a name outside the table gives 0, which none of the listed
// kinds uses.
int trackKindOfName(const std::string& kindName) {
  static const std::map<std::string, int> kinds = {
      {"omfi:data:Picture", 1}, {"omfi:data:PictureWithMatte", 1}, {"omfi:data:Sound", 2},
      {"omfi:data:StereoSound", 2}, {"omfi:data:Timecode", 3}, {"omfi:data:Edgecode", 4},
  };
  auto it = kinds.find(kindName);
  return it == kinds.end() ? 0 : it->second;
}

// The file stays owned by the unique_ptr until everything has succeeded, so each early return
// frees it and leaves *out null.
omfErr_t createFile(Session* s, const char* path, omfFileRev_t rev, bool append, File** out) {
  *out = nullptr;
  if (rev != kOmfRev1x && rev != kOmfRev2x) return OM_ERR_BAD_REVISION;
  if (!path || !*path) return OM_ERR_OPEN_FAILED;
  std::unique_ptr<File> f(new (std::nothrow) File);
  if (!f) return OM_ERR_NOMEMORY;
  f->session = s;
  f->rev = rev == kOmfRev1x ? kRev1 : kRev2;
  f->revision = rev;
  int rc = append ? f->bento.openAppend(path) : f->bento.createNew(path);
  if (rc == BentoTooBig) return OM_ERR_FILE_TOO_BIG;
  if (rc != BentoOk) return OM_ERR_OPEN_FAILED;
  f->serial = newSerial();
  omfErr_t err = writeHead(f.get());
  if (err) return err;
  // Registration waits until the HEAD is complete. A failure before this point therefore leaves no
  // pointer to the freed file in the registry or in the session's list.
  registerFile(f.get());
  s->files.push_back(f.get());
  *out = f.release();
  return OM_ERR_NONE;
}

namespace {

// Detaches the file from whatever else points to it, but does not delete it. Media still open here
// is dropped, not kept; closeFile has already emptied that list by the time it calls this. The
// loop relies on finishMedia taking the entry off f->media.
void unlink(File* f) {
  while (!f->media.empty()) finishMedia(f->media.back(), false);
  while (!f->streams.empty()) {
    Stream* st = f->streams.back();
    // The stream leaves the list before it is forgotten and deleted, so the list never holds a
    // freed pointer.
    f->streams.pop_back();
    forgetStream(st);
    delete st;
  }
  auto& files = f->session->files;
  files.erase(std::remove(files.begin(), files.end(), f), files.end());
  forgetFile(f);
}

// --- Write-out ----------------------------------------------------------------------------

struct Writer {
  File* f;
  explicit Writer(File* file) : f(file) {}

  // The one test for whether an object reaches the file. Every pass uses it, which keeps slots,
  // data and table entries in step; an index past the end counts as not written.
  bool written(uint32_t i) const {
    return i < f->objs.size() && !(f->objs[i].flags & (kObjDeleted | kObjUnwritten));
  }

  // References to objects that are not written go.
  void dropDeadReferences() {
    // A 1.x reference array has 8-byte entries and a 2.x one 4-byte entries, with the object id in
    // the first four bytes of each. Mob index entries take 20 bytes in both revisions, with the id
    // at offset 12.
    int width = f->v1() ? 8 : 4;
    for (uint32_t i = 0; i < f->objs.size(); ++i) {
      if (!written(i)) continue;
      auto& props = f->objs[i].props;
      for (size_t k = 0; k < props.size();) {
        Prop& p = props[k];
        if (p.type == kOmfType_ObjRef) {
          uint32_t t;
          if (p.bytes.size() < 4 || !File::indexOfBentoId(get32(reinterpret_cast<const uint8_t*>(p.bytes.data())), &t) ||
              !written(t)) {
            // A single reference to an unwritten object removes the whole property. k is not
            // advanced, because the next property has moved into this position.
            props.erase(props.begin() + static_cast<long>(k));
            continue;
          }
        } else if (p.type == kOmfType_ObjRefArray || p.type == kOmfType_MobIndex) {
          size_t step = p.type == kOmfType_MobIndex ? 20 : size_t(width);
          size_t at = p.type == kOmfType_MobIndex ? 12 : 0;
          // Arrays begin with a 16-bit count. The surviving entries are copied behind it and the
          // count is then rewritten: three references with one dead leave two entries and a count
          // of 2. An incomplete entry at the end is discarded.
          std::string kept = p.bytes.substr(0, 2);
          uint16_t n = 0;
          for (size_t pos = 2; pos + step <= p.bytes.size(); pos += step) {
            uint32_t t;
            if (File::indexOfBentoId(get32(reinterpret_cast<const uint8_t*>(p.bytes.data()) + pos + at), &t) &&
                written(t)) {
              kept.append(p.bytes, pos, step);
              ++n;
            }
          }
          // A value too short to hold a count becomes a valid empty array, so put16 has two bytes
          // to write into.
          if (kept.size() < 2) kept.assign(2, '\0');
          put16(reinterpret_cast<uint8_t*>(&kept[0]), n);
          p.bytes.swap(kept);
        }
        ++k;
      }
    }
  }

  // --- The class dictionary ---
  std::map<uint32_t, uint32_t> clsds;  // class code -> its CLSD

  // Returns the CLSD of a class code, creating it on first use. The parent is resolved first, so
  // its CLSD exists when the child refers to it and comes earlier in the dictionary. A stub
  // carries its class code but no parent, which ends the chain at a parent that is not itself
  // declared.
  omfErr_t clsdFor(uint32_t code, bool stub, uint32_t* out) {
    auto it = clsds.find(code);
    if (it != clsds.end()) return *out = it->second, OM_ERR_NONE;
    uint32_t parentClsd = 0;
    bool hasParent = false;
    if (!stub) {
      const ClassDef* d = f->session->classDef(code, f->rev);
      if (d && d->parent) {
        const ClassDef* p = f->session->classDef(d->parent, f->rev);
        bool parentDeclared = p && p->declare;
        omfErr_t rc = clsdFor(d->parent, !parentDeclared, &parentClsd);
        if (rc) return rc;
        hasParent = true;
      }
    }
    uint32_t c;
    omfErr_t rc = newObject(f, fourcc("CLSD"), &c);
    if (rc) return rc;
    if (f->v1()) {
      rc = putClassCode(f, c, kOmfProp_CLSD_ClassID, kOmfType_ObjectTag, code);
    } else {
      rc = putClassCode(f, c, kOmfProp_CLSD_Class, kOmfType_ClassID, code);
    }
    if (!rc && hasParent) rc = putRef(f, c, kOmfProp_CLSD_ParentClass, parentClsd);
    int dict = f->v1() ? kOmfProp_ClassDictionary : kOmfProp_HEAD_ClassDictionary;
    if (!rc) rc = appendRef(f, 0, dict, c);
    // Remembering the CLSD keeps a class that is both listed and someone's parent from being
    // entered twice.
    clsds[code] = c;
    *out = c;
    return rc;
  }

  // Declares the model's own classes for this revision, then those registered in the session, in
  // registration order. This adds objects, so it has to come before resolveNames fixes where the
  // name ids start.
  omfErr_t classDictionary() {
    std::vector<uint32_t> codes;
    int rev = f->rev;
    for (int i = 0; i < OmfModelClassCount; ++i) {
      const OmfModelClass& c = OmfModelClasses[i];
      if (rev == kRev1 ? (c.in1 && c.declare1) : (c.in2 && c.declare2)) codes.push_back(fourcc(c.code));
    }
    auto& reg = f->session->classes[rev == kRev1 ? 0 : 1];
    // classOrder is filtered through the table of this file's revision, so a code registered just
    // for the other one is passed over.
    for (uint32_t code : f->session->classOrder)
      if (reg.count(code)) codes.push_back(code);
    for (uint32_t code : codes) {
      uint32_t c;
      omfErr_t rc = clsdFor(code, false, &c);
      if (rc) return rc;
    }
    return OM_ERR_NONE;
  }

  // --- 1.x mobs ---
  int64_t length1x(uint32_t i) { return omfk::length1x(f, i); }

  // Completes what 1.x mobs can only know once all tracks are in place: edit rate, group length,
  // index entries and the track labels in source clips. The first pass handles the mobs and fills
  // byId; the second needs byId complete, since a clip may name a mob that comes later in the
  // object list.
  omfErr_t finishMobs1x() {
    uint32_t mobj = fourcc("MOBJ"), sclp = fourcc("SCLP");
    std::map<std::tuple<int32_t, uint32_t, uint32_t>, uint32_t> byId;
    // Group lengths and edit rates from the tracks; the mob indexes.
    Prop* comp = findProp(f, 0, kOmfProp_CompositionMobs);
    // Both indexes are cut back to a zero count and rebuilt below, so entries already there are
    // not doubled.
    if (comp) comp->bytes.assign(2, '\0');
    Prop* src = findProp(f, 0, kOmfProp_SourceMobs);
    if (src) src->bytes.assign(2, '\0');
    for (uint32_t i = 0; i < f->objs.size(); ++i) {
      if (!written(i) || f->objs[i].cls != mobj) continue;
      omfUID_t id{};
      getUID(f, i, kOmfProp_MOBJ_MobID, &id);
      byId[std::make_tuple(id.prefix, id.major, id.minor)] = i;
      int32_t n = 0;
      countElements(f, i, kOmfProp_TRKG_Tracks, &n);
      // The mob's edit rate is its first track's; its length the longest track's, in that
      // rate.
      std::vector<std::pair<int64_t, omfRational_t>> tracks;
      for (int32_t k = 0; k < n; ++k) {
        uint32_t t, c;
        if (getRefAt(f, i, kOmfProp_TRKG_Tracks, k, &t) || getRef(f, t, kOmfProp_TRAK_TrackComponent, &c)) continue;
        omfRational_t r{0, 1};
        getRational(f, c, kOmfProp_CPNT_EditRate, &r);
        tracks.emplace_back(length1x(c), r);
      }
      int64_t longest = 0;
      // A track whose rate could not be read keeps 0/1, which fails the positive tests below. As
      // the first track it leaves the mob's edit rate untouched, and lengths are then compared
      // without conversion.
      if (!tracks.empty()) {
        omfRational_t mobRate = tracks.front().second;
        if (mobRate.numerator > 0 && mobRate.denominator > 0) {
          putRational(f, i, kOmfProp_CPNT_EditRate, kOmfType_ExactEditRate, mobRate);
        }
        for (const auto& t : tracks) {
          const omfRational_t& r = t.second;
          int64_t len = t.first;
          // Rates are compared by cross-multiplying, so 30/1 and 60/2 count as equal and need no
          // conversion.
          if (r.numerator > 0 && r.denominator > 0 && mobRate.numerator > 0 && mobRate.denominator > 0 &&
              (int64_t(r.numerator) * mobRate.denominator != int64_t(mobRate.numerator) * r.denominator)) {
            // Converts to the mob's rate, rounding up so that the group covers the whole track. A
            // length of 10 at 24/1 in a 25/1 mob gives (250 + 23) / 24 = 11. The product of a
            // 64-bit length and two 32-bit factors can exceed 64 bits, hence the wider type.
            __int128 num = __int128(len) * mobRate.numerator * r.denominator;
            __int128 den = __int128(mobRate.denominator) * r.numerator;
            len = static_cast<int64_t>((num + den - 1) / den);
          }
          longest = std::max(longest, len);
        }
      }
      putInt(f, i, kOmfProp_TRKG_GroupLength, kOmfType_Long, longest);
      uint32_t desc;
      // A mob with a physical media descriptor is indexed as a source mob, any other as a
      // composition.
      bool source = getRef(f, i, kOmfProp_MOBJ_PhysicalMedia, &desc) == OM_ERR_NONE;
      omfErr_t rc = appendMobIndex(f, 0, source ? kOmfProp_SourceMobs : kOmfProp_CompositionMobs, id, i);
      if (rc) return rc;
    }
    // Source clips name tracks by their labels.
    for (uint32_t i = 0; i < f->objs.size(); ++i) {
      // Until now SourceTrack holds the track's trackID; here it is replaced by that track's label
      // number. The step must run once per file, as a second run would look up labels as if they
      // were track ids.
      if (!written(i) || f->objs[i].cls != sclp) continue;
      omfUID_t id{};
      int64_t track = 0;
      if (getUID(f, i, kOmfProp_SCLP_SourceID, &id) || getIntAny(f, i, kOmfProp_SCLP_SourceTrack, &track)) continue;
      auto it = byId.find(std::make_tuple(id.prefix, id.major, id.minor));
      // A clip whose source mob is not in this file keeps the track number it has.
      if (it == byId.end()) continue;
      int32_t n = 0;
      countElements(f, it->second, kOmfProp_TRKG_Tracks, &n);
      for (int32_t k = 0; k < n; ++k) {
        uint32_t t;
        if (getRefAt(f, it->second, kOmfProp_TRKG_Tracks, k, &t)) continue;
        if (f->objs[t].trackID == static_cast<uint32_t>(track)) {
          int64_t label = 0;
          if (getIntAny(f, t, kOmfProp_TRAK_LabelNumber, &label) == OM_ERR_NONE) {
            putInt(f, i, kOmfProp_SCLP_SourceTrack, kOmfType_Short, label);
          }
          break;
        }
      }
    }
    return OM_ERR_NONE;
  }

  // --- Names, data and the table of contents ---
  std::vector<std::string> names;           // in id order from firstNameId
  std::map<std::string, uint32_t> nameIds;
  uint32_t firstNameId = 0;

  // Gives each distinct name one id, counting up from firstNameId, so names[n] has the id
  // firstNameId + n. Property and type names share this range.
  uint32_t nameId(const std::string& n) {
    auto it = nameIds.find(n);
    if (it != nameIds.end()) return it->second;
    uint32_t id = firstNameId + static_cast<uint32_t>(names.size());
    names.push_back(n);
    nameIds[n] = id;
    return id;
  }

  // One slot per value written, objects in order: its name ids, its recording object and
  // where its bytes went (kNoOffset: in the table of contents or already in the file).
  static constexpr uint32_t kNoOffset = 0xFFFFFFFFu;
  struct Slot {
    uint32_t prop, type, record, offset;
  };
  std::vector<Slot> slots;
  std::vector<uint32_t> firstSlot;  // per object

  // Name ids start at the id the next object would have had, so no object may be created after
  // this. Slots are filled in property order: property k of object i is slots[firstSlot[i] + k],
  // which the later passes rely on, so properties must not be added or removed from here on
  // either.
  omfErr_t resolveNames() {
    firstNameId = File::bentoId(static_cast<uint32_t>(f->objs.size()));
    size_t total = 0;
    for (const Obj& o : f->objs) total += o.props.size();
    slots.reserve(total);
    firstSlot.resize(f->objs.size() + 1);
    for (uint32_t i = 0; i < f->objs.size(); ++i) {
      firstSlot[i] = static_cast<uint32_t>(slots.size());
      if (!written(i)) continue;
      for (const Prop& p : f->objs[i].props) {
        const PropDef* d = f->session->propDef(p.id, f->rev);
        const TypeDef* t = typeDef(p.type, f->rev);
        // A property or type unknown in this revision stops the write, since the table could not
        // name it.
        if (!d || !t) return OM_ERR_PROP_CHECK;
        uint32_t prop = nameId(d->name);
        slots.push_back(Slot{prop, nameId(t->name), 0, kNoOffset});
      }
    }
    firstSlot[f->objs.size()] = static_cast<uint32_t>(slots.size());
    return OM_ERR_NONE;
  }

  static omfErr_t appendErr(int rc) { return rc == BentoTooBig ? OM_ERR_FILE_TOO_BIG : OM_ERR_WRITE_FAILED; }

  // Values that do not fit in the table of contents go to the data area: every string
  // and reference array, everything longer than 4 bytes.
  omfErr_t writeData() {
    // Strings and arrays go out whatever their size: an empty array is just 2 bytes but still gets
    // an offset. Values with p.disk set are skipped because their bytes are already in the file.
    for (uint32_t i = 0; i < f->objs.size(); ++i) {
      if (!written(i)) continue;
      const auto& props = f->objs[i].props;
      for (size_t k = 0; k < props.size(); ++k) {
        const Prop& p = props[k];
        if (p.disk) continue;
        const TypeDef* t = typeDef(p.type, f->rev);
        bool outside = p.bytes.size() > 4 || t->kind == OmfTypeKind::String ||
                       t->kind == OmfTypeKind::ObjRefArray || t->kind == OmfTypeKind::MobIndex;
        if (!outside) continue;
        uint64_t at;
        int rc = f->bento.append(p.bytes.data(), p.bytes.size(), &at);
        if (rc != BentoOk) return appendErr(rc);
        slots[firstSlot[i] + k].offset = static_cast<uint32_t>(at);
      }
    }
    return OM_ERR_NONE;
  }

  std::vector<uint32_t> nameOffsets;
  uint32_t firstRecordId = 0;

  omfErr_t writeNames() {
    for (const std::string& n : names) {
      uint64_t at;
      int rc = f->bento.append(n.c_str(), n.size() + 1, &at);
      if (rc != BentoOk) return appendErr(rc);
      nameOffsets.push_back(static_cast<uint32_t>(at));
    }
    // The name list is final here, so record ids can follow directly after it; writeRecords must
    // not run earlier.
    firstRecordId = firstNameId + static_cast<uint32_t>(names.size());
    return OM_ERR_NONE;
  }

  // 2.x: every value holding references gets a recording object listing (key, object)
  // for each distinct key, one 8-byte segment per pair; the pairs of one record lie one
  // after the other in the data area.
  struct Record {
    uint32_t offset, pairs;
  };
  std::vector<Record> records;  // record ids from firstRecordId, in this order

  // Relies on dropDeadReferences having run, so the keys name written objects. An array holding A,
  // B, A gives the keys A and B and a record of two pairs, 16 bytes. An empty array gets no record
  // and its slot keeps 0.
  omfErr_t writeRecords() {
    if (f->v1()) return OM_ERR_NONE;
    std::vector<uint32_t> keys;
    std::vector<uint8_t> pairs;
    for (uint32_t i = 0; i < f->objs.size(); ++i) {
      if (!written(i)) continue;
      const auto& props = f->objs[i].props;
      for (size_t k = 0; k < props.size(); ++k) {
        const Prop& p = props[k];
        keys.clear();
        const uint8_t* b = reinterpret_cast<const uint8_t*>(p.bytes.data());
        if (p.type == kOmfType_ObjRef && p.bytes.size() == 4) {
          keys.push_back(get32(b));
        } else if (p.type == kOmfType_ObjRefArray) {
          for (size_t pos = 2; pos + 4 <= p.bytes.size(); pos += 4) keys.push_back(get32(b + pos));
          // Each key once, in the order first stored.
          std::vector<uint32_t> seen(keys);
          std::sort(seen.begin(), seen.end());
          // Sorting a copy finds duplicates cheaply; the slower search that preserves order runs
          // only when there are some.
          if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
            std::vector<uint32_t> once;
            for (uint32_t key : keys)
              if (std::find(once.begin(), once.end(), key) == once.end()) once.push_back(key);
            keys.swap(once);
          }
        }
        if (keys.empty()) continue;
        pairs.resize(keys.size() * 8);
        for (size_t n = 0; n < keys.size(); ++n) {
          put32(&pairs[n * 8], keys[n]);
          put32(&pairs[n * 8 + 4], keys[n]);  // the key is the object's id
        }
        uint64_t at;
        int rc = f->bento.append(pairs.data(), pairs.size(), &at);
        if (rc != BentoOk) return appendErr(rc);
        slots[firstSlot[i] + k].record = firstRecordId + static_cast<uint32_t>(records.size());
        records.push_back(Record{static_cast<uint32_t>(at), static_cast<uint32_t>(keys.size())});
      }
    }
    return OM_ERR_NONE;
  }

  // The first id after the last record, and so the next one free; valid once writeRecords is done.
  uint32_t seed() const { return firstRecordId + static_cast<uint32_t>(records.size()); }

  // Builds the whole table from the slots and offsets without changing them, which lets run call
  // it twice. Entries are added in rising id order: the container's own values on id 1, then
  // objects, names and records.
  std::vector<uint8_t> toc(uint64_t tocOffset, uint64_t tocSize) {
    BentoToc t(f->v1());
    uint8_t b[4];
    auto imm = [&](uint32_t v) {
      put32(b, v);
      return bentoImmediate(b, 4);
    };
    BentoSegment s;
    s = imm(seed());
    t.value(1, 2, 19, 0, &s, 1);
    s = imm(0x10000);
    t.value(1, 3, 19, 0, &s, 1);
    s = BentoSegment{static_cast<uint32_t>(tocOffset), static_cast<uint32_t>(tocSize), false};
    t.value(1, 4, 19, 0, &s, 1);
    // This range covers the file from its start to 24 bytes past the table, the same end that run
    // checks against the size limit.
    s = BentoSegment{0, static_cast<uint32_t>(tocOffset + tocSize + 24), false};
    t.value(1, 5, 19, 0, &s, 1);
    s = imm(0);
    t.value(1, 6, 19, 0, &s, 1);
    for (uint32_t i = 0; i < f->objs.size(); ++i) {
      if (!written(i)) continue;
      uint32_t id = File::bentoId(i);
      const auto& props = f->objs[i].props;
      for (size_t k = 0; k < props.size(); ++k) {
        const Prop& p = props[k];
        const Slot& sl = slots[firstSlot[i] + k];
        // A value already in the file keeps its segments, however many there are, so its bytes are
        // not copied.
        if (p.disk && !p.disk->segs.empty()) {
          t.value(id, sl.prop, sl.type, sl.record, p.disk->segs.data(), p.disk->segs.size());
          continue;
        }
        if (sl.offset != kNoOffset) {
          s = BentoSegment{sl.offset, static_cast<uint32_t>(p.bytes.size()), false};
        } else {
          // Without an offset the value is at most 4 bytes long and is stored in the table entry
          // itself.
          s = bentoImmediate(reinterpret_cast<const uint8_t*>(p.bytes.data()), static_cast<uint32_t>(p.bytes.size()));
        }
        t.value(id, sl.prop, sl.type, sl.record, &s, 1);
      }
    }
    for (size_t n = 0; n < names.size(); ++n) {
      // Type names are told from property names by the lower-case "omfi:" prefix; the comparison
      // is case-sensitive and also works on names shorter than five characters.
      bool isType = names[n].compare(0, 5, "omfi:") == 0;
      s = BentoSegment{nameOffsets[n], static_cast<uint32_t>(names[n].size() + 1), false};
      t.value(firstNameId + static_cast<uint32_t>(n), isType ? 23 : 24, 21, 0, &s, 1);
    }
    std::vector<BentoSegment> segs;
    for (size_t r = 0; r < records.size(); ++r) {
      segs.resize(records[r].pairs);
      // Each pair is a segment of its own: three pairs at offset 1000 give segments at 1000, 1008
      // and 1016.
      for (uint32_t n = 0; n < records[r].pairs; ++n) segs[n] = BentoSegment{records[r].offset + 8 * n, 8, false};
      t.value(firstRecordId + static_cast<uint32_t>(r), 31, 32, 0, segs.data(), segs.size());
    }
    return t.finish();
  }

  // Steps that add objects or properties come first, then dead references are dropped, and only
  // then are ids and slots fixed. Any failure returns at once and leaves the cleanup to closeFile.
  omfErr_t run() {
    omfErr_t rc = OM_ERR_NONE;
    uint32_t now = clockSeconds();
    rc = putTimeStamp(f, 0, f->v1() ? kOmfProp_LastModified : kOmfProp_HEAD_LastModified, now);
    if (!rc) rc = classDictionary();
    if (!rc && f->v1()) rc = finishMobs1x();
    if (rc) return rc;
    dropDeadReferences();
    if ((rc = resolveNames()) || (rc = writeData()) || (rc = writeNames()) || (rc = writeRecords())) return rc;
    uint64_t tocOffset;
    int b = f->bento.alignForToc(&tocOffset);
    if (b != BentoOk) return b == BentoTooBig ? OM_ERR_FILE_TOO_BIG : OM_ERR_WRITE_FAILED;
    // The table's size does not depend on the two values that name it: one pass to learn
    // it, one to write.
    size_t tocSize = toc(tocOffset, 0).size();
    std::vector<uint8_t> bytes = toc(tocOffset, tocSize);
    // The sum is taken in 64 bits before anything of the table is written, since the offsets
    // inside it are stored in 32 bits.
    if (tocOffset + bytes.size() + 24 > BentoFile::kLimit) return OM_ERR_FILE_TOO_BIG;
    b = f->bento.finish(bytes, tocOffset, f->v1());
    if (b == BentoTooBig) return OM_ERR_FILE_TOO_BIG;
    return b == BentoOk ? OM_ERR_NONE : OM_ERR_WRITE_FAILED;
  }
};

}  // namespace

// Open media is ended and kept before the Writer runs, so what it adds is part of the output. If
// the file is already marked failed, nothing is written and the result is a write error.
omfErr_t closeFile(File* f) {
  while (!f->media.empty()) finishMedia(f->media.front(), true);
  omfErr_t rc = f->failed ? OM_ERR_WRITE_FAILED : OM_ERR_NONE;
  if (!rc) {
    Writer w(f);
    rc = w.run();
  }
  // The container is abandoned on any error, while f still exists; f must not be used after this
  // function returns, even on failure.
  if (rc) f->bento.abandon();
  unlink(f);
  delete f;
  return rc;
}

// Unlike closeFile, this leaves open media to unlink, which drops it, and no Writer runs.
void abandonFile(File* f) {
  f->bento.abandon();
  unlink(f);
  delete f;
}

}  // namespace omfk
