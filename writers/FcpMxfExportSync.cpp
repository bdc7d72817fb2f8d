// The MXF writer's reading forms: re-linking the composition to an existing
// MXF file, listing the tracks a file has that a mob lacks, and finding the
// index table of a closed file.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "aaf/src/AafUtils.h"
#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "share/Plog.h"
#include "share/str/CStr.h"
#include "writers/FcpMxfExport.h"

namespace {

// Identities are compared as raw bytes, so two count as the same when the whole structure agrees;
// the map keys in FollowChangedMobIds() rest on the same rule.
bool sameId(const aafMobID_t& a, const aafMobID_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The nil identity has all bytes zero. referencedIds() drops it, since a reference to it leads to
// no mob.
bool nilId(const aafMobID_t& id) {
  static const aafMobID_t nil{};
  return sameId(id, nil);
}

// The label of a slot: kind, slot id and physical number; a dot between the
// numbers when one has two digits, so that no two slots share a label.
std::string trackLabel(char kind, uint32_t slotId, uint32_t physical) {
  char text[40];
  // Slot 1 with physical number 12 gives "V1.12" and slot 11 with physical number 2 gives "V11.2";
  // without the dot both would read "V112". Slot 2 with physical number 1 keeps the short form,
  // "A21" for sound.
  if (slotId < 10 && physical < 10) {
    std::snprintf(text, sizeof text, "%c%u%u", kind, unsigned(slotId), unsigned(physical));
  } else {
    std::snprintf(text, sizeof text, "%c%u.%u", kind, unsigned(slotId), unsigned(physical));
  }
  return text;
}

// Splits at white space, so runs of blanks leave no empty words; a null text gives an empty list.
std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text ? text : "");
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction.

FcpMxfExport::FcpMxfExport(FcpExportContext* ctx, DFile* file, FcpBaseExport* composition, FcpBaseFileClip* walkClip,
                           FcpFileInfo* record, uint32_t slotId, uint32_t what)
    : FcpAafExport(ctx, nullptr, kReadOptions) {
  reading_ = true;
  // synchronise() opens the file through path, so the members are filled before it is called.
  path = file;
  parent = composition;
  clip = walkClip;
  sourceRecord = record;
  // An exception ends here: the object is still constructed, the failure goes to the log, and
  // changes made to the composition before the throw stay in place.
  try {
    synchronise(walkClip, record, slotId, what);
  } catch (...) {
    plog(log, "** mxf sync %s failed %x\n", "library", unsigned(AAFRESULT_FAIL));
  }
}

// Leaves in labels the tracks of the file that mob lacks. A throw is logged, and labels keeps what
// inspect() had written by then.
FcpMxfExport::FcpMxfExport(FcpExportContext* ctx, DFile* file, uintptr_t mob, CStr* labels)
    : FcpAafExport(ctx, nullptr, kReadOptions) {
  reading_ = true;
  path = file;
  try {
    inspect(mob, labels);
  } catch (...) {
    plog(log, "** mxf inspection of '%s' failed\n", file ? file->hfsPath() : "");
  }
}

FcpMxfExport::FcpMxfExport(FcpExportContext* ctx, DFile* file, int64_t position)
    : FcpAafExport(ctx, nullptr, kReadOptions) {
  reading_ = true;
  path = file;
  indexPosition = position;
  // The found position replaces the asked one when the search returns 0. With a null file or a
  // failed search indexFound is false and indexPosition keeps the caller's value.
  int64_t found = position;
  indexFound = file && LocateIndexTable(file->posixPath(), position, &found) == 0;
  indexPosition = indexFound ? found : position;
  plog(log, "%s index table pos 0x%08x\n", indexFound ? "  " : "**", unsigned(uint64_t(indexPosition)));
}

// ---------------------------------------------------------------------------
// The file and its mobs.

int32_t FcpMxfExport::OpenMxfFileRead(FcpExportContext*, DFile* where) {
  // 127 means that no file was opened. synchronise() answers it with a warning, whereas an error
  // from the header or the dictionary is returned as it is and goes to the log.
  if (!where) return 127;
  AafWideText wide(where->posixPath());
  IAAFFile* opened = nullptr;
  AAFRESULT result = AAFFileOpenExistingRead(wide, 0, &opened);
  // A nonzero result still counts as an open file when a file object came back, except for these
  // two codes.
  if (result != -2804 && result != -1 && opened) {
    // The member takes the reference before the header is read, so a header or dictionary error
    // leaves the file open with opened_ set.
    file = opened;
    opened_ = true;
    plog(log, "   opening file '%s' %x\n", where->hfsPath(), unsigned(result));
    AAFRESULT hr = file->GetHeader(&header);
    if (hr == 0) hr = header->GetDictionary(&dictionary);
    return hr;
  }
  plog(log, "** file '%s' open failure 0x%x\n", where->hfsPath(), unsigned(result));
  const char* why = AAFGetLastErrorText();
  if (why && *why) plog(log, "** %s\n", why);
  // A file object that came with a refusing result is not kept in the member, so its reference is
  // given back here.
  if (opened) opened->Release();
  return 127;
}

// Walks the master mobs of the open file and hands out, with their references, a master mob, the
// source mob behind its slot slotId and the tape mob behind that. The outputs are nulled first, so
// they stay null on failure. A missing tape is no failure: the result is 0 and tapeOut stays null.
int32_t FcpMxfExport::FindMasterMob(uint32_t slotId, IAAFMasterMob** masterOut, IAAFSourceMob** sourceOut,
                                    IAAFSourceMob** tapeOut) {
  if (!masterOut) return AAFRESULT_NULL_PARAM;
  *masterOut = nullptr;
  if (sourceOut) *sourceOut = nullptr;
  if (tapeOut) *tapeOut = nullptr;
  if (!header) return AAFRESULT_NOT_OPEN;
  aafSearchCrit_t criteria{};
  criteria.searchTag = kAAFByMobKind;
  criteria.tags.mobKind = kAAFMasterMob;
  AafPtr<IEnumAAFMobs> mobs;
  AAFRESULT hr = header->GetMobs(&criteria, mobs.out());
  if (hr != 0) return hr;
  AafPtr<IAAFMasterMob> keptMaster;
  AafPtr<IAAFSourceMob> keptSource, keptTape;
  AafPtr<IAAFMob> mob;
  while (mobs->NextOne(mob.out()) == 0) {
    AafPtr<IAAFMasterMob> master;
    if (AAF_QUERY(master, mob.unknown(), IAAFMasterMob) != 0) continue;
    // Without sourceOut the first master mob is the answer and slotId plays no part; inspect()
    // calls it this way. Past this point sourceOut is known to be set, which the unguarded write
    // at the end relies on.
    if (!sourceOut) {
      *masterOut = master.detach();
      return 0;
    }
    AafPtr<IAAFSourceMob> source;
    // The fallback is for slot 1 alone. Another slot that leads to no source mob makes the walk
    // pass on to the next master mob.
    if (FindMasterSlotSourceMob(master.unknown(), slotId, source.out()) != 0 && slotId == 1) {
      // The picture of a file that numbers its tracks otherwise (ffmpeg
      // puts a timecode track first): its first picture slot that leads to
      // a source mob of the file.
      AafPtr<IEnumAAFMobSlots> slots;
      AafPtr<IAAFMobSlot> slot;
      if (mob->GetSlots(slots.out()) == 0) {
        while (!source && slots->NextOne(slot.out()) == 0) {
          aafSlotID_t id = 0;
          AafPtr<IAAFDataDef> kind;
          aafBoolean_t picture = 0;
          if (slot->GetSlotID(&id) != 0 || slot->GetDataDef(kind.out()) != 0 || kind->IsPictureKind(&picture) != 0 ||
              !picture)
            continue;
          // A picture slot whose source mob is not found leaves source empty, which keeps the loop
          // going to the next slot.
          if (FindMasterSlotSourceMob(master.unknown(), id, source.out()) != 0) source.reset();
        }
      }
    }
    if (!source) continue;
    AafPtr<IAAFSourceMob> tape;
    // The tape is looked up behind slot 1 of the source mob, whatever slotId was asked for.
    if (tapeOut && FindSlotSourceMob(source.unknown(), 1, tape.out()) != 0) tape.reset();
    keptMaster = std::move(master);
    keptSource = std::move(source);
    keptTape = std::move(tape);
    // Without tapeOut the first match ends the walk. With it the walk goes on and a later match
    // replaces the kept three together, so master, source and tape come from the same chain.
    if (!tapeOut) break;
  }
  if (!keptMaster) return AAFRESULT_MOB_NOT_FOUND;
  *masterOut = keptMaster.detach();
  *sourceOut = keptSource.detach();
  if (tapeOut) *tapeOut = keptTape.detach();
  return 0;
}

// Copies the name by way of a local buffer. A source without a name is an error here, so the
// target keeps the name it has.
int32_t FcpMxfExport::CopyMobName(IAAFMob* target, IAAFMob* source) {
  if (!target || !source) return AAFRESULT_NULL_PARAM;
  aafUInt32 size = 0;
  AAFRESULT hr = source->GetNameBufLen(&size);
  if (hr == 0 && size == 0) hr = AAFRESULT_PROP_NOT_PRESENT;
  std::vector<aafCharacter> name;
  if (hr == 0) {
    // The name's bytes rounded up to whole 4 bytes, and 4 more.
    aafUInt32 bytes = (size + 3) / 4 * 4 + 4;
    // A size of 10 gives 12 + 4 = 16 bytes, then one more character. The buffer is filled with
    // zeros, so the text stays terminated even if GetName() writes no end mark.
    name.assign(bytes / sizeof(aafCharacter) + 1, 0);
    hr = source->GetName(name.data(), aafUInt32(name.size() * sizeof(aafCharacter)));
  }
  if (hr != 0) {
    plog(log, "** mob name failed %d %x\n", int(size), unsigned(hr));
    return hr;
  }
  return target->SetName(name.data());
}

// The same copy for callers that hold other interfaces of the mobs. Both must yield IAAFMob, else
// the first error is returned and no name is touched.
int32_t FcpMxfExport::CopyMobName(IUnknown* target, IUnknown* source) {
  AafPtr<IAAFMob> to, from;
  AAFRESULT hr = AAF_QUERY(to, target, IAAFMob);
  if (hr == 0) hr = AAF_QUERY(from, source, IAAFMob);
  if (hr == 0) hr = CopyMobName(to.get(), from.get());
  return hr;
}

// Edits the blank-separated list in labels in place: with add the mob's tracks join it, without
// add they are taken out. The list is written back at the end, so an early error return leaves it
// unchanged.
int32_t FcpMxfExport::ListTrackLabels(IAAFMob* mob, CStr* labels, bool add) {
  if (!mob || !labels) return AAFRESULT_NULL_PARAM;
  std::vector<std::string> found;
  AafPtr<IEnumAAFMobSlots> slots;
  AAFRESULT hr = mob->GetSlots(slots.out());
  if (hr != 0) return hr;
  AafPtr<IAAFMobSlot> slot;
  while (slots->NextOne(slot.out()) == 0) {
    aafUInt32 physical = 0;
    aafSlotID_t id = 0;
    // A slot without a physical track number, or with number 0, gets no label.
    if (slot->GetPhysicalNum(&physical) != 0 || physical == 0 || slot->GetSlotID(&id) != 0) continue;
    AafPtr<IAAFDataDef> kind;
    if (slot->GetDataDef(kind.out()) != 0) continue;
    // The flags start at 0 and the results of the three queries are not looked at, so a failed
    // query counts as "not this kind". A slot of none of the three kinds is left out.
    aafBoolean_t picture = 0, sound = 0, timecode = 0;
    kind->IsPictureKind(&picture);
    kind->IsSoundKind(&sound);
    kind->IsTimecodeKind(&timecode);
    char letter = picture ? 'V' : sound ? 'A' : timecode ? 'T' : 0;
    if (letter) found.push_back(trackLabel(letter, uint32_t(id), physical));
  }
  std::vector<std::string> text = words(labels->getString());
  // Labels already in the list keep their place and are not repeated; new ones follow in slot
  // order.
  if (add) {
    for (const std::string& label : found)
      if (std::find(text.begin(), text.end(), label) == text.end()) text.push_back(label);
  } else {
    // Removal takes out each occurrence of a label and keeps the order of the rest.
    std::set<std::string> gone(found.begin(), found.end());
    std::vector<std::string> kept;
    for (const std::string& label : text)
      if (!gone.count(label)) kept.push_back(label);
    text.swap(kept);
  }
  std::string joined;
  for (const std::string& label : text) joined += (joined.empty() ? "" : " ") + label;
  *labels = joined.c_str();
  return 0;
}

// The identities the referencing mob's slots refer to (each slot's first
// source clip), without repeats and the nil identity.
static std::vector<aafMobID_t> referencedIds(IAAFMob* mob) {
  // The list is complete before a caller changes any reference, so the slots are not altered while
  // they are being enumerated.
  std::vector<aafMobID_t> ids;
  AafPtr<IEnumAAFMobSlots> slots;
  if (!mob || mob->GetSlots(slots.out()) != 0) return ids;
  AafPtr<IAAFMobSlot> slot;
  while (slots->NextOne(slot.out()) == 0) {
    aafSourceRef_t ref{};
    // A slot without a readable source reference is passed over, not treated as an error.
    if (FcpAafExport::SlotSourceReference(slot.get(), &ref) != 0 || nilId(ref.sourceID)) continue;
    bool seen = false;
    for (const aafMobID_t& id : ids) seen = seen || sameId(id, ref.sourceID);
    if (!seen) ids.push_back(ref.sourceID);
  }
  return ids;
}

// Gives mob the new identity and the referencing mob's references follow
// it. A source mob that refers to the mob by an identity the mob no longer
// has (an earlier sync gave it another: two records share a tape mob, or
// the channels of one record) is made to refer to the mob's identity as it
// is; a new identity that another mob already has (AAFRESULT_DUPLICATE_MOBID)
// leaves the mob as it is and, for a source mob, every slot's reference
// goes to that other mob.
int32_t FcpMxfExport::SyncMobId(IAAFMob* referencing, IAAFMob* mob, const aafMobID_t& newId) {
  if (!referencing || !mob) return AAFRESULT_NULL_PARAM;
  aafMobID_t old{};
  AAFRESULT hr = mob->GetMobID(&old);
  if (hr != 0) return hr;
  AafPtr<IAAFSourceMob> sourceMob;
  bool sourceReferencing = AAF_QUERY(sourceMob, referencing, IAAFSourceMob) == 0;
  std::vector<aafMobID_t> held;
  if (sourceReferencing) {
    held = referencedIds(referencing);
    bool current = false;
    for (const aafMobID_t& id : held) current = current || sameId(id, old);
    // Say two file mobs refer to tape T0. The first sync renames the tape to T1 and moves its own
    // file mob's reference. For the second file mob, old is T1 but held is {T0}, so its reference
    // goes to T1 and newId is not used. The duplicate code tells the caller that the identity was
    // already set.
    if (!held.empty() && !current) {
      for (const aafMobID_t& id : held) referencing->ChangeRef(id, old);
      return AAFRESULT_DUPLICATE_MOBID;
    }
  }
  hr = mob->SetMobID(newId);
  if (hr == 0) {
    // Only the references of the one referencing mob are moved here. The change is noted with the
    // composition's writer so that FollowChangedMobIds() can move those of the other mobs.
    if (FcpAafExport* composition = compositionWriter()) composition->NoteMobIdChanged(old, newId);
    return referencing->ChangeRef(old, newId);
  }
  // held was read before the attempt, so it still names what the slots refer to. A referencing mob
  // that is no source mob keeps its references.
  if (hr == AAFRESULT_DUPLICATE_MOBID && sourceReferencing) {
    for (const aafMobID_t& id : held)
      if (!sameId(id, newId)) referencing->ChangeRef(id, newId);
  }
  return hr;
}

// Setting an identity to the value it already has is not recorded, as there is nothing to follow.
void FcpAafExport::NoteMobIdChanged(const aafMobID_t& old, const aafMobID_t& now) {
  if (!sameId(old, now)) changedMobIds.emplace_back(old, now);
}

// Moves references that still name an old identity to the mob's latest one, over all mobs of the
// header. Without a header, or when the mobs can't be listed, the recorded changes are kept for a
// later call.
void FcpAafExport::FollowChangedMobIds() {
  if (changedMobIds.empty() || !header) return;
  auto key = [](const aafMobID_t& id) { return std::string(reinterpret_cast<const char*>(&id), sizeof id); };
  std::unordered_map<std::string, aafMobID_t> renamed;
  // If one identity was changed more than once, its last change wins, as later entries overwrite
  // earlier ones.
  for (const auto& change : changedMobIds) renamed[key(change.first)] = change.second;
  // An identity changed twice ends at the last one; a loop of changes
  // stops after as many steps as there are changes.
  auto current = [&](aafMobID_t id) {
    for (size_t steps = 0; steps <= changedMobIds.size(); ++steps) {
      // With the changes A to B and B to C, a reference to A is looked up twice and becomes C, so
      // the references need one ChangeRef() and not one for each change.
      auto at = renamed.find(key(id));
      if (at == renamed.end()) break;
      id = at->second;
    }
    return id;
  };
  AafPtr<IEnumAAFMobs> mobs;
  if (header->GetMobs(nullptr, mobs.out()) != 0) return;
  int followed = 0;
  AafPtr<IAAFMob> mob;
  while (mobs->NextOne(mob.out()) == 0) {
    for (const aafMobID_t& id : referencedIds(mob.get())) {
      if (!renamed.count(key(id))) continue;
      aafMobID_t now = current(id);
      // A chain that leads back to its start needs no change and is not counted.
      if (!sameId(now, id) && mob->ChangeRef(id, now) == 0) ++followed;
    }
  }
  if (followed) plog(log, "   %d mob references follow synchronised identities\n", followed);
  // The changes are used up, so a second call does nothing until new ones are noted.
  changedMobIds.clear();
}

// ---------------------------------------------------------------------------
// Synchronisation and inspection.

void FcpMxfExport::synchronise(FcpBaseFileClip* walkClip, FcpFileInfo* record, uint32_t slotId, uint32_t what) {
  int32_t r = OpenMxfFileRead(context, path);
  if (r == 127) {
    reportWarning(328, path ? path->hfsPath() : nullptr);
    return;
  }
  if (r != 0) {
    plog(log, "** mxf sync %s failed %x\n", "file open", unsigned(r));
    return;
  }
  AafPtr<IAAFMasterMob> fileMaster;
  AafPtr<IAAFSourceMob> fileSource, fileTape;
  // The result is 0 even when the file has no tape mob, so fileTape is tested before each use
  // below.
  r = FindMasterMob(slotId, fileMaster.out(), fileSource.out(), fileTape.out());
  if (r != 0) {
    plog(log, "** mxf mob query failed %x\n", unsigned(r));
    return;
  }
  FcpAafExport* aaf = compositionWriter();
  if (!aaf || !record) {
    plog(log, "** mxf sync %s failed %x\n", "composition", unsigned(AAFRESULT_NOINTERFACE));
    return;
  }
  uintptr_t compositionMaster = record->getMasterMob(walkClip);
  uintptr_t compositionFile = record->getChannelId(int(slotId), walkClip);
  uintptr_t compositionTape = record->getMobId();
  AafPtr<IAAFMob> masterMob, fileMob, tapeMob;
  // The query results are not looked at: a handle that yields no mob leaves its pointer empty, and
  // the steps below test the pointers they need.
  AAF_QUERY(masterMob, fromHandle(compositionMaster), IAAFMob);
  AAF_QUERY(fileMob, fromHandle(compositionFile), IAAFMob);
  AAF_QUERY(tapeMob, fromHandle(compositionTape), IAAFMob);

  // The identities go down the chain: master mob, then file mob with the master mob referring to
  // it, then tape mob with the file mob referring to it.
  if (what & kSyncIdentities) {
    TarnMobID id;
    aafMobID_t oldMaster{};
    if (GetMobID(toHandle(fileMaster.unknown()), &id, nullptr) == 0 && masterMob &&
        masterMob->GetMobID(&oldMaster) == 0) {
      r = aaf->SetMobID(compositionMaster, &id, nullptr);
      if (r == AAFRESULT_DUPLICATE_MOBID) plog(log, "   MMOB id already set\n");
      // The old identity was read before the change, and the new one is read back from the mob, so
      // the noted pair holds what the mob really carries.
      aafMobID_t now{};
      if (r == 0 && masterMob->GetMobID(&now) == 0) aaf->NoteMobIdChanged(oldMaster, now);
    }
    AafPtr<IAAFMob> file;
    aafMobID_t sourceId{};
    if (AAF_QUERY(file, fileSource.unknown(), IAAFMob) == 0 && file->GetMobID(&sourceId) == 0 && masterMob &&
        fileMob)
      SyncMobId(masterMob.get(), fileMob.get(), sourceId);
    AafPtr<IAAFMob> tape;
    aafMobID_t tapeId{};
    if (fileTape && AAF_QUERY(tape, fileTape.unknown(), IAAFMob) == 0 && tape->GetMobID(&tapeId) == 0 &&
        fileMob && tapeMob) {
      r = SyncMobId(fileMob.get(), tapeMob.get(), tapeId);
      if (r == AAFRESULT_DUPLICATE_MOBID) plog(log, "   tape SMOB id already set\n");
    }
  }

  if (what & kSyncDescriptor) {
    AafPtr<IAAFEssenceDescriptor> composition;
    r = aaf->GetEssenceDescriptor(fromHandle(compositionMaster), 1, composition.out());
    if (r == AAFRESULT_SLOT_NOT_FOUND) plog(log, "   no video slot\n");
    // The file's picture: behind its master mob's slot 1, or the file mob
    // found for the track when that is a picture (files whose slot 1 is a
    // timecode track).
    AafPtr<IAAFEssenceDescriptor> fromFile;
    int32_t found = GetEssenceDescriptor(fileMaster.unknown(), 1, fromFile.out());
    AafPtr<IAAFDigitalImageDescriptor> picture;
    // The fallback is taken when slot 1 gives no descriptor or one that is not a picture. For a
    // sound track the file mob's own descriptor fails the picture query too, and fromFile stays as
    // it was.
    if (found != 0 || AAF_QUERY(picture, fromFile.unknown(), IAAFDigitalImageDescriptor) != 0) {
      AafPtr<IAAFEssenceDescriptor> own;
      if (fileSource->GetEssenceDescriptor(own.out()) == 0 &&
          AAF_QUERY(picture, own.unknown(), IAAFDigitalImageDescriptor) == 0) {
        fromFile = std::move(own);
        found = 0;
      }
    }
    if (found == AAFRESULT_MOB_NOT_FOUND) plog(log, "   no video descriptor\n");
    if (composition && fromFile && found == 0) {
      r = CopyImageDescriptor(composition.unknown(), fromFile.unknown());
      if (r != 0) plog(log, "** mxf cdci sync failed %x\n", unsigned(r));
    }
  }

  if ((what & kSyncMasterName) && masterMob) CopyMobName(masterMob.unknown(), fileMaster.unknown());
  // The tape name needs a tape mob on both sides; when either is absent the step is left out
  // without a message.
  if ((what & kSyncTapeName) && fileTape && tapeMob) CopyMobName(tapeMob.unknown(), fileTape.unknown());
}

void FcpMxfExport::inspect(uintptr_t mob, CStr* labels) {
  // When the file can't be opened or has no master mob, labels stays as the caller passed it.
  if (!labels || OpenMxfFileRead(context, path) != 0) return;
  AafPtr<IAAFMasterMob> master;
  if (FindMasterMob(1, master.out()) != 0) return;
  AafPtr<IAAFMob> fileMaster;
  if (AAF_QUERY(fileMaster, master.unknown(), IAAFMob) == 0) ListTrackLabels(fileMaster.get(), labels, true);
  AafPtr<IAAFMob> given;
  // The order matters: the file's labels are added first, then the mob's are removed. With V11,
  // A21 and A32 in the file and V11 and A21 in the mob, an empty list ends as "A32". With no mob
  // given the file's whole list stays.
  if (mob && AAF_QUERY(given, fromHandle(mob), IAAFMob) == 0) ListTrackLabels(given.get(), labels, false);
}
