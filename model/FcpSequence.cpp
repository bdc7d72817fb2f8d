#include "model/FcpSequence.h"

#include <cstring>

#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/ReleaseHandle.h"
#include "model/FcpCmobTrack.h"
#include "model/FcpDummyMaterial.h"
#include "model/FcpDumpText.h"
#include "model/FcpEventPost.h"
#include "model/FcpExportContext.h"
#include "model/FcpAudm.h"
#include "model/FcpMedia.h"
#include "model/FcpTrack.h"
#include "model/FcpVidm.h"
#include "model/FcpRateHelpers.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxMarker.h"
#include "share/ListIterator.h"
#include "share/Plog.h"
#include "share/TListIterator.h"
#include "share/Rates.h"
#include "share/TarnNode.h"

namespace {

bool markerBefore(FcpxMarker* a, FcpxMarker* b) { return a->position > b->position; }

uint32_t exportOptions() { return FcpExportContext::instance().options; }

}  // namespace

FcpSequence::FcpSequence(TarnNode* xmlNode, bool topLevel, FcpPlugin* parent)
    : FcpBaseClip(xmlNode, parent, "SEQUENCE") {
  FcpExportContext& context = FcpExportContext::instance();
  if (topLevel) {
    flags |= kTopLevel;
    plog(log, "   exporting '%s'\n\n", name());
    element_ = xmlNode;
  } else if (xmlNode) {
    TarnNode* child = nullptr;
    GetXmlValue(xmlNode, &child, XmlTypeNode, "sequence");
    sequenceNode_ = child;
    element_ = child;
    if (child) {
      if (!context.sequences) context.sequences = new List;
      CStr childId;
      GetXmlText(child, childId, "@id");
      // A sequence without an id is nobody's repeat: two of them are two
      // different edits, and a reference names its sequence by its id.
      FcpSequence* found = nullptr;
      ListIterator it(context.sequences);
      for (void* data = childId.isEmpty() ? nullptr : it.getFirst(); data; data = it.getNext()) {
        FcpSequence* s = static_cast<FcpSequence*>(data);
        if (s != this && s->id_ == childId) {
          found = s;
          break;
        }
      }
      // A nest that refers to a sequence it lies in (by its id: a nest built
      // anew from the same element is that sequence too) would hold itself
      // without end: it is left empty.
      bool cycle = false;
      for (FcpPlugin* p = parent; !childId.isEmpty() && p && !cycle; p = p->parent()) {
        cycle = p->isType("SEQUENCE") && static_cast<FcpSequence*>(p)->id_ == childId;
      }
      if (cycle) {
        plog(log, "** nested sequence '%s' lies in itself; left empty\n", childId.getString());
        sequenceNode_ = nullptr;
        element_ = nullptr;
      } else if (!found) {
        context.sequences->addTail(this);
      } else {
        sequenceNode_ = found->sequenceNode_;
        element_ = found->sequenceNode_;
        if ((found->flags & kDummyMedia) == 0 && !writesNestsInPlace(exportOptions())) {
          flags |= kRepeat;
          firstInstance_ = found;
          found->repeats_.addTail(this);
        }
      }
    }
  }

  readSequenceElement();
  if (topLevel) cutTopLevelInOut();

  if (isRepeat() && firstInstance_) {
    media_ = firstInstance_->media_;
    ownsMedia_ = false;
  } else if (element_) {
    TarnNode* mediaNode = nullptr;
    if (GetXmlValue(element_, &mediaNode, XmlTypeNode, "media") == XmlFound && mediaNode) {
      media_ = new FcpMedia(mediaNode, this);
      ownsMedia_ = true;
    }
  }

  if (!topLevel && media_) replaceEditedNestedMedia();
  if (topLevel && media_) coverItems();
  if (topLevel && (exportOptions() & OptAaf)) buildMarkers();
}

FcpSequence::~FcpSequence() {
  forgetFirstInstance();
  // Repeats that share this instance's media and composition forget them.
  for (void* data = repeats_.getFirst(); data; data = repeats_.getNext()) {
    FcpSequence* repeat = static_cast<FcpSequence*>(data);
    if (!repeat->ownsMedia_) repeat->media_ = nullptr;
    repeat->firstInstance_ = nullptr;
  }
  while (void* data = repeats_.getFirst()) repeats_.remove(data);
  dropMedia();
  FcpExportContext& context = FcpExportContext::instance();
  if (context.sequences) context.sequences->remove(this);
}

void FcpSequence::forgetFirstInstance() {
  if (firstInstance_) firstInstance_->repeats_.remove(this);
  firstInstance_ = nullptr;
}

void FcpSequence::dropMedia() {
  if (ownsMedia_) delete media_;
  media_ = nullptr;
  ownsMedia_ = false;
}

void FcpSequence::readSequenceElement() {
  if (!element_) return;
  GetXmlText(element_, id_, "@id");
  GetXmlValue(element_, &durationFrames_, XmlTypeDouble, "duration");
  GetXmlValue(element_, &timebase_, XmlTypeInt, "rate/timebase");
  GetXmlValue(element_, &ntsc_, XmlTypeBool, "rate/ntsc");
  timecodeFromXml(element_, &timecode_, nullptr, nullptr);

  // A missing timebase counts as 30, as the host's own default: the edit
  // rate, the timecode's frames per second and every length counted in the
  // sequence's timebase take it.
  int code = timebase_;
  nominalRateToNtsc(&code, ntsc_ != 0);
  editRate_ = rateCodeToRational(code, (exportOptions() & OptAaf) != 0);
  if (timebase_ <= 0) timebase_ = nominalFps(editRate_.numerator, editRate_.denominator);

  TarnNode* characteristics = nullptr;
  if (GetXmlValue(element_, &characteristics, XmlTypeNode, "media/video/format/samplecharacteristics") ==
          XmlFound &&
      characteristics) {
    if (GetXmlValue(characteristics, &frameWidth_, XmlTypeInt, "width") != XmlFound) {
      frameWidth_ = 720;
      plog(log, "** jamming sequence width %d\n", frameWidth_);
    }
    if (GetXmlValue(characteristics, &frameHeight_, XmlTypeInt, "height") != XmlFound) {
      frameHeight_ = 480;
      plog(log, "** jamming sequence height %d\n", frameHeight_);
    }
    int32_t codec = 0;
    if (GetXmlValue(characteristics, &codec, XmlTypeInt, "codec/appspecificdata/data/qtcodec/codectypecode") ==
        XmlFound) {
      codec_ = static_cast<uint32_t>(codec);
    }
    pixelAspectFromXml(characteristics, frameWidth_, frameHeight_, &pixelAspectKind_, &pixelAspect_, nullptr,
                       nullptr);
  }

  // The host writes -1 for a point that is not set; a missing element means
  // the same (read as 0 it would cut the composition to nothing).
  TarnNode* points = node ? node : element_;
  inPoint_ = outPoint_ = -1.0;
  GetXmlValue(points, &inPoint_, XmlTypeDouble, "in");
  GetXmlValue(points, &outPoint_, XmlTypeDouble, "out");
}

void FcpSequence::cutTopLevelInOut() {
  double effectiveOut = outPoint_ < 0 ? durationFrames_ : outPoint_;
  double effectiveIn = inPoint_ < 0 ? 0.0 : inPoint_;
  if (effectiveOut - effectiveIn == durationFrames_) return;
  // A missing point takes the record edge, or, when that is undefined too,
  // the edge of the sequence itself, so that the composition never starts
  // at -1.
  if (inPoint_ < 0) inPoint_ = _start >= 0 ? _start : 0.0;
  if (outPoint_ < 0) outPoint_ = _end >= 0 ? _end : durationFrames_;
  flags |= kInOutCut;
}

// Some editors write a duration shorter than the edit, whose items reach
// past it. Those items are edit material: the composition covers the
// furthest of them, so that nothing is lost and every track can be filled
// to the composition's length. In and out points that cut the duration
// keep it as they give it.
void FcpSequence::coverItems() {
  if (flags & kInOutCut) return;
  double furthest = furthestItem();
  if (!(furthest > durationFrames_)) return;
  plog(log, "?? duration %ld of '%s' ends before its items, which reach %ld: the composition covers them\n",
       static_cast<long>(durationFrames_), name(), static_cast<long>(furthest));
  durationFrames_ = furthest;
}

// The end of the furthest item of the media's tracks (0 without media).
double FcpSequence::furthestItem() {
  if (!media_) return 0.0;
  double furthest = 0.0;
  for (FcpTrack* track : {media_->video() ? media_->video()->track() : nullptr,
                          media_->audio() ? media_->audio()->track() : nullptr}) {
    if (!track) continue;
    double end = track->furthestEnd();
    if (end > furthest) furthest = end;
  }
  return furthest;
}

bool FcpSequence::writesNestsInPlace(uint32_t options) {
  return (options & OptOmf) || ((options & OptAaf) && (options & OptAvidEffects));
}

// How far the tracks are filled (the offset every phase hands the media).
// The top level: its duration. A nest written in place: the use's length.
// A nest written as a composition of its own: the nest's duration, the
// furthest of its items, and the furthest frame any use plays, so that
// every use's source clip lies inside the composition's slots.
double FcpSequence::walkLength(uint32_t options) {
  double length = duration(timebase_);
  if (isTopLevel() || writesNestsInPlace(options)) return length;
  double used = (inPoint_ > 0 ? inPoint_ : 0.0) + length;
  if (used > length) length = used;
  if (durationFrames_ > length) length = durationFrames_;
  double furthest = furthestItem();
  if (furthest > length) length = furthest;
  for (void* data = repeats_.getFirst(); data; data = repeats_.getNext()) {
    FcpSequence* repeat = static_cast<FcpSequence*>(data);
    double end = (repeat->inPoint_ > 0 ? repeat->inPoint_ : 0.0) + repeat->duration(timebase_);
    if (end > length) length = end;
  }
  return length;
}

void FcpSequence::replaceEditedNestedMedia() {
  uint32_t options = exportOptions();
  if (!writesNestsInPlace(options) || media_->hasFlag(0x400000, nullptr)) return;
  bool partial = inPoint_ >= 0 && outPoint_ >= 0 && outPoint_ - inPoint_ < durationFrames_;
  // Written in place, the nest plays from its first frame for as long as
  // its items run: a use that starts later, or ends before the items do,
  // cannot be written that way either (its segment would show other frames,
  // or run longer than the use and move everything after it).
  double length = duration(timebase_);
  double from = inPoint_ > 0 ? inPoint_ : 0.0;
  bool cut = length > 0 && (from > 0 || furthestItem() > length);
  if (!partial && !cut) return;
  if (!partial) {
    // The range the use plays, when its points leave it open.
    if (!(inPoint_ >= 0 && outPoint_ >= 0)) {
      inPoint_ = from;
      outPoint_ = from + length;
    }
    plog(log, "** '%s' plays %ld,%ld of a nest whose items reach %ld\n", name(), static_cast<long>(from),
         static_cast<long>(from + length), static_cast<long>(furthestItem()));
  }

  flags |= kDummyMedia;
  reportWarning(313, nullptr);
  postModelEvent(this, timecode(), 313, name());
  char inOut[64];
  std::snprintf(inOut, sizeof inOut, "%s", formatPoint(inPoint_, outPoint_));
  plog(log, "** edit on subsequence '%s' not allowed io=%s duration=%s\n", name(), inOut,
       frameTimeText(durationFrames_, timebase_));

  int videoLists = media_->count(1);
  int audioLists = media_->count(2);
  if ((options & OptAaf) && (options & OptAudioMedia)) {
    plog(log, "** cutting off nested audio '%s'\n", name());
    audioLists = 0;
  }

  durationFrames_ = outPoint_ - inPoint_;
  // A repeat only lets go of the media it shares; the first instance keeps it.
  dropMedia();
  flags &= ~kRepeat;
  forgetFirstInstance();

  plog(log, "** dummy media created [%s] V%dA%d\n", frameTimeText(durationFrames_, timebase_), videoLists,
       audioLists);
  media_ = buildDummyMedia(this, name(), inPoint_, outPoint_, &timecode_, audioLists);
  ownsMedia_ = media_ != nullptr;
}

void FcpSequence::buildMarkers() {
  FcpExportContext& context = FcpExportContext::instance();
  if (!element_) return;
  for (TarnNode* element : GetXmlChildren(element_, "marker")) {
    FcpxMarker* marker = new FcpxMarker(element, 1, this);
    if (marker->position < 0 || marker->position >= durationFrames_) {
      // The marker goes away at once: the event names no node.
      postModelEventAt(nullptr, marker->position, timecode(), 345, marker->text());
      delete marker;
      continue;
    }
    if (!context.markers) context.markers = new TList<FcpxMarker>;
    context.markers->addTail(marker);
  }
}

const char* FcpSequence::pixelAspectName(int kind) {
  switch (kind) {
    case 1: return "SQUARE";
    case 2: return "D1 NTSC";
    case 3: return "D1 NTSC WIDE";
    case 4: return "D1 PAL";
    case 5: return "D1 PAL WIDE";
    default: return "<unknown>";
  }
}

int FcpSequence::dump(FILE* file, int depth, int level) {
  int written = FcpBaseClip::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "timecode: %s\n", timecodeText(&timecode_, -1.0));
  indent(file, level + 1);
  written += std::fprintf(file, "ntscrate: %s\n", boolText(ntsc_ != 0));
  indent(file, level + 1);
  written += std::fprintf(file, "compSize: %s\n", sizeText(frameWidth_, frameHeight_));
  indent(file, level + 1);
  written += std::fprintf(file, "pixels: '%s'\n", pixelAspectName(pixelAspectKind_));
  // A repeat shares the first instance's media, which that instance dumps.
  if (media_ && !isRepeat()) written += media_->dump(file, depth + 1, level + 1);
  return written;
}

int FcpSequence::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  double length = walkLength(w ? w->options : exportOptions());
  // A repeat walks nothing of the media it shares: the first instance does.
  FcpMedia* walked = isRepeat() ? nullptr : media_;
  FcpExportContext& context = FcpExportContext::instance();
  switch (phase) {
    case 0: {
      MarkerLabelWalk labels;
      FcpBaseClip::exportPhase(w, phase, argument, offset);
      int result = walked ? walked->exportPhase(w, phase, nullptr, length) : 0;
      resetMarkerSlotCounter();
      if (context.markers) {
        for (TListIterator<FcpxMarker> it(context.markers); FcpxMarker* m = it.getCurrent(); it.getNext()) {
          m->exportPhase(w, 0, nullptr, length);
        }
      }
      return result;
    }
    case 11: {
      if (isTopLevel()) exportComposition(w);
      if (isRepeat()) {
        plog(log, "   -- dupl sequence '%s'\n", name());
        return FcpBaseClip::exportPhase(w, phase, argument, offset);
      }
      if (walked) walked->exportPhase(w, 11, this, length);
      if (context.markers && !context.markers->sort(&markerBefore)) plog(log, "** mkr sort failure\n");
      if (!isTopLevel() && writesNestsInPlace(w->options)) {
        plog(log, "   -- end of sequence '%s'\n", name());
        return FcpBaseClip::exportPhase(w, phase, argument, offset);
      }
      appendTracks(w);
      plog(log, "   -- end of sequence '%s'\n", name());
      return FcpBaseClip::exportPhase(w, phase, argument, offset);
    }
    case 12: {
      releaseHandle(w, &compositionMob_);
      for (TListIterator<FcpCmobTrack> it(cmobTracks_); FcpCmobTrack* r = it.getCurrent(); it.getNext()) {
        releaseHandle(w, &r->segment);
      }
      int result = FcpBaseClip::exportPhase(w, phase, argument, offset);
      if (walked) result = walked->exportPhase(w, phase, nullptr, length);
      return result;
    }
    default: {
      int result = FcpBaseClip::exportPhase(w, phase, argument, offset);
      if (walked) result = walked->exportPhase(w, phase, nullptr, length);
      return result;
    }
  }
}

void FcpSequence::exportComposition(FcpBaseExport* w) {
  reportUnexpectedError(w->CreateCompositionMob(name(), &compositionMob_, true, 0, 0), nullptr);
  if (flags & kInOutCut) {
    reportUnexpectedError(w->SetCompositionStartEnd(compositionMob_, static_cast<int64_t>(inPoint_),
                                                    static_cast<int64_t>(outPoint_)),
                          nullptr);
  }
  double start = timecode_.startFrame;
  if (!(start >= 0)) start = 0;
  if (start > 4294967295.0) start = 4294967295.0;
  uint32_t slotId = 1;
  uintptr_t segment = 0;
  reportUnexpectedError(w->AddTimecodeSlot(compositionMob_, editRate_, &slotId, static_cast<uint32_t>(start),
                                           timecode_.dropFrame != 0, static_cast<uint16_t>(timebase_),
                                           static_cast<int64_t>(duration(timebase_)), &segment),
                        nullptr);
  uintptr_t slot = 0;
  reportUnexpectedError(w->LookupSlot(compositionMob_, slotId, &slot), nullptr);
  reportUnexpectedError(w->NameSlot(slot, DataKindTimecode, 1), nullptr);
  releaseHandle(w, &segment);
  releaseHandle(w, &slot);
  timecodeSlotId_ = slotId;
}

bool FcpSequence::routesMarker(FcpxMarker* marker, FcpCmobTrack* record, bool first, bool video) {
  if (marker->onSequence) return first && marker->parent() == this;
  // A nested composition carries only the markers of its own clips; the
  // top-level one takes every clip marker that is left.
  if (!isTopLevel()) {
    FcpPlugin* owner = marker->parent();
    if (!owner || owner->sequence() != this) return false;
  }
  if (marker->trackFlag) return video;
  return !video && marker->trackNumber + 2 == record->slotId;
}

void FcpSequence::appendTracks(FcpBaseExport* w) {
  FcpExportContext& context = FcpExportContext::instance();
  uint32_t t = isTopLevel() ? timecodeSlotId_ : 1;
  plog(log, "\n>> appending %d tracks\n", cmobTrackCount());
  bool first = true;
  for (TListIterator<FcpCmobTrack> it(cmobTracks_); FcpCmobTrack* record = it.getCurrent(); it.getNext()) {
    bool video = record->mediaType == 1;
    uint32_t slotId = static_cast<uint32_t>(record->slotId) + t - 1;
    uint32_t physical = video ? 1 : static_cast<uint32_t>(record->slotId) + t - 3;
    uintptr_t slot = 0;
    reportUnexpectedError(w->AppendTimelineSlot(compositionMob_, record->editRate, record->segment, 0,
                                                static_cast<uint32_t>(record->mediaType), slotId, physical, &slot),
                          nullptr);
    reportUnexpectedError(
        w->SetPhysicalTrackNumber(slot, video ? 1 : static_cast<uint32_t>(record->slotId) - 2), nullptr);
    releaseHandle(w, &slot);
    if (context.markers) {
      for (TListIterator<FcpxMarker> m(context.markers); FcpxMarker* marker = m.getCurrent(); m.getNext()) {
        if (routesMarker(marker, record, first, video)) marker->exportPhase(w, 11, record, 0.0);
      }
    }
    first = false;
  }
}

bool FcpSequence::hasFlag(uint32_t mask, FcpPlugin** found) {
  if (FcpBaseClip::hasFlag(mask, found)) return true;
  return media_ && media_->hasFlag(mask, found);
}

bool FcpSequence::contains(FcpPlugin* other) {
  if (other == this) return true;
  return media_ && media_->contains(other);
}

int FcpSequence::timebase() { return timebase_; }

double FcpSequence::duration(int) {
  if (isTopLevel()) return durationFrames_;
  if (_end >= 0 && _start >= 0) return _end - _start;
  return outPoint_ - inPoint_;
}

bool FcpSequence::frameSize(int* width, int* height) {
  if (width) *width = frameWidth_;
  if (height) *height = frameHeight_;
  return true;
}

bool FcpSequence::hasMediaType(int) { return true; }

int FcpSequence::trackCount(int type) { return media_ ? media_->trackCount(type) : 1; }

double FcpSequence::sampleRate() {
  float rate = -1.0f;
  if (element_) GetXmlValueColonPath(element_, &rate, XmlTypeFloat, "seqProps:final:sampleRate");
  return rate;
}

const FcpTimecode* FcpSequence::timecode() {
  if (isTopLevel() || !parent_ || timecode_.rate > 0) return &timecode_;
  return parent_->timecode();
}

FcpSequence* FcpSequence::sequence() { return this; }

Rational FcpSequence::editRate() { return editRate_; }

double FcpSequence::absoluteStart() {
  if (parent_) return _start + parent_->absoluteStart();
  return isTopLevel() ? timecode_.startFrame : 0.0;
}

FcpBaseFileClip* FcpSequence::firstFileClip(int type) { return media_ ? media_->firstFileClip(type) : nullptr; }

uint32_t FcpSequence::codecType() { return codec_; }

FcpFrameTime FcpSequence::setDurationRecord(double frames, int tb) {
  durationFrames_ = frames;
  timebase_ = tb;
  return durationRecord();
}

FcpFrameTime FcpSequence::durationRecord() {
  FcpFrameTime record;
  record.frames = durationFrames_;
  record.timebase = timebase_;
  return record;
}

TarnNode* FcpSequence::sequenceNode() { return sequenceNode_; }

double FcpSequence::inPoint() { return inPoint_; }

double FcpSequence::outPoint() { return outPoint_; }

FcpCmobTrack* FcpSequence::cmobTrack(int index) {
  if (isRepeat() && firstInstance_) return firstInstance_->cmobTrack(index);
  if (index < 0 || index >= cmobTracks_.count()) return nullptr;
  return cmobTracks_.getAt(index);
}

int FcpSequence::addCmobTrack(FcpCmobTrack* record) {
  if (!record) return cmobTrackCount();
  if (isRepeat() && firstInstance_) return firstInstance_->addCmobTrack(record);
  record->compositionMob = compositionMob_;
  cmobTracks_.addTail(record);
  return cmobTracks_.count();
}

int FcpSequence::cmobTrackCount() {
  if (isRepeat() && firstInstance_) return firstInstance_->cmobTrackCount();
  return cmobTracks_.count();
}

uintptr_t FcpSequence::compositionMob() {
  if (isRepeat() && firstInstance_) return firstInstance_->compositionMob();
  return compositionMob_;
}

uintptr_t FcpSequence::rootCompositionMob() {
  FcpSequence* s = this;
  while (s->isRepeat() && s->firstInstance_) s = s->firstInstance_;
  return s->compositionMob_;
}
