/*
 * Represents a clip whose picture or sound is generated rather than read from a media file. The
 * constructor swaps the base class's file record for an auxiliary one, gives it a nominal length
 * and marks it kGenerated, the flag that keeps the media phase from writing video for it. On
 * export, phases 6 to 8 pass through the records before the clip itself, and phase 11 builds a
 * segment and hands it to the base class to finish.
 */
#include "model/FcpGeneratorClip.h"

#include "model/ClipSegmentRecord.h"
#include "model/CompositionRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/FcpFileInfo.h"
#include "model/FcpSourceRef.h"
#include "share/Plog.h"

namespace {

// Two minutes at the nominal rate of a timecode rate code. Other rates (50,
// 5000, ...) get the 30 fps length.
void twoMinutes(int rateCode, double* frames, int* timebase) {
  // The length is 120 seconds times the whole rate, so 24 gives 2880 frames. The fractional codes
  // 2398 and 5994 count at 24 and 60.
  switch (rateCode) {
    case 2398:
    case 24000:
    case 24:
      *frames = 2880;
      *timebase = 24;
      break;
    case 25:
    case 25000:
      *frames = 3000;
      *timebase = 25;
      break;
    case 60:
    case 60000:
    case 5994:
      *frames = 7200;
      *timebase = 60;
      break;
    default:
      *frames = 3600;
      *timebase = 30;
      break;
  }
}

}  // namespace

FcpGeneratorClip::FcpGeneratorClip(TarnNode* xmlNode, FcpPlugin* parent, bool doEffectPasses, const char* typeName)
    : FcpBaseFileClip(xmlNode, parent, doEffectPasses, typeName) {
  bool isVideo = hasMediaType(1);
  if (fileInfo_) {
    // The record must forget this clip, both as a user and as its parent, before the reference is
    // released; it is not touched after that.
    fileInfo_->removeClip(this);
    if (fileInfo_->parent() == this) fileInfo_->setParent(nullptr);
    releaseFileInfo(fileInfo_);
    fileInfo_ = nullptr;
  }
  fileInfo_ = findOrCreateAuxFileInfo(xmlNode, name(), this);
  if (!fileInfo_) {
    // If the XML node yields no record, one is sought or made from the clip's own name, duration
    // and timecode.
    fileInfo_ = findOrCreateAuxFileInfo(name(), _duration.frames, _duration.timebase, clipTimecode.startFrame,
                                        clipTimecode.rate, clipTimecode.dropFrame != 0, false, this);
  }
  if (fileInfo_) {
    fileInfo_->setRatePair(editRate());
    if (const FcpTimecode* tc = timecode()) {
      // Rate and drop-frame mode come from the clip while the record's start frame stays. This
      // precedes twoMinutes, which picks the length by the record's timecode rate.
      fileInfo_->setTimecode(fileInfo_->getTimecode()->startFrame, tc->rate, tc->dropFrame);
    }
    if (!isVideo) fileInfo_->setSampleSize(16);
    double frames = 0;
    int tb = 0;
    twoMinutes(fileInfo_->getTimecode()->rate, &frames, &tb);
    fileInfo_->setDuration(frames, tb);
    fileInfo_->flags |= FcpFileInfo::kGenerated;
    // The generated media has the channel the clip plays, so that the
    // record makes a file mob for it and the master mob's slot resolves.
    if (isVideo) {
      if (fileInfo_->videoChannels == 0) fileInfo_->videoChannels = 1;
    } else if (hasMediaType(2)) {
      // A clip without a positive source channel marks channel 1.
      fileInfo_->markChannelUsed(sourceChannel > 0 ? sourceChannel : 1, false);
    }
  }
  discardSpeedEffect(this, isVideo, nullptr);
  muteDisabledAudio(xmlNode, this, !isVideo);
  extendFootageToCover(this, isVideo);
}

FcpGeneratorClip::~FcpGeneratorClip() = default;

int FcpGeneratorClip::dump(FILE* file, int depth, int level) { return FcpBaseClip::dump(file, depth, level); }

double FcpGeneratorClip::adjustForSpeed(double, double, double) {
  if (flags & kSpeedEffect) plog(log, "++ '%s' ignoring speed in/out adjust\n", name());
  // No adjustment is made to the in and out points, whatever the speed; the constructor discards
  // the speed effect as well.
  return 0.0;
}

int FcpGeneratorClip::exportGenerator(FcpBaseExport* w, void* argument, double value) {
  (void)value;
  CompositionRecord* composition = static_cast<CompositionRecord*>(argument);
  int64_t frames = static_cast<int64_t>(duration(w->sequenceTimebase));
  // Titles need all three conditions: a text clip, AAF output and one of the effect or text
  // options. They refer to the track below; otherwise the clip plays its master mob.
  bool title = isType("TEXTCLIP") && (w->options & OptAaf) && (w->options & (OptFcpEffects | OptFcpText));
  if (title) {
    reportUnexpectedError(w->CreateScopeReference(w->currentDataKind, 0, 1, frames, &segment), nullptr);
  } else {
    FcpSourceRef ref;
    // Slots are numbered one above the channel: channel 0 reads slot 1, channel 1 reads slot 2.
    ref.slotId = static_cast<uint32_t>(sourceChannel + 1);
    ref.start = 0;
    reportUnexpectedError(w->CreateSourceClip(w->currentDataKind, frames, &ref, masterMob, &segment), nullptr);
  }
  ClipSegmentRecord record;
  record.segment = segment;
  record.composition = composition;
  int result = FcpBaseFileClip::exportPhase(w, 11, &record, static_cast<double>(frames));
  // The base class has been given the segment by now, so the member is cleared and no old handle
  // stays behind for a later export.
  segment = 0;
  return result;
}

int FcpGeneratorClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double value) {
  // exportGenerator uses the writer without a test of its own and relies on this one.
  if (!w) return 0;
  int64_t frames = static_cast<int64_t>(duration(w->sequenceTimebase));
  switch (phase) {
    case 0:
    case 5:
      return FcpBaseFileClip::exportPhase(w, phase, argument, value);
    case 6:
    case 7:
    case 8:
      if (FcpFileInfo* record = getFileInfo(true)) record->exportPhase(w, phase, this, sourceChannel);
      if (altFileInfo_) altFileInfo_->exportPhase(w, phase, this, sourceChannel);
      // The source channel replaces the caller's value here, matching what the records received;
      // the default case passes the clip's length in sequence frames instead.
      return FcpBaseFileClip::exportPhase(w, phase, argument, sourceChannel);
    case 11:
      return exportGenerator(w, argument, value);
    default:
      return FcpBaseFileClip::exportPhase(w, phase, argument, static_cast<double>(frames));
  }
}
