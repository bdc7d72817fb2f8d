// The OMF writer: the composition's mobs, tracks, segments, effects,
// values, attributes, private properties and mob identities.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "model/ClipSegmentRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpCmobTrack.h"
#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "model/FcpSequence.h"
#include "share/Rates.h"
#include "share/TarnMobID.h"
#include "writers/FcpOmfExport.h"

namespace {

// Reads element `index` out of the record's inline value bytes, treated as an array of T. The copy
// goes through memcpy because those bytes need not be aligned for T. An element that would run
// past the end of the buffer gives a zero T: a float at index 3, for instance, needs at least 16
// bytes. T may also be a pointer, in which case the bytes hold an address and not the data itself.
template <class T>
T readValue(const FcpValueRecord& record, int index) {
  T v{};
  if (size_t(index + 1) * sizeof(T) <= sizeof record.value) std::memcpy(&v, record.value + index * sizeof(T), sizeof(T));
  return v;
}

// An OMF rational as stored (numerator, denominator; little-endian like the
// file).
void putRational(std::vector<uint8_t>& out, double value) {
  // Appends exactly eight bytes, numerator first. The two words are copied in the host's own byte
  // order, so the stored form is little-endian only on a little-endian host.
  Rational r = doubleToRational(value);
  int32_t words[2] = {r.numerator, r.denominator};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(words);
  out.insert(out.end(), p, p + sizeof words);
}

// Takes the mob identity from the reference itself. CreateSourceClip, by contrast, asks the target
// mob for its identity and uses only the slot and start of the reference.
omfSourceRef_t sourceRefOf(const FcpSourceRef& ref) {
  omfSourceRef_t s{};
  s.sourceID.prefix = int32_t(ref.mobId.prefix());
  s.sourceID.major = ref.mobId.major();
  s.sourceID.minor = ref.mobId.minor();
  s.sourceTrackID = ref.slotId;
  s.startTime = ref.start;
  return s;
}

// Either media option is enough, whichever kind of track is being written. trackRate and
// CreatePulldownSourceClip both rest on this test, so their rate handling switches together.
bool mediaProcessed(uint32_t options) { return (options & (OptAudioMedia | OptVideoMedia)) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Helpers.

omfErr_t FcpOmfExport::writePrivateInt32(omfObject_t object, int word, int32_t value) {
  // The word is the program's own number for a private property; PrivateProperty turns it into the
  // OMF property under which this file stores it.
  return OmfWriteInt32(file, object, PrivateProperty(word), value);
}

omfErr_t FcpOmfExport::writePrivateString(omfObject_t object, int word, const char* text) {
  // A null text is stored as an empty string, so the property is written either way.
  return OmfWriteString(file, object, PrivateProperty(word), kOmfType_String, text ? text : "");
}

omfErr_t FcpOmfExport::writeLength(omfObject_t object, omfProperty_t property, int64_t value) {
  // Revision 0 stores lengths as 32-bit integers, so a value must fit that range there; the other
  // revisions use the OMF length type.
  if (revision == 0) return OmfWriteInt(file, object, property, kOmfType_Int32, value);
  return OmfWriteLength(file, object, property, value);
}

// Changes the rate only when no media option is set and the nominal rate is 24. A 25/1 edit rate
// comes back untouched whatever the options are.
Rational FcpOmfExport::trackRate(Rational editRate) const {
  // Media made by the export keeps the clips' own rate; referenced media is
  // counted at the rate of its timecode.
  if (mediaProcessed(options) || nominalFps(editRate.numerator, editRate.denominator) != 24) return editRate;
  // Without preferences the timecode rate falls back to 30. CreatePulldownSourceClip uses the same
  // fallback, and the two must agree for track rates and clip lengths to be counted alike.
  FcpPreferences* prefs = exportContext().preferences;
  int fps = prefs ? prefs->currentMediaTcFps() : 30;
  return ntscTimebaseToRational(true, fps, false);
}

// Common end of the methods that put a track on a mob. It uses the rate it is given; a caller that
// wants the timecode's rate applies trackRate first.
omfErr_t FcpOmfExport::appendTrack(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin,
                                   uint32_t trackId, uintptr_t* slot) {
  omfTrackObj_t track = nullptr;
  omfErr_t result = OmfMobAppendTrack(file, fromHandle(mob), omfRational_t{editRate.numerator, editRate.denominator},
                                      fromHandle(segment), origin, trackId, nullptr, &track);
  // A caller that asks for the slot gets zero on failure, never a stale handle.
  if (slot) *slot = result == 0 ? toHandle(track) : 0;
  return result;
}

// Finds or makes an effect definition, keyed by id alone. When the id is already in the file, the
// name, description and time warp flag passed here are ignored and the existing definition is
// used.
omfErr_t FcpOmfExport::effectDef(const char* id, const char* name, const char* description, bool timeWarp,
                                 omfEDefObj_t* def) {
  *def = nullptr;
  // A failed lookup is not reported: it only means the definition has to be made, and the result
  // of making it is what the caller sees.
  if (OmfEffectDefLookup(file, id, def) == 0 && *def) return 0;
  return OmfEffectDefNew(file, id, name, description, nullptr, timeWarp, def);
}

// Gives an effect one constant argument in three steps: find or make the data kind, make a
// constant of `length` holding the raw bytes, then attach it under the argument number. Each step
// runs only if the one before succeeded, and the first lasting error is returned. The bytes must
// already be laid out as the kind requires.
omfErr_t FcpOmfExport::constantSlot(omfSegObj_t effect, int32_t argument, const char* kindName, int64_t length,
                                    const void* bytes, int64_t size) {
  omfDDefObj_t kind = nullptr;
  omfErr_t result = OmfDatakindLookup(file, kindName, &kind);
  if (result != 0) result = OmfDatakindNew(file, kindName, &kind);
  omfSegObj_t value = nullptr;
  if (result == 0) result = OmfConstantValueNew(file, kind, length, size, bytes, &value);
  if (result == 0) result = OmfEffectAddSlot(file, effect, argument, value);
  return result;
}

// ---------------------------------------------------------------------------
// Mobs.

int32_t FcpOmfExport::CreateMasterMob(const char* name, const char*, uintptr_t* out, bool subClip) {
  // The output is cleared before the checks, so each early return leaves a zero handle. The
  // unnamed second parameter is not used.
  if (out) *out = 0;
  if (!name || !out) return OM_ERR_NULLOBJECT;
  omfMobObj_t mob = nullptr;
  omfErr_t result = OmfMasterMobNew(file, name, subClip, &mob);
  if (result != 0) return result;
  *out = toHandle(mob);
  // The handle has already been handed out by now, so an error from this write comes back together
  // with a usable mob. Other revisions get no application code on a master mob.
  if (revision == 2) result = writePrivateInt32(mob, kWordAppCode, 7);
  return result;
}

// Makes the mob and then stores `usage` under the application code word. Unlike CreateMasterMob
// this happens in every revision. As there, the handle is set even if that last write fails.
int32_t FcpOmfExport::CreateCompositionMob(const char* name, uintptr_t* out, bool primary, int32_t usage, int64_t) {
  if (out) *out = 0;
  if (!name || !out) return OM_ERR_NULLOBJECT;
  omfMobObj_t mob = nullptr;
  omfErr_t result = OmfCompositionMobNew(file, name, primary, &mob);
  if (result != 0) return result;
  *out = toHandle(mob);
  return writePrivateInt32(mob, kWordAppCode, usage);
}

// OMF has a single identity per mob, so both outputs receive the same prefix, major and minor.
// Either pointer may be null if the caller does not need it.
int32_t FcpOmfExport::GetMobID(uintptr_t mob, TarnMobID* aafId, TarnMobID* omfId) {
  if (!mob) return OM_ERR_NULLOBJECT;
  omfUID_t id{};
  omfErr_t result = OmfMobGetIdentity(file, fromHandle(mob), &id);
  if (result != 0) return result;
  if (omfId) omfId->setOmfID(uint32_t(id.prefix), id.major, id.minor);
  if (aafId) aafId->setOmfID(uint32_t(id.prefix), id.major, id.minor);
  return 0;
}

int32_t FcpOmfExport::SetMobID(uintptr_t mob, const TarnMobID* aafId, const TarnMobID* omfId) {
  if (!mob) return OM_ERR_NULLOBJECT;
  // The OMF identity wins when both are given; the other one serves only as a fallback.
  const TarnMobID* use = omfId ? omfId : aafId;
  if (!use) return OM_ERR_NULL_PARAM;
  omfUID_t id{int32_t(use->prefix()), use->major(), use->minor()};
  return OmfMobSetIdentity(file, fromHandle(mob), id);
}

// ---------------------------------------------------------------------------
// Segments.

int32_t FcpOmfExport::CreateSequence(uint32_t dataKind, uintptr_t* out) {
  // The creation methods below share this pattern: the output is zeroed first and set only on
  // success, so a zero handle means nothing was made. A null `out` is accepted, but the new
  // object's handle is then lost to the caller.
  if (out) *out = 0;
  omfSegObj_t sequence = nullptr;
  omfErr_t result = OmfSequenceNew(file, kindOf(dataKind), &sequence);
  if (result == 0 && out) *out = toHandle(sequence);
  return result;
}

int32_t FcpOmfExport::CreateFiller(uint32_t dataKind, int64_t length, uintptr_t* out) {
  if (out) *out = 0;
  omfSegObj_t filler = nullptr;
  omfErr_t result = OmfFillerNew(file, kindOf(dataKind), length, &filler);
  if (result == 0 && out) *out = toHandle(filler);
  return result;
}

int32_t FcpOmfExport::CreateScopeReference(uint32_t dataKind, uint32_t relativeScope, uint32_t relativeSlot,
                                           int64_t length, uintptr_t* out) {
  if (out) *out = 0;
  omfSegObj_t ref = nullptr;
  omfErr_t result = OmfScopeRefNew(file, kindOf(dataKind), relativeScope, relativeSlot, length, &ref);
  if (result == 0 && out) *out = toHandle(ref);
  return result;
}

// The name parameter is ignored. The scope starts without slots; AppendNestedScopeSegment adds
// them, and their order matters because scope references count slots by position.
int32_t FcpOmfExport::CreateNestedScope(uintptr_t* out, const char*, int64_t length, uint32_t dataKind) {
  if (out) *out = 0;
  omfSegObj_t nest = nullptr;
  omfErr_t result = OmfNestedScopeNew(file, kindOf(dataKind), length, &nest);
  if (result == 0 && out) *out = toHandle(nest);
  return result;
}

int32_t FcpOmfExport::CreateTransition(uint32_t dataKind, int64_t length, int64_t cutPoint, uintptr_t effect,
                                       uintptr_t* out) {
  if (out) *out = 0;
  omfCpntObj_t transition = nullptr;
  omfErr_t result = OmfTransitionNew(file, kindOf(dataKind), length, cutPoint, fromHandle(effect), &transition);
  if (result == 0 && out) *out = toHandle(transition);
  return result;
}

// Returns 0 even when the kind could be neither found nor made; the error is only reported. A
// caller has to look at `*out`, which stays zero in that case.
int32_t FcpOmfExport::LookupDataDef(const char* name, uintptr_t* out) {
  if (out) *out = 0;
  omfDDefObj_t kind = nullptr;
  omfErr_t result = OmfDatakindLookup(file, name, &kind);
  if (result != 0) {
    // A kind the file does not know yet is made; its failure is reported
    // here (the lookup's is not one).
    result = OmfDatakindNew(file, name, &kind);
    reportUnexpectedError(result, name);
    if (result != 0) return 0;
  }
  if (out) *out = toHandle(kind);
  return 0;
}

// Makes a clip that points at a mob already in this file. The identity is read from `targetMob`,
// and the reference supplies just the track and start; its own mob identity is not consulted.
int32_t FcpOmfExport::CreateSourceClip(uint32_t dataKind, int64_t length, const FcpSourceRef* ref,
                                       uintptr_t targetMob, uintptr_t* out) {
  if (out) *out = 0;
  if (!ref) return OM_ERR_NULLOBJECT;
  omfSourceRef_t source{};
  // Without a target mob the source identity stays zero, while the track and start are still taken
  // from the reference.
  if (targetMob) {
    omfErr_t result = OmfMobGetIdentity(file, fromHandle(targetMob), &source.sourceID);
    if (result != 0) {
      reportUnexpectedError(result, nullptr);
      return result;
    }
  }
  source.sourceTrackID = ref->slotId;
  source.startTime = ref->start;
  omfSegObj_t clip = nullptr;
  omfErr_t result = OmfSourceClipNew(file, kindOf(dataKind), length, source, &clip);
  if (result != 0) return result;
  if (out) *out = toHandle(clip);
  // Counted only after the clip exists, so failed attempts do not raise the total.
  countSourceClip();
  return 0;
}

// Used where the reference already carries the mob identity, so the target need not be in the
// file. The unnamed mob parameter is ignored.
int32_t FcpOmfExport::CreateSourceClipFromRef(uint32_t dataKind, int64_t length, const FcpSourceRef* ref, uintptr_t,
                                              uintptr_t* out) {
  if (out) *out = 0;
  if (!ref) return OM_ERR_NULLOBJECT;
  omfSegObj_t clip = nullptr;
  omfErr_t result = OmfSourceClipNew(file, kindOf(dataKind), length, sourceRefOf(*ref), &clip);
  if (result != 0) return result;
  if (out) *out = toHandle(clip);
  countSourceClip();
  return 0;
}

// Makes a second clip with the same data kind and source reference as the old one but a new
// length. The old clip is only read, so it can stay where it is in the composition.
int32_t FcpOmfExport::CloneSourceClip(uintptr_t sourceClip, int64_t newLength, uintptr_t* out) {
  if (out) *out = 0;
  omfSegObj_t old = fromHandle(sourceClip);
  omfDDefObj_t kind = nullptr;
  omfSourceRef_t source{};
  omfErr_t result = OmfSourceClipGetInfo(file, old, &kind, nullptr, &source);
  omfSegObj_t clip = nullptr;
  if (result == 0) result = OmfSourceClipNew(file, kind, newLength, source, &clip);
  if (result != 0) return result;
  // The clip's private properties go with it, whole (a comment of any
  // length); a property that cannot be copied is left out.
  for (int word : {kWordClipName, kWordClipColor, kWordClipSlide, kWordClipInfo1, kWordClipInfo2}) {
    omfProperty_t property = PrivateProperty(word);
    omfType_t type = 0;
    int64_t size = 0;
    // A word without a property in this file, or a property the old clip does not have, is skipped
    // and the copy goes on with the next word.
    if (!property || OmfGetPropertyType(file, old, property, &type) != 0) continue;
    if (OmfGetValueSize(file, old, property, type, &size) != 0 || size <= 0) continue;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    int64_t got = 0;
    // A short read counts as a failure, so the clone never receives a truncated value.
    if (OmfReadDataValue(file, old, property, type, 0, bytes.data(), size, &got) != 0 || got != size) continue;
    // The result is not checked: losing a private property does not fail the clone.
    OmfWriteDataValue(file, clip, property, type, 0, bytes.data(), size);
  }
  if (out) *out = toHandle(clip);
  countSourceClip();
  return 0;
}

int32_t FcpOmfExport::AppendComponent(uintptr_t sequence, uintptr_t component) {
  if (!sequence) return OM_ERR_NULLOBJECT;
  return OmfSequenceAppend(file, fromHandle(sequence), fromHandle(component));
}

int32_t FcpOmfExport::AppendNestedScopeSegment(uintptr_t scope, uintptr_t segment) {
  return OmfNestedScopeAppendSlot(file, fromHandle(scope), fromHandle(segment));
}

// ---------------------------------------------------------------------------
// Tracks.

int32_t FcpOmfExport::AppendTimelineSlot(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin, uint32_t,
                                         uint32_t slotId, uint32_t, uintptr_t* slot) {
  if (slot) *slot = 0;
  // No segment means no track, and this counts as success. The caller sees the difference only in
  // the zero slot. AppendCompositionSlot returns an error for the same input.
  if (!segment) return 0;
  return appendTrack(mob, editRate, segment, origin, slotId, slot);
}

int32_t FcpOmfExport::AppendCompositionSlot(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin,
                                            uint32_t slotId, uintptr_t* slot) {
  if (slot) *slot = 0;
  if (!mob || !segment) return OM_ERR_NULLOBJECT;
  // The rate goes through trackRate here, so a 24 frame composition that refers to outside media
  // is counted at the media's timecode rate. AppendTimelineSlot keeps the rate it is given.
  return appendTrack(mob, trackRate(editRate), segment, origin, slotId, slot);
}

int32_t FcpOmfExport::SetPhysicalTrackNumber(uintptr_t slot, uint32_t number) {
  // Physical track numbers are written only in revision 2; elsewhere the call succeeds without
  // doing anything, so callers need no revision test of their own.
  if (revision != 2) return 0;
  return OmfTrackSetPhysicalNum(file, fromHandle(slot), number);
}

int32_t FcpOmfExport::NameSlot(uintptr_t slot, uint32_t, uint32_t number) {
  // OMF tracks of this program carry their physical number only.
  return SetPhysicalTrackNumber(slot, number);
}

// A missing track, or a null mob, is an answer here and not an error: the method returns 0 with
// `has` false. LookupSlot returns the library's error instead.
int32_t FcpOmfExport::HasSlot(uintptr_t mob, uint32_t slotId, bool* has) {
  omfTrackObj_t track = nullptr;
  bool found = mob && OmfMobFindTrackByID(file, fromHandle(mob), slotId, &track) == 0 && track;
  if (has) *has = found;
  return 0;
}

int32_t FcpOmfExport::LookupSlot(uintptr_t mob, uint32_t slotId, uintptr_t* out) {
  if (out) *out = 0;
  omfTrackObj_t track = nullptr;
  omfErr_t result = OmfMobFindTrackByID(file, fromHandle(mob), slotId, &track);
  if (result == 0 && out) *out = toHandle(track);
  return result;
}

// Builds a timecode component property by property and puts it on a new track of the mob with
// origin 0. The track number is read from `slotId`; the method does not write it back.
int32_t FcpOmfExport::AddTimecodeSlot(uintptr_t mob, Rational editRate, uint32_t* slotId, uint32_t startFrame,
                                      bool dropFrame, uint16_t fps, int64_t length, uintptr_t* out) {
  if (out) *out = 0;
  if (!mob || !slotId) return OM_ERR_NULLOBJECT;
  // Only a tape's timecode counts at the rate of the media's timecode.
  Rational rate = OmfIsTapeMob(file, fromHandle(mob), nullptr) ? trackRate(editRate) : editRate;
  omfObject_t tc = nullptr;
  omfErr_t result = OmfObjectNew(file, "TCCP", &tc);
  if (result != 0) return result;
  // The two layouts hold the same facts under different properties. Revision 2 names a data kind
  // and uses the length, position and boolean types; the others use a track type and plain
  // integers, with drop frame as a flag value of 0 or 1. A new field has to be added to both.
  if (revision == 2) {
    omfDDefObj_t kind = nullptr;
    result = OmfDatakindLookup(file, "omfi:data:Timecode", &kind);
    if (result == 0) result = OmfWriteObjRef(file, tc, kOmfProp_CPNT_DataKind, kind);
    if (result == 0) result = OmfWriteLength(file, tc, kOmfProp_CPNT_Length, length);
    if (result == 0) result = OmfWritePosition(file, tc, kOmfProp_TCCP_Start, int64_t(startFrame));
    if (result == 0) result = OmfWriteUInt16(file, tc, kOmfProp_TCCP_FPS, fps);
    if (result == 0) result = OmfWriteBoolean(file, tc, kOmfProp_TCCP_Drop, dropFrame);
  } else {
    result = OmfWriteInt(file, tc, kOmfProp_CPNT_TrackKind, kOmfType_TrackType, 3);
    if (result == 0) result = OmfWriteInt(file, tc, kOmfProp_CLIP_Length, kOmfType_Int32, length);
    if (result == 0) result = OmfWriteInt(file, tc, kOmfProp_TCCP_Flags, kOmfType_Int32, dropFrame ? 1 : 0);
    if (result == 0) result = OmfWriteInt(file, tc, kOmfProp_TCCP_FPS, kOmfType_Int16, fps);
    if (result == 0) result = OmfWriteInt(file, tc, kOmfProp_TCCP_StartTC, kOmfType_Int32, int64_t(startFrame));
  }
  // The component joins the mob only when all its properties were written, so a half-filled
  // timecode is never attached.
  if (result == 0) result = appendTrack(mob, rate, toHandle(tc), 0, *slotId, nullptr);
  if (result == 0) *out = toHandle(tc);
  return result;
}

// Puts a source clip on a new track of `mob`. When 24 frame material refers to media counted at
// another timecode rate, the clip is lengthened to media frames and wrapped in a frame mask effect
// that keeps the original length; otherwise the clip itself is the track's segment.
int32_t FcpOmfExport::CreatePulldownSourceClip(uintptr_t mob, uintptr_t targetMob, uint32_t dataKind, int64_t length,
                                               const FcpSourceRef* ref, Rational editRate, int64_t origin, uint32_t,
                                               uintptr_t* slot) {
  if (slot) *slot = 0;
  if (!ref) return OM_ERR_NULLOBJECT;
  omfSourceRef_t source{};
  omfErr_t result = 0;
  if (targetMob) result = OmfMobGetIdentity(file, fromHandle(targetMob), &source.sourceID);
  if (result != 0) return result;
  source.sourceTrackID = ref->slotId;
  source.startTime = ref->start;

  FcpPreferences* prefs = exportContext().preferences;
  int tcFps = prefs ? prefs->currentMediaTcFps() : 30;
  // All conditions must hold: the media is referenced and not made by the export, the track runs
  // at 24, and the media's timecode runs at neither 24 nor 25.
  bool pulldown = !mediaProcessed(options) && nominalFps(editRate.numerator, editRate.denominator) == 24 &&
                  tcFps != 24 && tcFps != 25;
  omfDDefObj_t kind = kindOf(dataKind);
  // Converts 24 fps frames into timecode frames, rounding to the nearest. At 30 fps, 24 frames
  // become 30; 5 frames give 6.25 and so 6, while 10 give 12.5 and so 13.
  int64_t clipLength = pulldown ? int64_t(std::floor(double(length) * tcFps / 24.0 + 0.5)) : length;
  omfSegObj_t clip = nullptr;
  result = OmfSourceClipNew(file, kind, clipLength, source, &clip);
  if (result != 0) return result;
  omfSegObj_t segment = clip;
  if (pulldown) {
    // 24 frames played from media counted at the timecode's rate: the
    // frame mask drops what the 2:3 pulldown added.
    omfEDefObj_t def = nullptr;
    result = effectDef("omfi:effect:VideoFrameMask", "Video Frame Mask", "30 to 24 fps", true, &def);
    omfSegObj_t effect = nullptr;
    // The effect has the track's own length, not `clipLength`: the longer clip is its input,
    // attached under argument -1, and the result plays for `length` frames.
    if (result == 0) result = OmfEffectNew(file, kind, length, def, &effect);
    if (result == 0) result = OmfEffectAddSlot(file, effect, -1, clip);
    // The top five bits are 1, 1, 0, 1, 1: four set out of five, which is the ratio of 24 to 30.
    const uint32_t mask = 0xD8000000u;
    const uint8_t zero = 0;
    if (result == 0) result = constantSlot(effect, 1, "omfi:data:UInt32", length, &mask, 4);
    if (result == 0) result = constantSlot(effect, 2, "omfi:data:UInt8", length, &zero, 1);
    if (result == 0) result = constantSlot(effect, 3, "omfi:data:Boolean", length, &zero, 1);
    // The clip has been made by this point but sits on no track, so the caller gets the error and
    // a zero slot.
    if (result != 0) return result;
    segment = effect;
  }
  // The media's track is the file mob's first: the track its master mob's
  // tracks name; the physical number is the model's to set (NameSlot).
  int32_t tracks = 0;
  // The count gives the next track number: an empty mob gets track 1, one with two tracks gets
  // track 3. This relies on the mob's tracks being numbered from 1 without gaps.
  OmfMobGetNumTracks(file, fromHandle(mob), &tracks);
  // The track keeps `editRate` as given, without trackRate, because the frame mask already
  // accounts for the difference in rate.
  return appendTrack(mob, editRate, toHandle(segment), origin, uint32_t(tracks + 1), slot);
}

// ---------------------------------------------------------------------------
// Effects and values.

int32_t FcpOmfExport::CreateOperationGroup(int64_t length, const char*, uint32_t dataKind, uintptr_t operationDef,
                                           uintptr_t* out) {
  if (out) *out = 0;
  omfSegObj_t effect = nullptr;
  omfErr_t result = OmfEffectNew(file, kindOf(dataKind), length, fromHandle(operationDef), &effect);
  if (result == 0 && out) *out = toHandle(effect);
  return result;
}

int32_t FcpOmfExport::LookupOperationDef(const char* effectName, const char* shortEffectId, const char* displayName,
                                         bool timeWarp, uint32_t, int32_t*, uintptr_t* out) {
  if (out) *out = 0;
  if (!effectName) return OM_ERR_NULL_PARAM;
  omfEDefObj_t def = nullptr;
  // The arguments shift roles on the way: `effectName` is the id by which the definition is found,
  // `shortEffectId` becomes its name and `displayName` its description.
  omfErr_t result = effectDef(effectName, shortEffectId, displayName, timeWarp, &def);
  if (result == 0 && out) *out = toHandle(def);
  return result;
}

// Attaches a segment under the given argument number. The effects built in this file use negative
// numbers for their picture or sound inputs, from -1 downward, and positive ones for parameters.
int32_t FcpOmfExport::AddOperationInput(uintptr_t group, uintptr_t input, int32_t argumentId) {
  return OmfEffectAddSlot(file, fromHandle(group), argumentId, fromHandle(input));
}

// Makes the value but does not attach it to an effect; the group and argument parameters are
// unused. A failure is reported and 0 still returned, so callers must check `*out` before adding
// control points.
int32_t FcpOmfExport::CreateVaryingValue(uintptr_t, uintptr_t, int32_t, int32_t, int64_t length, int32_t interpolation,
                                         uintptr_t dataDefinition, uintptr_t* out) {
  if (out) *out = 0;
  omfSegObj_t value = nullptr;
  omfErr_t result = OmfVaryingValueNew(file, fromHandle(dataDefinition), length,
                                       static_cast<omfInterpKind_t>(interpolation), &value);
  reportUnexpectedError(result, nullptr);
  if (result == 0 && out) *out = toHandle(value);
  return 0;
}

int32_t FcpOmfExport::AddControlPoint(uintptr_t varyingValue, int32_t timeNumerator, int32_t timeDenominator,
                                      int32_t valueSize, const void* valueBytes, uintptr_t dataDefinition) {
  return OmfVaryingValueAddPoint(file, fromHandle(varyingValue), omfRational_t{timeNumerator, timeDenominator},
                                 kNoEditHint, fromHandle(dataDefinition), valueSize, valueBytes);
}

// Turns a value record into the byte layout of an OMF data kind and attaches it through
// constantSlot. The switch picks both kind and bytes. Errors in the file are reported but not
// returned, so one bad parameter does not stop the export of the effect.
int32_t FcpOmfExport::CreateConstantValue(uintptr_t group, const FcpValueRecord* value, int32_t,
                                          int32_t argumentId, double length) {
  if (!value) return 0;
  const FcpValueRecord& v = *value;
  // Converting a double outside the int64 range is undefined in C++, so such a length becomes 0. A
  // NaN fails the comparison and ends up there too. Otherwise the fraction is cut off: 100.7 gives
  // 100.
  int64_t frames = std::fabs(length) < 9.0e15 ? int64_t(length) : 0;
  std::vector<uint8_t> bytes;
  const char* kind = nullptr;
  switch (v.valueType) {
    case 2:
      kind = "omfi:data:UInt16";
      bytes.assign(v.value, v.value + 2);
      break;
    case 3:
      kind = "omfi:data:Int32";
      bytes.assign(v.value, v.value + 4);
      break;
    case 4: {
      kind = "omfi:data:String";
      // The record holds the address of the text, so the text must still be alive at this call.
      // `valueSize` decides how many characters are copied; a terminator goes in only if that size
      // counts it. A null or empty text still yields a constant, with no bytes.
      const char* text = readValue<const char*>(v, 0);
      if (text && v.valueSize > 0) bytes.assign(text, text + v.valueSize);
      break;
    }
    case 5:
      kind = "omfi:data:Rational";
      putRational(bytes, readValue<double>(v, 0));
      break;
    // Type 5 holds a double and type 6 a float. Both end up as the same rational kind, but each
    // must be read at its own width or the number would be garbage.
    case 6:
      kind = "omfi:data:Rational";
      putRational(bytes, readValue<float>(v, 0));
      break;
    case 7:
      kind = "omfi:data:Boolean";
      bytes.push_back(v.value[0]);
      break;
    // Two floats, each written as an eight-byte rational, followed by eight fixed bytes: 24 bytes
    // in all.
    case 8:
      kind = "omfi:data:Point";
      putRational(bytes, readValue<float>(v, 0));
      putRational(bytes, readValue<float>(v, 1));
      bytes.insert(bytes.end(), {0, 0, 0, 0, 1, 0, 0, 0});
      break;
    case 10:
      // Held as alpha, red, green, blue; a colour is red, green, blue, alpha.
      kind = "omfi:data:Color";
      putRational(bytes, readValue<float>(v, 1));
      putRational(bytes, readValue<float>(v, 2));
      putRational(bytes, readValue<float>(v, 3));
      putRational(bytes, readValue<float>(v, 0));
      break;
    case 12:
    // As with strings, the record holds only the address of the block and `valueSize` its length.
    // The two types differ only in the data kind they are written as; the block is copied
    // unchanged.
    case 13: {
      kind = v.valueType == 12 ? "omfi:data:EffectGlobals" : "omfi:data:EffectGlobalsExt";
      const uint8_t* block = readValue<const uint8_t*>(v, 0);
      if (block && v.valueSize > 0) bytes.assign(block, block + v.valueSize);
      break;
    }
    default:
      break;
  }
  if (!kind) {
    // An argument needs a value in the file: one of a type OMF has no
    // constant for (colour bytes, data blocks) is left out.
    logLine("   omf constant of type %d: argument %d written without a value\n", int(v.valueType), int(argumentId));
    return 0;
  }
  omfErr_t result = constantSlot(fromHandle(group), argumentId, kind, frames, bytes.data(), int64_t(bytes.size()));
  reportUnexpectedError(result, kind);
  return 0;
}

// Replaces a segment by a nested scope whose last slot is a submaster effect, with the original
// material in the slots before it. The effect does not own that material but reaches it through
// scope references, which count backward from the effect's slot. A sequence becomes one slot; a
// nest has its slots taken over one by one.
int32_t FcpOmfExport::WrapInSubmaster(uintptr_t segment, uintptr_t* out) {
  if (out) *out = 0;
  omfEDefObj_t def = nullptr;
  omfErr_t result = effectDef("omfi:effect:Unknown", "Unknown", "Unknown", false, &def);
  if (result != 0) return result;
  omfSegObj_t inner = fromHandle(segment);
  char code[5] = {};
  if (inner) OmfGetClassID(file, inner, code);
  bool sequence = std::strcmp(code, "SEQU") == 0;
  bool nest = std::strcmp(code, "NEST") == 0;
  omfDDefObj_t kind = nullptr;
  omfLength_t length = 0;
  if (sequence || nest) {
    OmfCpntGetDatakind(file, inner, &kind);
    OmfCpntGetLength(file, inner, &length);
  }
  omfSegObj_t effect = nullptr, wrapper = nullptr, ref = nullptr;
  result = OmfEffectNew(file, kind, length, def, &effect);
  if (result == 0) result = writePrivateString(effect, kWordPrivateEffectId, "EFF_SUBMASTER");
  if (result == 0) result = OmfNestedScopeNew(file, kind, length, &wrapper);
  if (result != 0) return result;
  if (sequence) {
    result = OmfNestedScopeAppendSlot(file, wrapper, inner);
    // Scope 0 and slot 1 mean one slot back in the same scope. The wrapper ends up as slot 1 the
    // sequence and slot 2 the effect, so the reference finds the sequence.
    if (result == 0) result = OmfScopeRefNew(file, kind, 0, 1, length, &ref);
    if (result == 0) result = OmfEffectAddSlot(file, effect, -1, ref);
  } else if (nest) {
    int32_t slots = 0;
    result = OmfNestedScopeGetNumSlots(file, inner, &slots);
    // The wrapper's first slot refers one scope outward and one slot back, which lets the tracks
    // below the nest show through as the effect's first input.
    if (result == 0) result = OmfScopeRefNew(file, kind, 1, 1, length, &ref);
    if (result == 0) result = OmfNestedScopeAppendSlot(file, wrapper, ref);
    omfIterHdl_t iter = nullptr;
    if (result == 0) result = OmfIteratorAlloc(file, &iter);
    for (int32_t k = 1; result == 0 && k <= slots; ++k) {
      omfSegObj_t slot = nullptr;
      result = OmfNestedScopeGetNextSlot(iter, inner, &slot);
      if (result == 0) result = OmfNestedScopeAppendSlot(file, wrapper, slot);
      // Wrapper slot k is fed to argument -k. With two inner slots the wrapper holds the outer
      // reference, inner 1, inner 2 and the effect as slots 1 to 4. For k = 1 the distance is 3,
      // reaching slot 1; for k = 2 it is 2, reaching slot 2. The last inner slot is left for the
      // reference made after the loop.
      if (result == 0) result = OmfScopeRefNew(file, kind, 0, uint32_t(slots + 2 - k), length, &ref);
      if (result == 0) result = OmfEffectAddSlot(file, effect, -k, ref);
    }
    // Disposed here whether or not the loop failed, since errors only end the loop and do not
    // return.
    if (iter) OmfIteratorDispose(iter);
    // The slot directly before the effect is the last inner one. It becomes input `slots + 1`,
    // because the outer reference takes up one input as well.
    if (result == 0) result = OmfScopeRefNew(file, kind, 0, 1, length, &ref);
    if (result == 0) result = OmfEffectAddSlot(file, effect, -(slots + 1), ref);
  }
  // The effect must be appended last: the relative slot numbers above were worked out from that
  // position, and a scope shows the result of its final slot.
  if (result == 0) result = OmfNestedScopeAppendSlot(file, wrapper, effect);
  if (result == 0 && out) *out = toHandle(wrapper);
  return result;
}

// ---------------------------------------------------------------------------
// Nested sequences placed into the enclosing one.

int32_t FcpOmfExport::ReplacePlaceholderSegment(uintptr_t nestedSequence, uintptr_t, int32_t count, uintptr_t,
                                                uintptr_t* segment, FcpPlugin* clip) {
  // The caller passes a pointer to the segment field, which is then cast to the whole record. That
  // is valid only while the field sits at offset 0, and `segment` must really belong to such a
  // record.
  static_assert(offsetof(ClipSegmentRecord, segment) == 0, "the record begins with its segment");
  // Here `nestedSequence` is the address of an FcpSequence in the model, not a handle to an object
  // in the OMF file.
  auto* owner = reinterpret_cast<FcpSequence*>(nestedSequence);
  auto* fileClip = dynamic_cast<FcpBaseFileClip*>(clip);
  if (!owner || !segment || !fileClip) return 0;
  auto* record = reinterpret_cast<ClipSegmentRecord*>(segment);
  FcpCmobTrack* track = nullptr;
  for (int i = 0; i < count; ++i) {
    FcpCmobTrack* t = owner->cmobTrack(i);
    // Takes the first track of media type 2 that is not yet flagged. The flag set below marks it
    // as used, so repeated calls for one nest hand out its tracks in turn, until none is left and
    // the call returns 0 with nothing placed.
    if (t && t->mediaType == 2 && !t->flag) {
      track = t;
      break;
    }
  }
  if (!track) return 0;
  track->flag = 1;
  double time = double(sequenceTimebase);
  omfSegObj_t inner = fromHandle(track->segment);
  // A segment that is not a sequence is placed whole, in a single call. The class-qualified
  // exportPhase call bypasses any override in a derived clip, here and in the loop below.
  if (!OmfIsSequence(file, inner, nullptr)) {
    record->segment = track->segment;
    fileClip->FcpBaseFileClip::exportPhase(this, 11, record, time);
    return 0;
  }
  // Each piece of the nest's track is placed on its own; the emptied
  // sequence goes, and the track no longer names it.
  std::vector<omfCpntObj_t> pieces;
  // The pieces are gathered before the first one is placed, so the iterator is finished with the
  // sequence before exportPhase is given its components.
  omfIterHdl_t iter = nullptr;
  omfErr_t result = OmfIteratorAlloc(file, &iter);
  omfCpntObj_t piece = nullptr;
  while (result == 0 && OmfSequenceGetNextCpnt(iter, inner, nullptr, &piece) == 0) pieces.push_back(piece);
  if (iter) OmfIteratorDispose(iter);
  for (omfCpntObj_t p : pieces) {
    record->segment = toHandle(p);
    fileClip->FcpBaseFileClip::exportPhase(this, 11, record, time);
  }
  // Both references are cleared before the delete, so neither the record nor the track still holds
  // a handle from the taken-apart sequence.
  record->segment = 0;
  track->segment = 0;
  return OmfDeleteObject(file, inner);
}

// ---------------------------------------------------------------------------
// Attributes and private properties.

int32_t FcpOmfExport::AddAttribute(uintptr_t object, const char* name, const char* text) {
  if (!name) return OM_ERR_NULL_PARAM;
  omfObject_t found = nullptr;
  // An attribute of that name is left as it is and the call succeeds: the first text written wins,
  // and repeated calls do not create duplicates.
  if (OmfFindAttribute(file, fromHandle(object), name, &found) == 0 && found) return 0;
  return OmfAddStringAttribute(file, fromHandle(object), name, text ? text : "");
}

// Both positions are cut down to 32 bits, the width of the integer attribute, so values beyond
// that range do not survive. `_END` is not written if `_START` failed.
int32_t FcpOmfExport::SetStartEndAttributes(uintptr_t object, int64_t start, int64_t end) {
  omfErr_t result = OmfAddIntAttribute(file, fromHandle(object), "_START", int32_t(start));
  if (result == 0) result = OmfAddIntAttribute(file, fromHandle(object), "_END", int32_t(end));
  return result;
}

// Writes 2 under the slide word where SetClipComment writes 1, then the text under the same word
// that method uses. The last call on a clip therefore decides both.
int32_t FcpOmfExport::SetClipCommentInfo(uintptr_t clip, const char* text, int32_t size, const int32_t* values) {
  omfObject_t object = fromHandle(clip);
  omfErr_t result = writePrivateInt32(object, kWordClipSlide, 2);
  if (result == 0) result = writePrivateString(object, kWordClipInfo1, text);
  // `size` counts bytes and the array is written in whole 32-bit values: 10 bytes give 2 values,
  // and fewer than 4 bytes write no array at all.
  if (result == 0 && values && size >= 4) {
    result = OmfWriteInt32Array(file, object, PrivateProperty(kWordClipInfo2), values, size / 4);
  }
  return result;
}

int32_t FcpOmfExport::SetInt32ArrayProperty(uintptr_t object, uint32_t propertyId, const int32_t* values) {
  if (!values) return OM_ERR_NULL_PARAM;
  // Eight values are always read, so the caller's array must hold at least that many. The id is
  // used directly as an OMF property and does not pass through PrivateProperty.
  return OmfWriteInt32Array(file, fromHandle(object), omfProperty_t(propertyId), values, 8);
}

// Start and end are stored as 32-bit private properties, so larger positions are cut down. The end
// is written only after the start succeeded.
int32_t FcpOmfExport::SetCompositionStartEnd(uintptr_t mob, int64_t start, int64_t end) {
  omfErr_t result = writePrivateInt32(fromHandle(mob), kWordCompositionStart, int32_t(start));
  if (result == 0) result = writePrivateInt32(fromHandle(mob), kWordCompositionEnd, int32_t(end));
  return result;
}

int32_t FcpOmfExport::SetClipComment(uintptr_t clip, const char* text) {
  omfErr_t result = writePrivateInt32(fromHandle(clip), kWordClipSlide, 1);
  if (result == 0) result = writePrivateString(fromHandle(clip), kWordClipInfo1, text);
  return result;
}

int32_t FcpOmfExport::SetPrivateEffectId(uintptr_t object, uint32_t propertyId, const char* text) {
  // Takes a ready OMF property id, unlike writePrivateString, which maps a word to one.
  return OmfWriteString(file, fromHandle(object), omfProperty_t(propertyId), kOmfType_String, text ? text : "");
}

int32_t FcpOmfExport::SetCompositionRaster(uintptr_t mob, int32_t width, int32_t height, int32_t numerator,
                                           int32_t denominator, bool aspectFlag) {
  omfObject_t object = fromHandle(mob);
  omfErr_t result = writePrivateInt32(object, kWordCompositionWidth, width);
  if (result == 0) result = writePrivateInt32(object, kWordCompositionHeight, height);
  // The pixel ratio is written only when the flag asks for it; without it the numerator and
  // denominator are ignored and the property is not touched.
  if (result == 0 && aspectFlag) {
    result = OmfWriteRational(file, object, PrivateProperty(kWordCompositionPixel), kOmfType_Rational,
                              omfRational_t{numerator, denominator});
  }
  return result;
}

// ---------------------------------------------------------------------------
// Diagnostics.

void FcpOmfExport::DumpNestedScope(int32_t code, uintptr_t nest, uintptr_t sequence) {
  // Only a length mismatch between a nest and its sequence is worth the listing; any other code
  // returns without logging.
  if (code != OM_ERR_NEST_LENGTH) return;
  omfLength_t nestLength = 0, sequenceLength = 0;
  int32_t count = 0;
  OmfCpntGetLength(file, fromHandle(nest), &nestLength);
  OmfCpntGetLength(file, fromHandle(sequence), &sequenceLength);
  OmfSequenceGetNumCpnts(file, fromHandle(sequence), &count);
  logLine("** Nest: %s ", formatLong(long(nestLength)));
  logLine("Sequ:%s (%d items)", formatLong(long(sequenceLength)), int(count));
  // The bracketed number is nest minus sequence, so it is negative when the sequence is too long:
  // a nest of 100 with a sequence of 104 logs LONG and -4.
  logLine(" -> SEQU TOO %s: [%d]\n", sequenceLength > nestLength ? "LONG." : "SHORT.",
          int(nestLength - sequenceLength));
  omfIterHdl_t iter = nullptr;
  if (OmfIteratorAlloc(file, &iter) != 0) return;
  omfCpntObj_t piece = nullptr;
  omfPosition_t position = 0;
  // Lists the components in order, counted from 1, with class, position and length, which shows
  // where the sequence departs from the expected length. The loop stops when the iterator returns
  // anything but 0, be it the end or an error.
  for (int index = 1; OmfSequenceGetNextCpnt(iter, fromHandle(sequence), &position, &piece) == 0; ++index) {
    char code4[5] = {};
    OmfGetClassID(file, piece, code4);
    omfLength_t length = 0;
    OmfCpntGetLength(file, piece, &length);
    logLine("   -> [%d]: '%s' %s ", index, code4, formatLong(long(position)));
    logLine("[%s]\n", formatLong(long(length)));
  }
  OmfIteratorDispose(iter);
}
