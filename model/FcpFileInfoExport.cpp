// The export phases of a media-file record, except the media phase: edit
// rates (phase 0), footage variants with handles (3), the size estimate (4),
// master and source mobs (5), the source mob's video, audio and timecode
// tracks with their file mobs (6 to 8), re-linking of media-server media
// (10) and the release of writer objects (12). Several clips hand the same
// phase to one record, so every step marks itself done and runs once.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpDumpText.h"
#include "model/FcpEditShare.h"
#include "model/FcpEventPost.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMediaRoots.h"
#include "model/FcpMediaWriterFactory.h"
#include "model/FcpPreferences.h"
#include "model/FcpRateHelpers.h"
#include "model/FcpSoundFileProbe.h"
#include "model/ReleaseHandle.h"
#include "platform/progress/Progress2Bars.h"
#include "share/DFile.h"
#include "share/FcpxEventLog.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "share/str/CStr.h"

namespace {

FcpExportContext& ctx() { return FcpExportContext::instance(); }

int64_t whole(double frames) { return static_cast<int64_t>(frames); }

bool handlesInForce(uint32_t options) { return (options & (OptHandles | OptNoHandles)) != 0; }

bool anyMediaProcessed(uint32_t options) { return (options & (OptAudioMedia | OptVideoMedia)) != 0; }

bool isVideoClip(FcpBaseFileClip* clip) { return clip && clip->hasMediaType(1); }

bool underVideo(FcpBaseExport* w) { return w->currentDataKind != 0 && w->currentDataKind == w->videoDataKind; }

bool underAudio(FcpBaseExport* w) { return w->currentDataKind != 0 && w->currentDataKind == w->audioDataKind; }

int mediaTcFps() {
  FcpPreferences* prefs = ctx().preferences;
  return prefs ? prefs->currentMediaTcFps() : 30;
}

// The maximum number of audio channels a record's media and tracks carry:
// the setting "maxaudiochannelcount", at most 24.
int maxAudioChannels() {
  int limit = getSettingMaxAudioChannelCount();
  return limit < 25 ? limit : 24;
}

// The in point of a clip as a record variant keeps it: the value setIn
// stores, that is the clip's source in without its sub-clip start and media
// delay.
double clipOffset(FcpBaseFileClip* clip) { return clip->getSubclipStart() - clip->getMediaDelay(); }

bool isSpeedClip(FcpBaseFileClip* clip) { return (clip->flags & (0x80000 | 0x2000000)) != 0; }

const char* dropText(const FcpTimecode* tc) { return tc && tc->dropFrame ? "DF" : "NDF"; }


// A record's path as a file: the POSIX path that a file URL of the host's
// XML gives, or a path in the Mac's colon form.
DFile recordFile(const char* path) { return mediaPathFile(path); }

// The referenced file, found under the media roots when it is not where
// the host's XML puts it.
DFile referencedFile(const char* path) { return resolvedMediaFile(path); }

}  // namespace

// ---------------------------------------------------------------------------
// Entry

int FcpFileInfo::exportPhase(FcpBaseExport* w, int phase, void* argument, double extra) {
  FcpBaseFileClip* clip = static_cast<FcpBaseFileClip*>(argument);
  if (flags & kFootageDisabled) {
    plog(log, "   fileInfo '%s' ignored]\n", name());
    return 0;
  }
  if (!w) return 0;
  if (phase != 3 && clip) {
    FcpFileInfo* serving = footageFor(clip);
    if (serving && serving != this) return exportVariants(w, phase, clip, extra);
  }

  // Every clip of the record hands it phase 0; the first one attaches it.
  bool attached = writer == w;
  FcpPlugin::exportPhase(w, phase, argument, extra);
  double length = getDuration(w->sequenceTimebase);
  switch (phase) {
    case 0:
      if (!attached) {
        if (videoChannels) ++w->recordsWithVideo;
        if (audioChannels) ++w->recordsWithAudio;
      }
      return jamEditRate(w, clip);
    case 3:
      prepareForClip(w, clip);
      return 0;
    case 4:
      if ((flags & kGenerated) && underVideo(w)) return 0;
      estimateSize(w);
      return 0;
    case 5:
      return exportMobs(w, clip);
    case 6:
      return exportVideoTrack(w, clip, length, sourceTrackLength());
    case 7:
      if (!(w->options & OptAudioMedia)) exportVideoTrack(w, clip, length, sourceTrackLength());
      return exportAudioTracks(w, clip, length, sourceTrackLength());
    case 8:
      return exportTimecodeTrack(w, clip, length, sourceTrackLength());
    case 9:
      return exportMediaPhase(w, clip);
    case 10:
      return syncEditShareMedia(w, clip, clip ? mobTrackForChannel(this, clip->sourceChannel) : 1,
                                clip ? clip->sourceChannel : 0);
    case 12:
      releaseWriterObjects(w);
      return 0;
    default:
      return 0;
  }
}

// Each variant runs the phase for a clip it serves. The clip given serves
// one of them; the others get the first clip of their own, so that their
// master mobs take the names and forced identities of their own clips
// (never two mobs with the identity of one clip).
int FcpFileInfo::exportVariants(FcpBaseExport* w, int phase, FcpBaseFileClip* clip, double extra) {
  plog(log, "   processing fileInfo handle list [%d]\n", footage_.count());
  int result = 0;
  for (int i = 0; i < footage_.count(); ++i) {
    FcpFileInfo* variant = static_cast<FcpFileInfo*>(footage_.getAt(i));
    if (!variant) continue;
    FcpBaseFileClip* own = clip;
    if (!variant->clips_.contains(clip) && variant->clips_.count() > 0) {
      own = static_cast<FcpBaseFileClip*>(variant->clips_.getAt(0));
    }
    result = variant->exportPhase(w, phase, own, extra);
  }
  return result;
}

int64_t FcpFileInfo::sourceTrackLength() {
  // 120 hours in frames of the record's timecode.
  const FcpTimecode* tc = getTimecode();
  if (tc->rate == 25) return 10800000;
  if (tc->dropFrame) return 12947040;
  return 12960000;
}

// ---------------------------------------------------------------------------
// Phase 0: edit rates

int32_t FcpFileInfo::jamEditRate(FcpBaseExport* w, FcpBaseFileClip* clip) {
  if (!(w->options & (OptAaf | OptOmf))) return 0;

  FcpPlugin* creator = parent() ? parent() : clip;
  if (!creator) return 0;
  Rational clipRate = creator->editRate();
  int clipFps = nominalFps(clipRate.numerator, clipRate.denominator);
  int ownFps = nominalFps(rate.numerator, rate.denominator);
  bool aaf = (w->options & OptAaf) != 0;

  if (creator->flags & 0x400000) {
    // A freeze frame keeps the record's rate; its clip's media duration is
    // brought to it.
    FcpBaseFileClip* frozen = dynamic_cast<FcpBaseFileClip*>(creator);
    if (frozen && clipFps != ownFps) {
      plog(log, "** jamming clip editRate '%s' fm %d/%d to %d/%d\n", name(), clipRate.numerator,
           clipRate.denominator, rate.numerator, rate.denominator);
      double frames = frozen->getMediaDuration(-1);
      double ratio = rateRatio(clipRate.numerator, clipRate.denominator, rate.numerator, rate.denominator);
      frozen->setMediaDuration(std::ceil(frames * ratio), timebase());
    }
    return 0;
  }

  if (clipFps == ownFps) {
    int code = clipFps;
    if (isNtscRate(clipRate.numerator, clipRate.denominator)) nominalRateToNtsc(&code, true);
    rate = rateCodeToRational(code, aaf);
    return 0;
  }

  plog(log, "** jamming editRate '%s' fm %d/%d to %d/%d\n", name(), rate.numerator, rate.denominator,
       clipRate.numerator, clipRate.denominator);
  flags |= kRateJammed;
  rate = clipRate;
  const FcpTimecode* tc = getTimecode();
  FcpFrameTime start{tc->startFrame, tc->rate};
  FcpFrameTime length{durationFrames, durationTimebase};
  jamFrameRate(clipRate.numerator, clipRate.denominator, &start, &length);
  int code = start.timebase;
  if (isNtscRate(clipRate.numerator, clipRate.denominator)) nominalRateToNtsc(&code, true);
  // Drop frame exists only for the NTSC rates.
  setTimecode(start.frames, code, (tc->dropFrame && (code == 2997 || code == 5994)) ? 1 : 0);
  setDuration(length.frames, length.timebase);
  double oldSamples = sampleCount;
  updateSampleCount();
  plog(log, "** dur: %lld[%d] -> %lld[%d]\n", wholeCount(xmlDuration), xmlTimebase, wholeCount(durationFrames),
       durationTimebase);
  if (audioChannels && oldSamples != sampleCount) {
    plog(log, "** samples: %lld -> %lld  [%d %d]\n", wholeCount(oldSamples), wholeCount(sampleCount),
         wholeInt(sampleRate_), sampleSize);
  }
  if (videoChannels) {
    reportWarning(314, nullptr);
    postModelEvent(creator, getTimecode(), 314, name());
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Phase 3: footage variants

void FcpFileInfo::prepareForClip(FcpBaseExport* w, FcpBaseFileClip* clip) {
  if (!clip) return;
  bool video = isVideoClip(clip);
  char label[16];
  if (video) {
    std::snprintf(label, sizeof label, "V");
  } else {
    std::snprintf(label, sizeof label, "A%d", clip->sourceChannel);
  }
  uint32_t media = video ? OptVideoMedia : OptAudioMedia;
  // A record played at another speed is its one clip's (no other clip
  // shares it) and its media is made at that speed: always from the clip's
  // range, whose frames the clip plays, even where other media is made
  // whole (the whole file at the speed would not be the frames the clip's
  // points count).
  bool footage = handlesInForce(w->options) || (flags & kFootageSpeed);
  if ((w->options & media) && footage) {
    plog(log, "\n   preparing media '%s' %s '%s' handle:%d\n", leafName(getPath()), label, getReel(),
         ctx().handleFrames);
    prepareFootage(clip);
  } else {
    plog(log, "   preparing all media '%s' %s '%s'\n", leafName(getPath()), label, getReel());
    addClip(clip);
  }
}

// The clip wants the footage [in, out] (timecode frames of the record) and
// handles of H frames around it. A variant that already covers the window
// takes the clip as it is; one that the window overlaps at its start or end
// grows to cover it; otherwise a new variant is cut. Overlapping variants
// are then combined, so that no part of the file is written twice.
void FcpFileInfo::prepareFootage(FcpBaseFileClip* clip) {
  if (!clip) return;
  double tcStart = getTimecode()->startFrame;
  double in = tcStart + clip->getIn();
  double out = tcStart + clip->getOut();
  double d = clipOffset(clip);
  int32_t handles = std::max(ctx().handleFrames, 0);
  bool matched = false;

  for (int i = 0; i < footage_.count() && !matched; ++i) {
    FcpFileInfo* v = static_cast<FcpFileInfo*>(footage_.getAt(i));
    if (!v || (v->flags & kFootageDisabled)) continue;
    double s = v->footageStart();
    double e = v->footageEnd();
    if (s <= in && out <= e) {
      v->joinClip(clip);
      clip->setIn(in - s - d);
      plog(log, "   reuse footage %s for clip:'%s' [%d,%d] in=%d\n", v->name(), clip->name(), wholeInt(in),
           wholeInt(out), wholeInt(in - s - d));
      matched = true;
    } else if (in < s && s <= out) {
      if (e < out) {
        v->setFootageRange(in, out, handles);
      } else {
        v->setFootageRange(in, e - handles, handles);
      }
      double newStart = v->footageStart();
      v->joinClip(clip);
      double clipIn = std::min(static_cast<double>(handles), in - newStart) - d;
      clip->setIn(clipIn);
      plog(log, "   adj clip:'%s' [%d,%d] in=%d\n", clip->name(), wholeInt(in), wholeInt(out),
           wholeInt(clipIn));
      v->readjustClips(clip, s - newStart);
      matched = true;
    } else if (in <= e && e < out) {
      v->setFootageRange(s + handles, out, handles);
      double newStart = v->footageStart();
      v->joinClip(clip);
      clip->setIn(in - newStart - d);
      plog(log, "   adjust clip:'%s' [%d,%d] in=%d\n", clip->name(), wholeInt(in), wholeInt(out),
           wholeInt(in - newStart - d));
      v->readjustClips(clip, s - newStart);
      matched = true;
    }
  }

  mergeFootage();
  if (matched) return;

  FcpFileInfo* variant = ctx().addFileInfo(new FcpFileInfo(clip, handles, this, clip));
  addFootage(variant);
  flags |= kHasFootage;
  variant->flags |= kIsFootage;
  variant->clips_.addTail(clip);
  double clipIn = in - variant->footageStart() - d;
  clip->setIn(clipIn);
  plog(log, "++ new footage %s for clip:'%s' [%d,%d] in=%d\n", variant->name(), clip->name(), wholeInt(in),
       wholeInt(out), wholeInt(clipIn));
}

double FcpFileInfo::footageStart() { return getTimecode()->startFrame; }

double FcpFileInfo::footageEnd() { return footageStart() + getDuration(timebase()); }

void FcpFileInfo::joinClip(FcpBaseFileClip* clip) {
  if (clips_.contains(clip)) return;
  clips_.addTail(clip);
  ++refCount;
}

// After the variant's start moved earlier by shift frames, the clips it
// already serves find their footage that much later in it; their speed
// ranges follow the variant's new bounds.
void FcpFileInfo::readjustClips(FcpBaseFileClip* except, double shift) {
  double start = footageStart();
  double end = footageEnd();
  for (int i = 0; i < clips_.count(); ++i) {
    FcpBaseFileClip* other = static_cast<FcpBaseFileClip*>(clips_.getAt(i));
    if (!other || other == except) continue;
    other->adjustForSpeed(start, end, -1.0);
    if (isSpeedClip(other) || shift == 0.0) continue;
    double moved = other->getIn() - clipOffset(other) + shift;
    other->setIn(moved);
    plog(log, "   readj clip:'%s' [%d,%d] in=%d\n", other->name(), wholeInt(start), wholeInt(end),
         wholeInt(moved));
  }
}

namespace {

bool startsLater(void* a, void* b) {
  return static_cast<FcpFileInfo*>(a)->getTimecode()->startFrame >
         static_cast<FcpFileInfo*>(b)->getTimecode()->startFrame;
}

}  // namespace

// Sorts the variants by start and folds every variant that starts inside
// the one before it into that one: a variant that ends later extends it
// (without further handles), one that lies inside it is dropped. The
// clips of a folded variant move over with their in points.
void FcpFileInfo::mergeFootage() {
  footage_.sort(startsLater);
  FcpFileInfo* previous = nullptr;
  for (int i = 0; i < footage_.count(); ++i) {
    FcpFileInfo* current = static_cast<FcpFileInfo*>(footage_.getAt(i));
    if (!current || (current->flags & kFootageDisabled)) continue;
    if (!previous) {
      previous = current;
      continue;
    }
    double ps = previous->footageStart();
    double pe = previous->footageEnd();
    double cs = current->footageStart();
    double ce = current->footageEnd();
    if (cs < ps || cs > pe) {
      previous = current;
      continue;
    }
    FcpBaseFileClip* first = static_cast<FcpBaseFileClip*>(current->clips_.getAt(0));
    if (ce > pe) {
      previous->setFootageRange(ps, ce, 0);
      plog(log, "   combine footage %s for clip:'%s' [%d,%d] in=%d\n", previous->name(), first ? first->name() : "",
           wholeInt(ps), wholeInt(ce), wholeInt(cs - ps));
    } else {
      plog(log, "++ footage '%s' disabled\n", current->name());
    }
    current->flags |= kFootageDisabled;
    while (FcpBaseFileClip* moving = static_cast<FcpBaseFileClip*>(current->clips_.getAt(0))) {
      current->clips_.remove(moving);
      double clipIn = cs + moving->getIn() - ps - clipOffset(moving);
      --current->refCount;
      previous->joinClip(moving);
      moving->setIn(clipIn);
    }
  }
}

// A footage variant: the source record's file, cut to the clip's window
// with handles of H frames (none for a record played at another speed).
FcpFileInfo::FcpFileInfo(FcpBaseFileClip* clip, int32_t handles, FcpFileInfo* source, FcpPlugin* parent)
    : FcpFileInfo(*source, parent) {
  // The copy shares its source's lists; a variant has clips of its own and
  // no variants.
  while (void* clip = clips_.getAt(0)) clips_.remove(clip);
  while (void* variant = footage_.getAt(0)) footage_.remove(variant);
  copy_ = false;
  footageSource_ = source;
  refCount = 1;
  serial = nextFileInfoSerial();
  flags &= ~(kHasFootage | kFootageDisabled);
  double start = source->getTimecode()->startFrame + clip->getIn();
  double length = clip->end() - clip->start();
  if (clip->flags & 0x400000) {
    plog(log, "   footage len=%d (vs clip len=%d) FREEZE\n", 1, wholeInt(length));
    length = 1;
  } else if (isVideoClip(clip) && isSpeedClip(clip)) {
    double frames = std::fabs(clip->getOut() - clip->getIn());
    // The composition's copy of the clip plays its length at the effect's
    // speed, rounded: a frame more than the rounded points can span.
    if (clip->flags & FcpBaseFileClip::kSpeedEffect) {
      frames = std::max(frames, static_cast<double>(speedSourceFrames(length, clipEffectSpeed(clip))));
    }
    plog(log, "   footage len=%d (vs clip len=%d) SPEED\n", wholeInt(frames), wholeInt(length));
    length = frames;
  }
  if (handles != 0 && (source->flags & kFootageSpeed)) {
    plog(log, "** forcing H=0 cuz of speed\n");
    postModelEvent(clip, clip->timecode(), 332, clip->name());
    handles = 0;
  }
  setFootageRange(start, start + length, handles);
}

// The variant's range [in - H, out + H], kept within its source record
// (which a record played faster than normal covers that much longer). A
// range that comes out empty or negative is logged as bad.
bool FcpFileInfo::setFootageRange(double in, double out, int32_t handles) {
  FcpFileInfo* source = footageSource_ ? footageSource_ : this;
  double lower = source->getTimecode()->startFrame;
  double sourceLength = source->getDuration(timebase());
  double upper = lower + sourceLength;
  if ((source->flags & kFootageSpeed) && source->footageSpeed > 1.0) {
    double limit = lower + std::floor(source->footageSpeed * sourceLength + 0.5);
    if (out + handles > upper) {
      plog(log, ">> new tc frame end %lld -> %lld; (%lld,%2.1f)\n", wholeCount(upper), wholeCount(limit),
           wholeCount(out + handles), source->footageSpeed);
    }
    upper = limit;
  }
  double start = std::max(lower, in - handles);
  double end = std::min(upper, out + handles);
  double length = end - start;
  bool bad = length <= 0 || start < 0 || start > end;
  const char* mark = bad ? "**" : "  ";
  uint32_t options = optionWord();

  const FcpTimecode tc = *getTimecode();
  setTimecode(start, tc.rate, tc.dropFrame);
  double oldLength = durationFrames;
  double oldSamples = sampleCount;
  setDuration(length, durationTimebase);
  if (audioChannels && (options & OptAudioMedia)) {
    updateSampleCount();
    plog(log, "%s footage adj tc:  %lld,%lld [%lld] @%d  samples:%lld->%lld\n", mark, wholeCount(start),
         wholeCount(end), wholeCount(length), handles, wholeCount(oldSamples), wholeCount(sampleCount));
  }
  if (videoChannels && (options & OptVideoMedia)) {
    plog(log, "%s footage adj tc: %lld,%lld @%d  len:%lld->%lld\n", mark, wholeCount(start), wholeCount(end), handles,
         wholeCount(oldLength), wholeCount(length));
  }
  xmlDuration = (xmlTimebase > 0 && durationTimebase > 0) ? length * xmlTimebase / durationTimebase : length;
  return !bad;
}

uint32_t FcpFileInfo::optionWord() { return writer ? writer->options : ctx().options; }

// ---------------------------------------------------------------------------
// Phase 4: size estimate

void FcpFileInfo::estimateSize(FcpBaseExport* w) {
  if (flags & (kSizeEstimated | kFootageDisabled)) return;
  flags |= kSizeEstimated;
  int64_t bytes = 0;
  if (w->options & OptAudioMedia) {
    w->estimatedTracks += audioChannels;
    if (w->options & OptAudioEmbed) {
      int bits = ctx().sampleSize > 0 ? ctx().sampleSize : sampleSize;
      bytes = static_cast<int64_t>((bits + 7) / 8) * static_cast<int64_t>(sampleCount) * audioChannels;
      w->estimatedBytes += bytes;
    }
  }
  if (w->options & OptVideoMedia) w->estimatedTracks += videoChannels;
  plog(log, "  '%s' V%dA%d estimate:%d,%lld  %dMb\n", name(), videoChannels, audioChannels, w->estimatedTracks,
       static_cast<long long>(bytes), wholeInt(w->estimatedBytes / 1000000));
}

// ---------------------------------------------------------------------------
// Phase 5: master and source mobs

int32_t FcpFileInfo::exportMobs(FcpBaseExport* w, FcpBaseFileClip* clip) {
  if (flags & kMobsDone) {
    plog(log, "   exporting file mobs '%s' (%s)\n", name(), "done above");
    return 0;
  }
  int32_t status = 0;
  uint32_t options = w->options;

  // Master mob.
  const char* mobName = clip && clip->name()[0] ? clip->name() : name();
  if (clip && clip->masterMob && !(flags & kOwnMasterMob)) {
    masterMob = clip->masterMob;
    w->RetainObject(masterMob);
  } else {
    char idText[256] = {};
    bool forced = clip && clip->getMasterMobIdText(idText, sizeof idText);
    reportUnexpectedError(
        w->CreateMasterMob(mobName, forced ? idText : nullptr, &masterMob, !(flags & kTitleRecord)), nullptr);
  }
  plog(log, "   exporting mmob '%s'\n", mobName);

  // The referenced file.
  if (!(flags & kGenerated)) {
    if (!isCopy() && ctx().progress) ctx().progress->setStatus(leafName(getPath()), false);
    if (flags & kOffline) {
      if (anyMediaProcessed(options)) reportWarning(308, nullptr);
      plog(log, "++ offline '%s'\n", getPath());
    } else {
      DFile file = referencedFile(getPath());
      if (file.exists()) {
        if (underAudio(w) && !(options & OptAudioMedia)) status = checkSoundFile(&file);
      } else {
        reportWarning(videoChannels ? 303 : 304, nullptr);
        ctx().report.noteMissingFile(getPath(), file.posixPath());
      }
    }
  }

  // Source mob.
  bool ignoreReel = getSettingIgnoreReelNameEnable();
  uint32_t media = isVideoClip(clip) ? OptVideoMedia : OptAudioMedia;
  if ((options & media) && handlesInForce(options)) {
    bool aux = (flags & kAuxReel) != 0;
    const char* tapeName = aux ? getPath() : getReel();
    plog(log, "   exporting tape mob '%s' %d\n", tapeName, aux ? 1 : 0);
    reportUnexpectedError(w->CreateTapeMob(1, tapeName, nullptr, nullptr, &sourceMob), nullptr);
  } else if (FcpFileInfo* owner = isCopy() ? nullptr : sourceMobOwner(ignoreReel)) {
    sourceMob = owner->sourceMob;
    w->RetainObject(sourceMob);
    plog(log, "   exporting tape mob '%s' (reusing) %s\n", getReel(), dropText(getTimecode()));
    flags |= owner->flags & kImportMob;
  } else {
    if (getSettingEditShareEnable() && ctx().editShare) queryTapeMobId();
    if (w->IsOmf()) {
      // Sources known by name (reel names ignored, or an auxiliary reel)
      // are named by their path.
      bool byName = ignoreReel || ((flags & kAuxReel) && !(flags & kGenerated));
      const char* tapeName = byName ? getPath() : getReel();
      plog(log, "   exporting tape mob '%s' %s %d\n", tapeName, getReel(), byName ? 1 : 0);
      reportUnexpectedError(w->CreateTapeMob(1, tapeName, nullptr, "", &sourceMob), nullptr);
    } else if (ignoreReel) {
      plog(log, "   exporting import mob '%s' [%s]\n", getPath(), "reel ignored");
      std::string mobPath = rewrittenMobName(getPath());
      reportUnexpectedError(w->CreateTapeMob(3, mobPath.c_str(), getPath(), "", &sourceMob), nullptr);
      flags |= kImportMob;
    } else if (flags & kRateJammed) {
      plog(log, "   exporting import mob '%s'\n", getPath());
      reportUnexpectedError(w->CreateTapeMob(3, getReel(), getPath(), "", &sourceMob), nullptr);
      flags |= kImportMob;
    } else {
      plog(log, "   exporting tape mob '%s' %s\n", getReel(), dropText(getTimecode()));
      reportUnexpectedError(w->CreateTapeMob(1, getReel(), nullptr, "", &sourceMob), nullptr);
    }
  }

  // Later records of the reel (or name) find the source mob here.
  if (sourceMob) ctx().fileInfoIndex().addHolder(this);
  flags |= kMobsDone;
  return status;
}

// An earlier record of the same reel (or, when reel names are ignored or
// the reel is an auxiliary one, of the same name) that already has a
// source mob.
FcpFileInfo* FcpFileInfo::sourceMobOwner(bool ignoreReel) {
  bool byName = ignoreReel || ((flags & kAuxReel) && !(flags & kGenerated));
  FcpFileInfoIndex& index = ctx().fileInfoIndex();
  if (byName) {
    return index.firstHolderWithName(name(), [this](FcpFileInfo* other) {
      return other != this && other->sourceMob && std::strcmp(other->name(), name()) == 0;
    });
  }
  return index.firstHolderWithReel(getReel(), [this](FcpFileInfo* other) {
    return other != this && other->sourceMob && std::strcmp(other->getReel(), getReel()) == 0;
  });
}

// A referenced sound file's own sample count wins over the one the host's
// XML gives; a file whose count cannot be read (no sound data found) keeps
// the record's.
int32_t FcpFileInfo::checkSoundFile(DFile* file) {
  plog(log, "++ chkg file type '%s'\n", getPath());
  FcpSoundFileProbe& probe = FcpSoundFileProbe::installed();
  int32_t rateHz = 0, bits = 0, frames = 0;
  bool yes = false, no = false;
  int32_t status = probe.probeAiff(file, &yes, &no);
  if (status == 0 && yes) {
    status = probe.readAiffFormat(file, &rateHz, &bits, &frames);
    if (status == 0 && frames > 0 && frames != wholeCount(sampleCount)) {
      plog(log, "++ AIF file overriding numSamples %lld -> %d\n", wholeCount(sampleCount), frames);
      sampleCount = frames;
    }
    return status;
  }
  yes = no = false;
  status = probe.isWave(file, &yes, &no);
  if (status == 0 && yes) {
    status = probe.readWaveInfo(file, &rateHz, &bits, &frames, log);
    if (status == 0 && frames > 0 && frames != wholeCount(sampleCount)) {
      plog(log, "++ WAV file overriding numSamples %lld -> %d\n", wholeCount(sampleCount), frames);
      sampleCount = frames;
    }
    return status;
  }
  plog(log, "++ file type? '%s'\n", getPath());
  return 0;
}

void FcpFileInfo::queryTapeMobId() {
  DFile file = recordFile(getPath());
  DFile found;
  int32_t status = ctx().editShare->FindMediaMessage(&file, "V1", &found);
  const char* answer = nullptr;
  if (status == 0) status = ctx().editShare->QueryMessage(FcpEditShare::CommandTapeMobId, found.leafName(), &answer);
  plog(log, "++ ES tape smob %d '%s'\n", status, answer ? answer : "");
  reportWarning(status, nullptr);
}

// The name of an import mob: the path after at most one rewrite. These
// settings name the mob only; the locator and every file operation keep the
// path itself.
std::string FcpFileInfo::rewrittenMobName(const char* path) {
  std::string text = path ? path : "";
  CStr red(getSettingRedProxySubstitutionEnable());
  if (!red.isEmpty()) {
    CStr source(text.c_str());
    CStr found(source, "_[FHMP].[mM][oO][vV]");
    size_t cut = text.rfind('_');
    if (!found.isEmpty() && cut != std::string::npos) {
      std::string rewritten = text.substr(0, cut) + red.getString();
      plog(log, "   file transform '%s' -> '%s'\n", text.c_str(), rewritten.c_str());
      return rewritten;
    }
    return text;
  }
  std::string match = getSettingMediaFileTransformMatch();
  std::string replace = getSettingMediaFileTransformReplace();
  if (!match.empty() && !replace.empty()) {
    size_t at = text.rfind(match);
    if (at != std::string::npos) {
      std::string rewritten = text.substr(0, at) + replace;
      plog(log, "   file transform '%s' -> '%s'\n", text.c_str(), rewritten.c_str());
      return rewritten;
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// Phases 6 to 8: tracks of the source mob and their file mobs

int32_t FcpFileInfo::exportVideoTrack(FcpBaseExport* w, FcpBaseFileClip* clip, double length,
                                      int64_t sourceLength) {
  if (flags & kVideoTrackDone) return 0;
  flags |= kVideoTrackDone;
  int32_t status = 0;
  if (videoChannels) {
    plog(log, "   exporting video track '%s' '%s' %d [%d]\n", name(), getReel(), nextTrack, wholeInt(length));
    status = exportTrack(w, clip, 1, sourceMob, nextTrack, sourceLength);
    if (!(w->options & OptVideoEmbed)) exportFileMob(w, clip, 1, 1, sourceMob, length, 1, &trackMobs[1]);
  }
  ++nextTrack;
  return status;
}

int32_t FcpFileInfo::exportAudioTracks(FcpBaseExport* w, FcpBaseFileClip* clip, double length,
                                       int64_t sourceLength) {
  if (flags & kAudioTracksDone) return 0;
  flags |= kAudioTracksDone;
  int first = mobTrackForChannel(this, 1);
  int end = std::min(maxAudioChannels(), audioChannels) + first;
  if (end > 26) {
    plog(log, "** audio chans %d exceed limit %d\n", end, 26);
    end = 26;
  }
  int32_t status = 0;
  nextTrack = first;
  for (int channel = 1; nextTrack < end; ++channel) {
    plog(log, "   exporting audio track '%s' '%s' %d\n", name(), getReel(), nextTrack);
    status = exportTrack(w, clip, 2, sourceMob, nextTrack, sourceLength);
    if (w->IsOmf() || !(w->options & OptAudioEmbed)) {
      int track = mobTrackForChannel(this, channel);
      if (track >= 0 && track < kTrackMobCount) {
        exportFileMob(w, clip, 2, channel, sourceMob, length, track, &trackMobs[track]);
      }
    }
    ++nextTrack;
  }
  return status;
}

int32_t FcpFileInfo::exportTimecodeTrack(FcpBaseExport* w, FcpBaseFileClip* clip, double, int64_t sourceLength) {
  if (flags & kTimecodeTrackDone) return 0;
  flags |= kTimecodeTrackDone;
  if (!handlesInForce(w->options) && w->IsOmf() && w->GetOmfRevision() != 0) {
    // OMF sources carry the full set of audio tracks, without file mobs.
    int count = getSettingMaxAudioChannelCount();
    int limit = count >= 25 ? 26 : count + 2;
    while (nextTrack < limit) {
      exportTrack(w, clip, 2, sourceMob, nextTrack, sourceLength);
      ++nextTrack;
    }
  }
  int32_t status = exportTrack(w, clip, 4, sourceMob, nextTrack, sourceLength);
  ++nextTrack;
  return status;
}

int32_t FcpFileInfo::exportTrack(FcpBaseExport* w, FcpBaseFileClip*, int32_t kind, uintptr_t mob,
                                 int32_t trackNumber, int64_t sourceLength) {
  const char* kindName = kind == 1 ? "video" : kind == 2 ? "audio" : "timecode";
  const FcpTimecode* tc = getTimecode();
  if (!mob) {
    plog(log, "   IGNORING %s track '%s' '%s' %d %s[%d]\n", kindName, name(), getReel(), trackNumber,
         dropText(tc), wholeInt(sourceLength));
    return -1;
  }
  bool present = false;
  w->HasSlot(mob, static_cast<uint32_t>(trackNumber), &present);
  if (present) {
    plog(log, "   + %s track '%s' '%s' %d already present\n", kindName, name(), getReel(), trackNumber);
    return 0;
  }

  bool aaf = w->IsAaf();
  bool noMedia = !anyMediaProcessed(w->options);
  int fps = nominalFps(rate.numerator, rate.denominator);
  Rational trackRate = rate;
  if (fps == 24 && noMedia) {
    int tcFps = mediaTcFps();
    trackRate = ntscTimebaseToRational(tcFps == 30, tcFps, aaf);
  } else if (fps == 60 && tc->rate == 2997) {
    trackRate = rateCodeToRational(2997, aaf);
  }
  uint32_t number = 1;
  if (kind == 2) number = static_cast<uint32_t>(mobTrackForChannel(this, 1) == 1 ? trackNumber : trackNumber - 1);

  int32_t status = 0;
  uintptr_t slot = 0, segment = 0, sequence = 0;
  bool omfAudioReference = kind == 2 && w->IsOmf() && w->GetOmfRevision() == 2 && !handlesInForce(w->options);
  if (kind == 4) {
    int tcFps = eventLogNominalFps(tc->rate);
    if (fps == 24 && noMedia && tcFps != mediaTcFps()) tcFps = mediaTcFps();
    uint32_t slotId = static_cast<uint32_t>(trackNumber);
    plog(log, "   exporting %s track '%s' '%s' %d %s[%d]\n", kindName, name(), getReel(), trackNumber, dropText(tc),
         tcFps);
    status = reportUnexpectedError(w->AddTimecodeSlot(mob, trackRate, &slotId, 0, tc->dropFrame != 0,
                                                      static_cast<uint16_t>(tcFps), sourceLength, &segment),
                                   nullptr);
    if (status == 0) reportUnexpectedError(w->LookupSlot(mob, slotId, &slot), nullptr);
    // A source mob shared by the records of a reel numbers its timecode
    // slots 1, 2, ...: one per physical track number.
    if (status == 0) number = ctx().fileInfoIndex().nextTimecodeNumber(mob);
  } else if (omfAudioReference) {
    // OMF 2 sources without handles: the first audio track carries a
    // filler, the others refer to it.
    status = reportUnexpectedError(w->CreateSequence(2, &sequence), nullptr);
    if (firstAudioTrack == 0) {
      reportUnexpectedError(w->CreateFiller(2, sourceLength, &segment), nullptr);
      firstAudioTrack = trackNumber;
    } else {
      reportUnexpectedError(
          w->CreateScopeReference(2, 0, static_cast<uint32_t>(trackNumber - firstAudioTrack), sourceLength, &segment),
          nullptr);
    }
    reportUnexpectedError(w->AppendComponent(sequence, segment), nullptr);
    reportUnexpectedError(w->AppendCompositionSlot(mob, trackRate, sequence, 0, trackNumber, &slot), nullptr);
  } else if (w->IsOmf()) {
    status = reportUnexpectedError(w->CreateSequence(kind, &sequence), nullptr);
    reportUnexpectedError(w->CreateFiller(kind, sourceLength, &segment), nullptr);
    reportUnexpectedError(w->AppendComponent(sequence, segment), nullptr);
    reportUnexpectedError(w->AppendCompositionSlot(mob, trackRate, sequence, 0, trackNumber, &slot), nullptr);
  } else {
    FcpSourceRef empty;
    status = reportUnexpectedError(w->CreateSourceClip(kind, sourceLength, &empty, 0, &segment), nullptr);
    reportUnexpectedError(w->AppendTimelineSlot(mob, trackRate, segment, 0, kind, trackNumber, number, &slot), nullptr);
  }
  if (slot) reportUnexpectedError(w->NameSlot(slot, kind, number), nullptr);
  releaseHandle(w, &slot);
  releaseHandle(w, &segment);
  releaseHandle(w, &sequence);
  return status;
}

int32_t FcpFileInfo::exportFileMob(FcpBaseExport* w, FcpBaseFileClip* clip, int32_t kind, int32_t channel,
                                   uintptr_t mob, double length, int32_t trackNumber, uintptr_t* fileMob) {
  if (!fileMob) return 0;
  char idText[256] = {};
  bool forced = clip && clip->getFileMobIdText(kind, channel, idText, sizeof idText);
  const char* container = kind == 1 ? videoFormatName() : audioFormatName();
  int32_t status = reportUnexpectedError(
      w->CreateFileMob(static_cast<uint32_t>(kind), container, rate, this, forced ? idText : nullptr, fileMob),
      nullptr);
  if (status != 0 || !*fileMob) return status;

  double start = getTimecode()->startFrame;
  if (nominalFps(rate.numerator, rate.denominator) == 24 && !anyMediaProcessed(w->options)) {
    start = std::floor(start * mediaTcFps() / 24.0 + 0.5);
  }
  FcpSourceRef ref;
  ref.slotId = static_cast<uint32_t>(trackNumber);
  ref.start = static_cast<int64_t>(start);
  uint32_t number = kind == 1 ? 1 : static_cast<uint32_t>(channel);
  uintptr_t slot = 0;
  status = reportUnexpectedError(
      w->CreatePulldownSourceClip(*fileMob, mob, static_cast<uint32_t>(kind), whole(length), &ref, rate, 0, number,
                                  &slot),
      nullptr);
  if (slot) reportUnexpectedError(w->NameSlot(slot, static_cast<uint32_t>(kind), number), nullptr);
  releaseHandle(w, &slot);
  return status;
}

// ---------------------------------------------------------------------------
// Phase 10: media-server media

int32_t FcpFileInfo::syncEditShareMedia(FcpBaseExport* w, FcpBaseFileClip* clip, int32_t mobTrack, int32_t channel) {
  if (flags & kGenerated) {
    plog(log, "   ignore media sync '%s'\n", name());
    return 0;
  }
  if (flags & kMediaSynced) return 0;
  flags |= kMediaSynced;
  if (userAborted()) return 0;
  plog(log, "   syncing fileInfo '%s'\n", name());

  FcpMediaWriterFactory& factory = FcpMediaWriterFactory::installed();
  char label[16];
  if (underVideo(w)) {
    std::snprintf(label, sizeof label, "V1");
  } else {
    std::snprintf(label, sizeof label, "A%d", channel);
  }
  DFile found;
  if (!findServerMedia(label, &found)) return 0;

  CStr labels;
  factory.inspectMxf(&ctx(), &found, masterMob, &labels);
  plog(log, "   slot diffs '%s'\n", labels.getString());
  if (clip && labels.contains("V")) clip->exportPhase(w, 6, nullptr, 0.0);
  if (clip && labels.contains("A")) {
    for (int c = 1; c <= audioChannels; ++c) clip->exportPhase(w, 7, nullptr, static_cast<double>(c));
  }

  if (videoChannels && findServerMedia("V1", &found)) {
    if (ctx().progress) ctx().progress->setStatus(found.leafName(), false);
    factory.syncMxf(&ctx(), &found, w, clip, this, 1, 75);
  }
  for (int c = 1; c <= audioChannels; ++c) {
    std::snprintf(label, sizeof label, "A%d", c);
    if (!findServerMedia(label, &found)) continue;
    if (ctx().progress) ctx().progress->setStatus(found.leafName(), false);
    factory.syncMxf(&ctx(), &found, w, clip, this, c + 1, 75);
  }
  (void)mobTrack;
  return 0;
}

// The media file of a track on the media server; without the server (the
// setting "editshareenable" off) the record's own file.
bool FcpFileInfo::findServerMedia(const char* label, DFile* found) {
  if (!getSettingEditShareEnable() || !ctx().editShare) {
    *found = referencedFile(getPath());
    return true;
  }
  DFile file = recordFile(getPath());
  int32_t status = ctx().editShare->FindMediaMessage(&file, label, found);
  if (status != 0) {
    plog(log, "** ES find media failure '%s' (%s) %d\n", getPath(), label, status);
    reportWarning(status, nullptr);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Phase 12

void FcpFileInfo::releaseWriterObjects(FcpBaseExport* w) {
  if (masterMob && w->GetRefCount(masterMob) > 0) releaseHandle(w, &masterMob);
  if (sourceMob && w->GetRefCount(sourceMob) > 0) releaseHandle(w, &sourceMob);
  for (uintptr_t& mob : trackMobs) {
    if (mob && w->GetRefCount(mob) > 0) releaseHandle(w, &mob);
  }
}
