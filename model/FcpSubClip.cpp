/*
 * Turns a clip item that holds a sequence into a file clip that owns the nest built from the same
 * item. The constructor decides its shape: an ordinary nest or, when something in the nest is
 * frozen, a single copied clip that plays in its place. Until export, setStart and setEnd keep
 * that copy's length in step with the edit. Phase 11 then writes the copy, a source clip on the
 * nest's own composition, or the nest's segments in place.
 */
#include "model/FcpSubClip.h"

#include <cstring>

#include "model/ClipSegmentRecord.h"
#include "model/CompositionRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/ReleaseHandle.h"
#include "model/FcpCmobTrack.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpEffectFactory.h"
#include "model/FcpExportContext.h"
#include "model/FcpSequence.h"
#include "model/FcpSourceRef.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Rates.h"

FcpSubClip::FcpSubClip(TarnNode* xmlNode, FcpPlugin* parent) : FcpFileClip(xmlNode, parent, "SUBCLIP") {
  uint32_t options = FcpExportContext::instance().options;
  nestedSequence_ = new FcpSequence(xmlNode, false, this);

  FcpPlugin* frozen = nullptr;
  if (nestedSequence_->hasFlag(kFreezeFrame, &frozen) && frozen) {
    collapse(frozen);
  } else if (flags & kFreezeFrame) {
    addEffect(freezeEffect(xmlNode));
  } else {
    nestedSequence_->flags |= FcpSequence::kInSubClip;
  }

  if ((flags & kSpeedEffect) && FcpSequence::writesNestsInPlace(options)) {
    plog(log, "** speed effect discovered on nested sequence (not allowed on Avid SUBMASTER)\n");
    reportWarning(112, nullptr);
  }
  if ((options & OptAudioMedia) && (nestedSequence_->flags & FcpSequence::kDummyMedia)) {
    plog(log, "++ flushing all effects\n");
    effects_.removeAll(1);
  }
}

void FcpSubClip::collapse(FcpPlugin* frozen) {
  double sourceIn = getIn();
  double sourceOut = getOut();
  flags |= kFreezeFrame;
  // The edit's own range decides the length, and the source range is used only when an edge is
  // unset: start 100 and end 148 give 48 frames; with end -1, in 10 and out 34 give 24.
  double frames = (_end >= 0 && _start >= 0) ? _end - _start : sourceOut - sourceIn;
  _duration.frames = frames;
  nestedSequence_->setDurationRecord(frames, _duration.timebase);

  collapsedClip_ = new FcpFileClip();
  frozen->copyTo(collapsedClip_);
  collapsedClip_->in = 0.0;
  collapsedClip_->out = frames;
  collapsedClip_->setStart(0.0);
  collapsedClip_->setEnd(frames);
  collapsedClip_->setMediaDuration(frames, _duration.timebase);
  collapsedClip_->setName(name());

  // The copy plays the frozen frame with the sub-clip's effects; they now
  // belong to it.
  collapsedClip_->addEffect(freezeEffect(node));
  // Taking index 0 each time works because remove shortens the list, and removing before adding
  // keeps an effect from being in two clips' lists at once.
  while (FcpBaseEffect* effect = effects_.getAt(0)) {
    effects_.remove(effect);
    collapsedClip_->addEffect(effect);
  }
}

// The Freeze effect of the clip item, or none when the export cannot write
// one (AAF without effects leaves it untranslated): a freeze the writer is
// not given is never asked for.
FcpBaseEffect* FcpSubClip::freezeEffect(TarnNode* item) {
  FcpBaseEffect* freeze = FcpEffectFactory::installed().newEffectOfKind(item, 44, nullptr, this);
  // Nobody owns the effect yet, so a rejected one is reported first, while it still exists, and
  // then deleted; the caller gets null.
  if (freeze && !freeze->checkExportable()) {
    reportDroppedEffect(freeze, true);
    delete freeze;
    freeze = nullptr;
  }
  return freeze;
}

double FcpSubClip::setStart(double x) {
  _start = x;
  if ((flags & kFreezeFrame) && collapsedClip_) {
    // With end 150, moving the start to 100 gives 50 frames. Until an end is known, the current
    // length stays.
    double frames = end() > 0 ? end() - x : _duration.frames;
    updateCollapsedLength(frames);
  }
  return x;
}

double FcpSubClip::setEnd(double x) {
  _end = x;
  if ((flags & kFreezeFrame) && collapsedClip_) {
    double frames = start() > 0 ? x - start() : _duration.frames;
    updateCollapsedLength(frames);
  }
  return x;
}

// Keeps the lengths of the sub-clip, the nest and the copy equal. The copy starts at 0, so its
// out, end and media duration are the same number. Both callers check first that there is a copy.
void FcpSubClip::updateCollapsedLength(double frames) {
  if (frames != _duration.frames) {
    plog(log, "** FF duration update %d -> %d\n", wholeInt(_duration.frames), wholeInt(frames));
    _duration.frames = frames;
    if (nestedSequence_) nestedSequence_->setDurationRecord(frames, _duration.timebase);
  }
  collapsedClip_->setOut(_duration.frames);
  collapsedClip_->setEnd(_duration.frames);
  collapsedClip_->setMediaDuration(_duration.frames, _duration.timebase);
}

FcpSubClip::~FcpSubClip() {
  // The copy lives under a clip list of the nested sequence: it goes first.
  delete collapsedClip_;
  collapsedClip_ = nullptr;
  delete nestedSequence_;
  nestedSequence_ = nullptr;
}

int FcpSubClip::dump(FILE* file, int depth, int level) {
  int written = FcpFileClip::dump(file, depth, level);
  if (nestedSequence_) written += nestedSequence_->dump(file, depth + 1, level + 1);
  // The freeze-frame copy that plays in the sub-clip's place.
  if (collapsedClip_) written += collapsedClip_->dump(file, depth + 1, level + 1);
  return written;
}

bool FcpSubClip::hasFlag(uint32_t mask, FcpPlugin** found) {
  // collapse sets this flag on the sub-clip itself. Answering false keeps a search by an enclosing
  // nest from taking the sub-clip as the frozen clip to copy. Only this exact mask is hidden; a
  // combined one goes to the base.
  if (mask == kFreezeFrame) return false;
  return FcpFileClip::hasFlag(mask, found);
}

bool FcpSubClip::contains(FcpPlugin* other) {
  if (other == this) return true;
  if (collapsedClip_ && collapsedClip_->contains(other)) return true;
  return nestedSequence_ && nestedSequence_->contains(other);
}

double FcpSubClip::duration(int t) {
  // Dummy media covers only the range the use plays, so its points give the length, whatever
  // timebase is asked for: in 10 and out 34 give 24.
  if (nestedSequence_ && (nestedSequence_->flags & FcpSequence::kDummyMedia)) {
    return nestedSequence_->outPoint() - nestedSequence_->inPoint();
  }
  return FcpFileClip::duration(t);
}

int FcpSubClip::trackCount(int type) {
  if (!nestedSequence_) return 1;
  int n = nestedSequence_->trackCount(type);
  return n >= 1 ? n : 1;
}

bool FcpSubClip::clipLabel(FcpPlugin* other, char* buffer, int size) {
  bool inside = other == this || (nestedSequence_ && nestedSequence_->contains(other));
  if (!inside) {
    FcpPlugin::clipLabel(other, buffer, size);
    plog(log, "** subclip losing clipLabel()\n");
    return false;
  }
  return FcpFileClip::clipLabel(this, buffer, size);
}

int FcpSubClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double value) {
  if (!nestedSequence_ || !w) return 0;
  if (phase != 11) {
    // Outside phase 11 the order is the sub-clip, its nest, then the copy, and the nest's answer
    // is the one returned.
    FcpFileClip::exportPhase(w, phase, argument, value);
    int result = nestedSequence_->exportPhase(w, phase, argument, value);
    if (collapsedClip_) collapsedClip_->exportPhase(w, phase, argument, value);
    return result;
  }

  CompositionRecord* composition = static_cast<CompositionRecord*>(argument);
  int64_t frames = static_cast<int64_t>(duration(w->sequenceTimebase));
  uint32_t options = w->options;
  // A nest written as a composition of its own gets it here, once (its
  // repeats refer to the same one).
  bool inPlace = FcpSequence::writesNestsInPlace(options);
  // The mob must exist before the nest is walked, because addCmobTrack copies its handle into each
  // record, and before the source clip below refers to it. A collapsed clip plays no nest and gets
  // none.
  if (!nestedSequence_->isRepeat() && (options & OptAaf) && !inPlace && !collapsedClip_) {
    reportUnexpectedError(w->CreateCompositionMob(name(), nestedSequence_->compositionMobHandle(),
                                                  nestedSequence_->isTopLevel(), 22, 0),
                          nullptr);
    Rational aspect = nestedSequence_->pixelAspect();
    reportUnexpectedError(w->SetCompositionRaster(nestedSequence_->compositionMob(), nestedSequence_->frameWidth(),
                                                  nestedSequence_->frameHeight(), aspect.numerator,
                                                  aspect.denominator, nestedSequence_->pixelAspectKind() != 0),
                          nullptr);
  }
  if (collapsedClip_) return collapsedClip_->exportPhase(w, 11, argument, static_cast<double>(frames));

  bool videoPart = w->currentDataKind == w->videoDataKind;
  if (!inPlace) {
    // The use that made the nest's composition mob fills it, in whichever
    // part of the walk it stands: a nest used only from audio tracks has no
    // use in the video part. (Its repeats refer to the same mob; in the
    // video part they only note that they are repeats.)
    bool fills = !nestedSequence_->isRepeat() || videoPart;
    FcpSourceRef ref;
    // appendTracks numbers a nested composition's slots with the records' own slot ids, so source
    // channel 0 refers to slot 2 and channel 1 to slot 3.
    ref.slotId = static_cast<uint32_t>(sourceChannel + 2);
    ref.start = static_cast<int64_t>(getIn());
    uintptr_t segment = 0;
    reportUnexpectedError(w->CreateSourceClip(composition ? composition->dataKind : w->currentDataKind, frames, &ref,
                                              nestedSequence_->rootCompositionMob(), &segment),
                          nullptr);
    ClipSegmentRecord record;
    record.segment = segment;
    record.composition = composition;
    FcpBaseFileClip::exportPhase(w, 11, &record, static_cast<double>(frames));
    if (fills) nestedSequence_->exportPhase(w, 11, composition, static_cast<double>(frames));
    return 0;
  }

  ClipSegmentRecord record;
  record.composition = composition;
  if (videoPart) {
    nestedSequence_->exportPhase(w, 11, &record, static_cast<double>(frames));
  } else if (options & OptAudioMedia) {
    nestedSequence_->exportPhase(w, 11, &record, static_cast<double>(frames));
  } else {
    plog(log, "** nested sequence lost\n");
    return 0;
  }
  // Known only after the walk above, in which the nest's tracks register their records; a nest
  // that registered none adds nothing here.
  int tracks = nestedSequence_->cmobTrackCount();
  if (tracks < 1) return 0;
  if (videoPart) {
    uintptr_t wrapped = 0;
    // Only the first registered track is wrapped, and the result is passed on only when the writer
    // both succeeded and returned a segment.
    FcpCmobTrack* first = nestedSequence_->cmobTrack(0);
    int status = w->WrapInSubmaster(first ? first->segment : 0, &wrapped);
    reportUnexpectedError(status, nullptr);
    if (status == 0 && wrapped) {
      record.segment = wrapped;
      FcpBaseFileClip::exportPhase(w, 11, &record, static_cast<double>(frames));
    }
  } else {
    plog(log, "** audio explosion; promoting sequ\n");
    reportUnexpectedError(w->ReplacePlaceholderSegment(reinterpret_cast<uintptr_t>(nestedSequence_), 0, tracks,
                                                       reinterpret_cast<uintptr_t>(sequence()), &record.segment,
                                                       this),
                          nullptr);
    // The video branch hands its segment on; here nothing uses it after the call, so the handle is
    // released at once.
    releaseHandle(w, &record.segment);
  }
  return 0;
}
