// The AAF writer: the source mob and descriptor behind a slot, reading and
// copying picture descriptors, audio summaries.

#include <cstdio>
#include <cstring>

#include "aaf/src/AafUtils.h"
#include "model/ExportOptionWord.h"
#include "share/Plog.h"
#include "writers/AafDefinitionTables.h"
#include "writers/AafPtr.h"
#include "writers/AafWideText.h"
#include "writers/FcpAafExport.h"

namespace {

// The DV labels share these fixed bytes and differ only in the two 16-bit fields passed in, so
// dvLabel(0x0202, 0x0300) and dvLabel(0x0202, 0x0400) differ in d3 alone.
constexpr aafUID_t dvLabel(uint16_t d2, uint16_t d3) {
  return {0x04010202, d2, d3, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}};
}
constexpr aafUID_t kUncompressed = {0xedb35391, 0x6d30, 0x11d3, {0xa0, 0x36, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
constexpr aafUID_t kJpeg = {0xedb35383, 0x6d30, 0x11d3, {0xa0, 0x36, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
constexpr aafUID_t kDvAvid = {0xedb35390, 0x6d30, 0x11d3, {0xa0, 0x36, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
// GetCDCIDescriptorSettings reports a match with one of these as "DV/C", the same text it gives
// for kDvAvid.
constexpr aafUID_t kDvLabels[] = {dvLabel(0x0201, 0x0100), dvLabel(0x0201, 0x0200), dvLabel(0x0202, 0x0100),
                                  dvLabel(0x0202, 0x0200), dvLabel(0x0202, 0x0300), dvLabel(0x0202, 0x0400)};

// A descriptor property that CopyImageDescriptor carries over generically: it is found in the
// source by its narrow name and written to the destination by class, wide name and identifier. The
// size picks the getter and setter.
struct NamedProperty {
  const char* name;
  const aafCharacter* wideName;
  const aafUID_t* classId;
  aafUID_t id;
  int size;  // 2, 4 or 8 bytes
};
// The order matters: CopyImageDescriptor refers to entry 0 (ResolutionID) and entry 2
// (FirstFrameOffset) by position for their special cases. A row inserted ahead of them would move
// those rules to other properties.
const NamedProperty kIndexProperties[] = {
    {"ResolutionID", L"ResolutionID", &kAAFClassID_DigitalImageDescriptor,
     {0xce2aca4d, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, 4},
    {"FrameSampleSize", L"FrameSampleSize", &kAAFClassID_DigitalImageDescriptor,
     {0xce2aca50, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, 4},
    {"FirstFrameOffset", L"FirstFrameOffset", &kAAFClassID_DigitalImageDescriptor,
     {0xce2aca4e, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, 4},
    {"FrameIndexByteOrder", L"FrameIndexByteOrder", &kAAFClassID_DigitalImageDescriptor,
     {0xb57e925d, 0x170d, 0x11d4, {0xa0, 0x8f, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, 2},
    {"OffsetToFrameIndexes64", L"OffsetToFrameIndexes64", &kAAFClassID_CDCIDescriptor,
     {0x298eb260, 0x30b6, 0x4e30, {0x8c, 0x90, 0xcf, 0x63, 0xaa, 0x79, 0x3c, 0x34}}, 8},
    {"OffsetToFrameIndexes", L"OffsetToFrameIndexes", &kAAFClassID_CDCIDescriptor,
     {0x9d15fca3, 0x54c5, 0x11d3, {0xa0, 0x29, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, 4},
};
// Kept out of the table because its value is not copied from the source: CopyImageDescriptor sets
// a fixed one when video media is exported.
constexpr aafUID_t kDataOffset = {0xbfde81e4, 0xbcc8, 0x4abd, {0xa8, 0x0e, 0x21, 0x4d, 0xc0, 0xf1, 0x46, 0x84}};

// Goes from a source clip to the mob it names: the clip's reference gives a mob identity, which
// the header looks up among the file's mobs. It fails when the object is no source clip, the
// header is null, or the mob found is not a source mob. It writes out only on success, so callers
// clear it first.
AAFRESULT sourceMobOfClip(IAAFHeader* header, IUnknown* clipObject, IAAFSourceMob** out) {
  AafPtr<IAAFSourceClip> clip;
  AAFRESULT hr = AAF_QUERY(clip, clipObject, IAAFSourceClip);
  aafSourceRef_t ref{};
  if (hr == 0) hr = clip->GetSourceReference(&ref);
  AafPtr<IAAFMob> mob;
  if (hr == 0) hr = header ? header->LookupMob(ref.sourceID, mob.out()) : AAFRESULT_NULL_PARAM;
  AafPtr<IAAFSourceMob> source;
  if (hr == 0) hr = AAF_QUERY(source, mob.unknown(), IAAFSourceMob);
  // Hands the counted reference over to the caller, who must release it.
  if (hr == 0) *out = source.detach();
  return hr;
}

// The first component of a sequence, else the segment itself.
AAFRESULT firstClipOf(IAAFSegment* segment, bool followPulldown, AafPtr<IUnknown>& clip) {
  AafPtr<IAAFSequence> sequence;
  // The component goes out as a plain IUnknown without a check of its kind. A caller that needs a
  // source clip finds out by its own query.
  if (AAF_QUERY(sequence, segment, IAAFSequence) == 0) {
    AafPtr<IAAFComponent> component;
    AAFRESULT hr = sequence->GetComponentAt(0, component.out());
    if (hr == 0) hr = AAF_QUERY(clip, component.unknown(), IUnknown);
    return hr;
  }
  AafPtr<IAAFSourceClip> direct;
  AAFRESULT hr = AAF_QUERY(direct, segment, IAAFSourceClip);
  // Without followPulldown a segment of another kind is passed on as it is, and the caller's query
  // for a source clip then rejects it. With it, only a segment that is not itself a source clip
  // goes on to the pulldown test.
  if (hr == 0 || !followPulldown) return AAF_QUERY(clip, segment, IUnknown);
  AafPtr<IAAFPulldown> pulldown;
  // The error returned is that of the source clip query above, which is nonzero here, not that of
  // the pulldown query.
  if (AAF_QUERY(pulldown, segment, IAAFPulldown) != 0) return hr;
  AafPtr<IAAFSegment> input;
  // Only one layer is unwrapped: the input is handed out as found, even if it is itself a sequence
  // or a pulldown.
  hr = pulldown->GetInputSegment(input.out());
  if (hr == 0) hr = AAF_QUERY(clip, input.unknown(), IUnknown);
  return hr;
}

}  // namespace

// Reads the reference straight from the slot's clip and needs no header, because the mob it names
// is not looked up.
int32_t FcpAafExport::SlotSourceReference(IAAFMobSlot* slot, aafSourceRef_t* reference) {
  if (!slot || !reference) return AAFRESULT_NULL_PARAM;
  AafPtr<IAAFSegment> segment;
  AAFRESULT hr = slot->GetSegment(segment.out());
  AafPtr<IUnknown> clipObject;
  if (hr == 0) hr = firstClipOf(segment.get(), true, clipObject);
  AafPtr<IAAFSourceClip> clip;
  // A first component that is not a source clip, such as a filler, ends here with the query's
  // error, and the reference stays unwritten.
  if (hr == 0) hr = AAF_QUERY(clip, clipObject.get(), IAAFSourceClip);
  if (hr == 0) hr = clip->GetSourceReference(reference);
  return hr;
}

// On success the caller owns the counted reference placed in segment. The slot is found by its
// identifier, not by its position in the mob.
int32_t FcpAafExport::GetSlotSegment(IUnknown* mobObject, uint32_t slotId, IAAFSegment** segment) {
  AafPtr<IAAFMob> mob;
  AAFRESULT hr = AAF_QUERY(mob, mobObject, IAAFMob);
  AafPtr<IAAFMobSlot> slot;
  if (hr == 0) hr = mob->LookupSlot(slotId, slot.out());
  if (hr == 0) hr = slot->GetSegment(segment);
  return hr;
}

int32_t FcpAafExport::FindSlotSourceMob(IUnknown* mob, uint32_t slotId, IAAFSourceMob** out) {
  // The result is cleared before the search, so a caller sees null after a failure at a later
  // step.
  if (!out) return AAFRESULT_NULL_PARAM;
  *out = nullptr;
  AafPtr<IAAFSegment> segment;
  AAFRESULT hr = GetSlotSegment(mob, slotId, segment.out());
  if (hr != 0) return hr;
  AafPtr<IUnknown> clip;
  // Pulldowns are followed here, so a slot whose clip sits inside a pulldown still leads to its
  // source mob. FindMasterSlotSourceMob does not do this.
  hr = firstClipOf(segment.get(), true, clip);
  if (hr == 0) hr = sourceMobOfClip(header, clip.get(), out);
  return hr;
}

// The counterpart of FindSlotSourceMob for master mobs: the segment comes from the slot's
// representation instead of the slot itself. A mob of another kind fails at the first query.
int32_t FcpAafExport::FindMasterSlotSourceMob(IUnknown* masterObject, uint32_t slotId, IAAFSourceMob** out) {
  if (!out) return AAFRESULT_NULL_PARAM;
  *out = nullptr;
  AafPtr<IAAFMasterMob> master;
  AAFRESULT hr = AAF_QUERY(master, masterObject, IAAFMasterMob);
  AafPtr<IAAFSegment> segment;
  // Index 0 takes the first representation of the slot; further ones are not considered.
  if (hr == 0) hr = master->GetRepresentation(slotId, 0, segment.out());
  AafPtr<IUnknown> clip;
  // A pulldown is not unwrapped here: it comes back unchanged and sourceMobOfClip fails on it.
  if (hr == 0) hr = firstClipOf(segment.get(), false, clip);
  if (hr == 0) hr = sourceMobOfClip(header, clip.get(), out);
  return hr;
}

// Takes a single step, from the master slot's clip to the source mob it names, and returns that
// mob's own descriptor. It does not follow the chain on to a tape mob. The caller owns the
// reference received.
int32_t FcpAafExport::GetEssenceDescriptor(IUnknown* masterObject, uint32_t slotId,
                                           IAAFEssenceDescriptor** descriptor) {
  AafPtr<IAAFSourceMob> source;
  AAFRESULT hr = FindMasterSlotSourceMob(masterObject, slotId, source.out());
  if (hr == 0) hr = source->GetEssenceDescriptor(descriptor);
  return hr;
}

// Takes the source mob itself, not a master mob. Apart from the compression text, which is always
// set once the image descriptor is reached, a field is written only when its property can be read;
// otherwise it keeps what the caller put there, so callers should preset the settings.
int32_t FcpAafExport::GetCDCIDescriptorSettings(uintptr_t mob, FcpCdciSettings* settings) {
  if (!settings) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFSourceMob> source;
  AAFRESULT hr = AAF_QUERY(source, fromHandle(mob), IAAFSourceMob);
  AafPtr<IAAFEssenceDescriptor> essence;
  if (hr == 0) hr = source->GetEssenceDescriptor(essence.out());
  AafPtr<IAAFDigitalImageDescriptor> image;
  if (hr == 0) hr = AAF_QUERY(image, essence.unknown(), IAAFDigitalImageDescriptor);
  if (hr != 0) return hr;

  aafUID_t compression{};
  // Stays in place when the compression is absent or matches none of the known labels.
  const char* text = "****";
  if (image->GetCompression(&compression) == 0) {
    if (compression == kUncompressed) {
      text = "AUNC";
    } else if (compression == kJpeg) {
      text = "JPEG";
    } else if (compression == kDvAvid) {
      text = "DV/C";
    } else {
      for (const aafUID_t& dv : kDvLabels)
        if (compression == dv) text = "DV/C";
    }
  }
  // The text is copied without a terminator, so clearing the whole field first leaves zeros in
  // whatever room follows the four characters.
  std::memset(settings->compression, 0, sizeof settings->compression);
  std::memcpy(settings->compression, text, 4);

  aafUInt32 h = 0, w = 0;
  aafInt32 x = 0, y = 0;
  // The library's view calls give height before width; swapping the arguments would compile
  // without complaint.
  if (image->GetStoredView(&h, &w) == 0) {
    settings->storedHeight = int32_t(h);
    settings->storedWidth = int32_t(w);
  }
  if (image->GetSampledView(&h, &w, &x, &y) == 0) {
    settings->sampledHeight = int32_t(h);
    settings->sampledWidth = int32_t(w);
    settings->sampledXOffset = x;
    settings->sampledYOffset = y;
  }
  if (image->GetDisplayView(&h, &w, &x, &y) == 0) {
    settings->displayHeight = int32_t(h);
    settings->displayWidth = int32_t(w);
    settings->displayXOffset = x;
    settings->displayYOffset = y;
  }
  aafFrameLayout_t layout = 0;
  // The library counts layouts from 0 and the settings from 1: 0 is stored as 1 and 4 as 5. A
  // value outside 0 to 4 leaves the field alone.
  if (image->GetFrameLayout(&layout) == 0 && layout >= 0 && layout <= 4) settings->frameLayout = layout + 1;
  aafInt32 lineMap[2] = {0, 0};
  if (image->GetVideoLineMap(2, lineMap) == 0) {
    settings->videoLineMap[0] = lineMap[0];
    settings->videoLineMap[1] = lineMap[1];
  }
  aafRational_t aspect{};
  if (image->GetImageAspectRatio(&aspect) == 0) {
    settings->imageAspectNumerator = aspect.numerator;
    settings->imageAspectDenominator = aspect.denominator;
  }
  AafPtr<IAAFObject> object;
  // The image descriptor interface has no getters for these two properties, so they are searched
  // by name on the generic object.
  if (AAF_QUERY(object, essence.unknown(), IAAFObject) == 0) {
    AafPtr<IAAFPropertyValue> value;
    aafUInt32 v = 0;
    if (findPropertyValueByName(object.get(), "ResolutionID", value.out()) == 0 &&
        getUInt32Value(value.get(), &v) == 0)
      settings->resolutionId = int32_t(v);
    if (findPropertyValueByName(object.get(), "FrameSampleSize", value.out()) == 0 &&
        getUInt32Value(value.get(), &v) == 0)
      settings->frameSampleSize = int32_t(v);
  }
  AafPtr<IAAFCDCIDescriptor> cdci;
  hr = AAF_QUERY(cdci, essence.unknown(), IAAFCDCIDescriptor);
  // A digital image descriptor that is not CDCI returns an error here, although the image fields
  // above are already filled in.
  if (hr != 0) return hr;
  aafInt32 width = 0;
  if (cdci->GetComponentWidth(&width) == 0) settings->componentWidth = width;
  // One variable serves three getters, so each value is stored only after its own getter
  // succeeded; otherwise the level before it would be taken over.
  aafUInt32 level = 0;
  if (cdci->GetBlackReferenceLevel(&level) == 0) settings->blackReferenceLevel = level;
  if (cdci->GetWhiteReferenceLevel(&level) == 0) settings->whiteReferenceLevel = level;
  // This last getter decides the method's result, while the earlier ones only decide whether their
  // own field is written. A nonzero result therefore does not mean that the settings are empty.
  hr = cdci->GetColorRange(&level);
  if (hr == 0) settings->colorRange = level;
  return hr;
}

int32_t FcpAafExport::SetAudioSummary(uintptr_t mob, const void* bytes, int32_t length) {
  AafPtr<IAAFSourceMob> source;
  AAFRESULT hr = AAF_QUERY(source, fromHandle(mob), IAAFSourceMob);
  AafPtr<IAAFEssenceDescriptor> essence;
  if (hr == 0) hr = source->GetEssenceDescriptor(essence.out());
  if (hr != 0) return hr;
  // SetSummary takes a pointer to non-const bytes, hence the cast.
  auto data = reinterpret_cast<aafDataValue_t>(const_cast<void*>(bytes));
  // A negative length counts as empty. Converted directly, -1 would become 4294967295 bytes.
  aafUInt32 size = aafUInt32(length > 0 ? length : 0);
  AafPtr<IAAFWAVEDescriptor> wave;
  if (AAF_QUERY(wave, essence.unknown(), IAAFWAVEDescriptor) == 0) return wave->SetSummary(size, data);
  AafPtr<IAAFAIFCDescriptor> aifc;
  if (AAF_QUERY(aifc, essence.unknown(), IAAFAIFCDescriptor) == 0) return aifc->SetSummary(size, data);
  // A descriptor that is neither WAVE nor AIFC takes no summary, and since hr is still 0 from
  // fetching the descriptor, this counts as success.
  return hr;
}

// Copies property by property, and one missing in the source leaves the destination's value as it
// was, with ResolutionID as the exception below. Only the two opening queries can make the method
// fail; results of the later getters and setters do not reach the caller.
int32_t FcpAafExport::CopyImageDescriptor(IUnknown* destination, IUnknown* source) {
  AafPtr<IAAFDigitalImageDescriptor> to, from;
  AAFRESULT hr = AAF_QUERY(to, destination, IAAFDigitalImageDescriptor);
  if (hr == 0) hr = AAF_QUERY(from, source, IAAFDigitalImageDescriptor);
  if (hr != 0) return hr;

  aafUID_t id{};
  if (from->GetCompression(&id) == 0) to->SetCompression(id);
  // These variables are reused throughout the method. Each set call must stay tied to the success
  // of its own get call, or it would write the value of the property before it.
  aafUInt32 h = 0, w = 0, u = 0;
  aafInt32 x = 0, y = 0, i = 0;
  if (from->GetStoredView(&h, &w) == 0) to->SetStoredView(h, w);
  if (from->GetSampledView(&h, &w, &x, &y) == 0) to->SetSampledView(h, w, x, y);
  if (from->GetDisplayView(&h, &w, &x, &y) == 0) to->SetDisplayView(h, w, x, y);
  aafFrameLayout_t layout = 0;
  if (from->GetFrameLayout(&layout) == 0) to->SetFrameLayout(layout);
  aafInt32 lineMap[2] = {0, 0};
  if (from->GetVideoLineMap(2, lineMap) == 0) to->SetVideoLineMap(2, lineMap);
  aafRational_t aspect{};
  if (from->GetImageAspectRatio(&aspect) == 0) to->SetImageAspectRatio(aspect);
  aafAlphaTransparency_t alpha = 0;
  if (from->GetAlphaTransparency(&alpha) == 0) to->SetAlphaTransparency(alpha);
  if (from->GetImageAlignmentFactor(&u) == 0) to->SetImageAlignmentFactor(u);
  if (from->GetGamma(&id) == 0) to->SetGamma(id);

  // The newer interface is optional: unless both descriptors offer it, this group is skipped and
  // the rest is still copied.
  AafPtr<IAAFDigitalImageDescriptor2> to2, from2;
  if (AAF_QUERY(to2, destination, IAAFDigitalImageDescriptor2) == 0 &&
      AAF_QUERY(from2, source, IAAFDigitalImageDescriptor2) == 0) {
    if (from2->GetCodingEquations(&id) == 0) to2->SetCodingEquations(id);
    if (from2->GetColorPrimaries(&id) == 0) to2->SetColorPrimaries(id);
    if (from2->GetFieldStartOffset(&u) == 0) to2->SetFieldStartOffset(u);
    if (from2->GetFieldEndOffset(&u) == 0) to2->SetFieldEndOffset(u);
    aafFieldNumber_t field = 0;
    if (from2->GetFieldDominance(&field) == 0) to2->SetFieldDominance(field);
    if (from2->GetDisplayF2Offset(&i) == 0) to2->SetDisplayF2Offset(i);
    aafUInt8 afd = 0;
    if (from2->GetActiveFormatDescriptor(&afd) == 0) to2->SetActiveFormatDescriptor(afd);
  }

  AafPtr<IAAFCDCIDescriptor> toCdci, fromCdci;
  // Applies only when both sides are CDCI descriptors; for another image descriptor the common
  // image properties are all that is copied so far.
  if (AAF_QUERY(toCdci, destination, IAAFCDCIDescriptor) == 0 &&
      AAF_QUERY(fromCdci, source, IAAFCDCIDescriptor) == 0) {
    if (fromCdci->GetComponentWidth(&i) == 0) toCdci->SetComponentWidth(i);
    if (fromCdci->GetHorizontalSubsampling(&u) == 0) toCdci->SetHorizontalSubsampling(u);
    if (fromCdci->GetVerticalSubsampling(&u) == 0) toCdci->SetVerticalSubsampling(u);
    aafColorSiting_t siting = 0;
    if (fromCdci->GetColorSiting(&siting) == 0) toCdci->SetColorSiting(siting);
    if (fromCdci->GetBlackReferenceLevel(&u) == 0) toCdci->SetBlackReferenceLevel(u);
    if (fromCdci->GetWhiteReferenceLevel(&u) == 0) toCdci->SetWhiteReferenceLevel(u);
    if (fromCdci->GetColorRange(&u) == 0) toCdci->SetColorRange(u);
    aafInt16 padding = 0;
    if (fromCdci->GetPaddingBits(&padding) == 0) toCdci->SetPaddingBits(padding);
  }

  AafPtr<IAAFFileDescriptor> toFile, fromFile;
  if (AAF_QUERY(toFile, destination, IAAFFileDescriptor) == 0 &&
      AAF_QUERY(fromFile, source, IAAFFileDescriptor) == 0) {
    AafPtr<IAAFContainerDef> container;
    // The container format passes as a definition object, not as an identifier like the
    // compression.
    if (fromFile->GetContainerFormat(container.out()) == 0) toFile->SetContainerFormat(container.get());
  }

  AafPtr<IAAFObject> fromObject, toObject;
  if (AAF_QUERY(fromObject, source, IAAFObject) == 0 && AAF_QUERY(toObject, destination, IAAFObject) == 0) {
    for (const NamedProperty& p : kIndexProperties) {
      AafPtr<IAAFPropertyValue> value;
      // The result is kept because two outcomes matter: found, and explicitly not present. Other
      // errors leave the destination's property untouched.
      AAFRESULT found = findPropertyValueByName(fromObject.get(), p.name, value.out());
      if (found == 0) {
        if (p.size == 8) {
          aafInt64 v = 0;
          // The 64-bit offset has a path of its own, since the 32-bit getter used for the other
          // sizes could not hold it.
          if (getInt64Value(value.get(), &v) == 0) SetInt64Property(destination, *p.classId, p.wideName, p.id, v);
        } else {
          aafUInt32 v = 0;
          if (getUInt32Value(value.get(), &v) != 0) continue;
          if (p.size == 2) {
            // The value is read as 32 bits and its low 16 are kept: 0xFFFE is passed as -2, which
            // has the same two bytes.
            SetInt16Property(destination, *p.classId, p.wideName, p.id, int16_t(v));
          } else if (!(p.id == kIndexProperties[2].id && v == 0)) {
            // A FirstFrameOffset of 0 does not get here, so the destination keeps whatever it had.
            // For the other 4-byte properties 0 is copied like any value.
            SetInt32Property(destination, *p.classId, p.wideName, p.id, int32_t(v));
          }
        }
      } else if (found == AAFRESULT_PROP_NOT_PRESENT && p.id == kIndexProperties[0].id) {
        // The destination must not keep a resolution its source does not have.
        AafPtr<IAAFPropertyValue> present;
        // Without the property in the destination there is nothing to remove.
        if (findPropertyValueByName(toObject.get(), p.name, present.out()) != 0) continue;
        AafPtr<IAAFDictionary> dict;
        AafPtr<IAAFClassDef> classDef;
        AafPtr<IAAFPropertyDef> property;
        // Removal needs the property's definition, which is reached through the destination's own
        // dictionary, then the class, then the property identifier.
        AAFRESULT r = toObject->GetDictionary(dict.out());
        if (r == 0) r = dict->LookupClassDef(*p.classId, classDef.out());
        if (r == 0) r = classDef->LookupPropertyDef(p.id, property.out());
        if (r == 0) {
          toObject->RemoveOptionalProperty(property.get());
          plog(log, "   %s removed\n", p.name);
        } else {
          // A failed lookup is only logged: the property stays, and the copy goes on with the next
          // one.
          plog(log, "** %s removal failed %x\n", p.name, unsigned(r));
        }
      }
    }
  }
  // With video media exported, the destination gets this fixed offset whatever the source holds.
  if (options & OptVideoMedia)
    SetInt32Property(destination, kAAFClassID_DigitalImageDescriptor, L"DataOffset", kDataOffset, 524288);
  return 0;
}
