/*
 * Turns a clip's XML into source points and flags, and later into one source clip of the exported
 * sequence. Parsing fills the offsets, adjusts the footage record where this clip needs it, and
 * files a clip with a sub-clip range in the export context. getIn and getOut work out their points
 * afresh on each call, so they follow later changes to the speed fields and offsets. In the
 * export, phase 11 refers to the composition mob the clip holds by then, which phase 5 may have
 * taken over from another clip of the same name and footage.
 */
#include "model/FcpFileClip.h"

#include <cmath>
#include <cstring>

#include "model/ClipSegmentRecord.h"
#include "model/CompositionRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/FcpDumpText.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/ReleaseHandle.h"
#include "model/FcpSourceRef.h"
#include "model/FcpXmlAccess.h"
#include "share/List.h"
#include "share/ListIterator.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "share/TextConvert.h"

namespace {

uint32_t exportOptions() { return FcpExportContext::instance().options; }

bool mediaProcessed() { return (exportOptions() & (OptAudioMedia | OptVideoMedia)) != 0; }

// The speed the source points are mapped through: a speed of zero (a
// frozen clip) or one that is no number maps nothing, as normal speed does;
// the division by |speed| must never give an infinity.
double pointSpeed(double speed) {
  // Speeds below 1e-6 in size count as zero. The sign is kept, so -2 stays a reverse speed and the
  // callers take the absolute value themselves.
  return (std::isfinite(speed) && std::fabs(speed) >= 1e-6) ? speed : 1.0;
}

// A frame count as an integer for the log lines; values that are no frame
// count (not a number, beyond the range) show as 0.
int asInt(double x) { return (std::isfinite(x) && std::fabs(x) < 2147483647.0) ? static_cast<int>(x) : 0; }

// The first clip of the export's sub-clip list, in list order, that
// shares the clip's name (and, with sameFootage, its footage record); the
// others of its name are filed beside the list.
FcpFileClip* firstListedSubClip(FcpFileClip* clip, bool sameFootage) {
  // The clip itself may be in this list; both comparisons reject it by address. With clips A1, A2
  // and A3 of one name, A2 and A3 therefore get A1, while A1 gets A2.
  const std::vector<FcpFileClip*>* named = FcpExportContext::instance().subClipsNamed(clip->name());
  if (!named) return nullptr;
  for (FcpFileClip* other : *named) {
    if (sameFootage ? sameSubclipRange(other, clip) : sameClipName(other, clip)) return other;
  }
  return nullptr;
}

}  // namespace

// The footage is compared by the record's address, not by its path, so two records made for the
// same file count as different footage. Two clips that both have no record compare equal here.
bool sameSubclipRange(FcpFileClip* a, FcpFileClip* b) {
  return a && b && a != b && std::strcmp(a->name(), b->name()) == 0 && a->getFileInfo(true) == b->getFileInfo(true);
}

bool sameClipName(FcpFileClip* a, FcpFileClip* b) {
  return a && b && a != b && std::strcmp(a->name(), b->name()) == 0;
}

FcpFileClip::FcpFileClip() { parseFileXml(nullptr); }

// The base constructor has to run first: parseFileXml relies on the name, timecode, media duration
// and footage record that the base holds.
FcpFileClip::FcpFileClip(TarnNode* xmlNode, FcpPlugin* parent) : FcpBaseFileClip(xmlNode, parent, "FILECLIP") {
  parseFileXml(xmlNode);
}

FcpFileClip::FcpFileClip(TarnNode* xmlNode, FcpPlugin* parent, const char* typeName)
    : FcpBaseFileClip(xmlNode, parent, typeName) {
  parseFileXml(xmlNode);
}

// No XML is parsed here, so the offsets keep their initial zeros and the clip is not filed as a
// sub-clip.
FcpFileClip::FcpFileClip(const char* clipName, double inPoint, double outPoint, const FcpTimecode* tc, int tb, int w,
                         int h, FcpPlugin* parent)
    : FcpBaseFileClip(clipName, inPoint, outPoint, tc, tb, w, h, parent, "FILECLIP") {}

// The export's sub-clip list does not own its clips, so a clip must leave it before its memory
// goes. The call is made for listed and unlisted clips alike.
FcpFileClip::~FcpFileClip() {
  FcpExportContext& context = FcpExportContext::instance();
  context.removeSubClip(this);
}

// The argument -1 asks for the stored frame count without conversion, so the result is not
// necessarily in the clip's timebase.
double FcpFileClip::footageFrames() {
  FcpFileInfo* footage = getFileInfo(true);
  return footage ? footage->getDuration(-1) : getMediaDuration(-1);
}

// Runs inside the constructors, so virtual calls such as getIn reach this class's versions even
// when a derived object is being built. The steps depend on their order: the still and freeze
// flags decide whether a range is read, and the range decides whether the clip is listed.
void FcpFileClip::parseFileXml(TarnNode* xmlNode) {
  // 1.
  bool isVideo = hasMediaType(1);
  subclipStart = subclipEnd = stillFrameOffset = mediaDelay = 0.0;
  if (!xmlNode) return;
  FcpFileInfo* footage = getFileInfo(true);
  enum { kStillFrameOffset, kStillFrame, kSubclipInfo, kMediaDelay };
  XmlChildren children(xmlNode, {"stillframeoffset", "stillframe", "subclipinfo", "mediadelay"});

  // 2. Still and freeze.
  double offset = 0.0;
  // A given offset wins over the still marks: an item with both "stillframeoffset" and
  // "stillframe" becomes a freeze frame only. An offset of zero counts as given too, since the
  // test is on presence and not on value.
  if (children.read(kStillFrameOffset, &offset, XmlTypeDouble) != XmlFound) {
    bool stillImage = footage && (footage->flags & FcpFileInfo::kStillImage);
    if (children.read(kStillFrame, nullptr, XmlTypePresence) == XmlFound || stillImage) {
      flags |= kStill;
      plog(log, "   STILL '%s'\n", name());
    }
  } else {
    // Offset and flag are both set before the log line, because getIn answers with the offset only
    // once the flag is there.
    stillFrameOffset = offset;
    flags |= kFreezeFrame;
    plog(log, "   FREEZEFRAME %s '%s'\n", timecodeText(&clipTimecode, getIn()), name());
  }

  // 3. One picture plays as long as the clip: its record is lengthened.
  bool stillImage = footage && (footage->flags & FcpFileInfo::kStillImage);
  // A freeze frame of moving footage is left out, since there the record's length is the real
  // length of the media. The record's duration only ever grows here: a picture of 10 frames under
  // a clip of 250 becomes 250, and a later clip of 100 leaves it so.
  if (footage && ((flags & kStill) || ((flags & kFreezeFrame) && stillImage))) {
    double f = footage->getDuration(-1);
    if (getMediaDuration(-1) > f) {
      plog(log, "   file duration %d -> %d\n", asInt(f), asInt(_duration.frames));
      footage->setDuration(_duration.frames, _duration.timebase);
    }
  }

  // 4. A sub-clip range inside the media.
  if (!(flags & (kStill | kFreezeFrame))) {
    // The start offset counts from the head of the media, the end offset back from its tail. With
    // 500 frames of footage, offsets 100 and 50 describe the range 100 to 450.
    bool haveStart = children.readBelow(kSubclipInfo, "startoffset", "subclipinfo/startoffset", &subclipStart,
                                        XmlTypeDouble) == XmlFound;
    bool haveEnd = children.readBelow(kSubclipInfo, "endoffset", "subclipinfo/endoffset", &subclipEnd,
                                      XmlTypeDouble) == XmlFound;
    // The footage length is taken in the clip's timebase, the one the offsets are compared in. An
    // offset beyond it is dropped on its own and the other one kept; an offset equal to the length
    // passes.
    if ((haveStart || haveEnd) && footage) {
      double g = footage->getDuration(_duration.timebase);
      if (subclipStart > g) {
        plog(log, "** invalid inoffset %d > duration %d; set to zero\n", asInt(subclipStart), asInt(g));
        subclipStart = 0.0;
      }
      if (subclipEnd > g) {
        plog(log, "** invalid outoffset %d > duration %d; set to zero\n", asInt(subclipEnd), asInt(g));
        subclipEnd = 0.0;
      }
    }
    // Tested after the correction above, so a clip whose offsets were both zero or both dropped is
    // an ordinary clip. One nonzero offset is enough to make a range.
    if (subclipStart != 0.0 || subclipEnd != 0.0) {
      flags |= kSubclipRange;
      plog(log, "   SUBCLIP '%s' %d,%d\n", name(), asInt(subclipStart), asInt(footageFrames() - subclipEnd));
    }
  }

  // 5.
  children.read(kMediaDelay, &mediaDelay, XmlTypeDouble);

  // 6.
  discardSpeedEffect(this, isVideo, &speed);
  muteDisabledAudio(xmlNode, this, !isVideo);

  // 7.-8.
  footage = getFileInfo(true);
  // A negative rate marks a record that has no timecode yet; it takes the clip's. A record that
  // has one keeps it, whichever clip comes later.
  if (footage && footage->getTimecode()->rate < 0) {
    footage->setTimecode(clipTimecode.startFrame, clipTimecode.rate, clipTimecode.dropFrame);
  }
  if (isVideo && footage) {
    int kind = 0;
    Rational ratio{1, 1};
    pixelAspectFromXml(xmlNode, footage->getWidth(), footage->getHeight(), &kind, &ratio, nullptr, nullptr);
    footage->setPixelAspect(ratio);
    footage->setPixelAspectKind(kind);
  }

  // 9.
  if (flags & kSubclipRange) {
    FcpExportContext::instance().addSubClip(this);
  }

  // 10.
  extendFootageToCover(this, isVideo);
}

FcpRoot* FcpFileClip::copyTo(FcpRoot* other) {
  if (!FcpBaseFileClip::copyTo(other)) return nullptr;
  if (FcpFileClip* clip = dynamic_cast<FcpFileClip*>(other)) {
    clip->subclipStart = subclipStart;
    clip->subclipEnd = subclipEnd;
    clip->stillFrameOffset = stillFrameOffset;
  }
  return other;
}

// The returned count covers the text lines only; what indent writes is not added.
int FcpFileClip::dump(FILE* file, int depth, int level) {
  int written = FcpBaseFileClip::dump(file, depth, level);
  if (file && (flags & kSubclipRange)) {
    indent(file, level + 2);
    written += std::fprintf(file, "<subclip> original in,out: %s\n", formatPoint(in, out));
    indent(file, level + 2);
    written += std::fprintf(file, "<subclip> offsets: %s\n", formatPoint(subclipStart, subclipEnd));
  }
  if (file && (flags & kFreezeFrame)) {
    indent(file, level + 1);
    written += std::fprintf(file, "freeze frame: %s\n", formatLong(static_cast<long>(stillFrameOffset)));
  }
  if (file && mediaDelay != 0.0) {
    indent(file, level + 1);
    written += std::fprintf(file, "media delay: %s\n", formatLong(static_cast<long>(mediaDelay)));
  }
  return written;
}

// True when the clip claims more media than its footage has, no range explains it, and no media is
// processed that could settle the length. It only chooses a warning and leaves the point as it is.
bool FcpFileClip::subclipLimitsOff() {
  return !mediaProcessed() && subclipStart == 0.0 && subclipEnd == 0.0 && _duration.frames > footageFrames();
}

// A point that lies before the delay is returned unchanged, so the result is not pushed below
// zero. With a delay of 10, point 25 becomes 15 and point 4 stays 4.
double FcpFileClip::applyMediaDelay(double x, const char* which) {
  if (mediaDelay == 0.0) return x;
  if (x < mediaDelay) {
    plog(log, "** %s: mdelay ignored %d %d\n", which, asInt(x), asInt(mediaDelay));
    return x;
  }
  return x - mediaDelay;
}

double FcpFileClip::getIn() {
  // 1. One picture: the clip's own point.
  if (flags & kFreezeFrame) return stillFrameOffset;
  if (flags & kStill) return in;

  // 2. Through the speed change.
  double x = in;
  // speedIn is a source point and speedTail a distance from the end of the footage; a negative
  // value in either means not given, and the point is then derived from in or out. Forward at
  // speed 2, an in of 100 gives 50. Adding 0.5 before floor rounds to the nearest frame.
  if (flags & kSpeedEffect) {
    double F = footageFrames();
    double v = pointSpeed(speed);
    double s = std::fabs(v);
    if (v >= 0) {
      double y = speedIn >= 0 ? speedIn : in / s;
      x = std::floor(y + 0.5);
    } else if (speedTail >= 0) {
      x = std::max(std::floor(F - speedTail + 0.5), 0.0);
    } else {
      // Played in reverse, the first source frame belongs to the clip's out point. With 200
      // frames, speed -2, out 100 and no range, this is 200 - 50 = 150. subclipStart is taken off
      // because the common step below adds it to each result.
      x = std::max(std::floor(F - subclipEnd - out / s + 0.5), 0.0) - subclipStart;
      if (subclipLimitsOff()) {
        FcpFileInfo* footage = getFileInfo(true);
        plog(log, "** in: subclip limits OFF %d = %d - %d [%d]\n", asInt(x),
             asInt(footage ? footage->getDuration(_duration.timebase) : F), asInt(out), asInt(_duration.frames));
        reportWarning(318, nullptr);
      }
    }
  }

  // 3.-4.
  x += subclipStart;
  x = applyMediaDelay(x, "in");

  // 5. A sub-clip range used at two rates counts in the rate of its first
  // clip.
  bool aaf = (exportOptions() & OptAaf) != 0;
  Rational r = rateCodeToRational(clipTimecode.rate, aaf);
  if (flags & kSubclipRange) {
    FcpFileClip* other = firstListedSubClip(this, false);
    if (other) {
      Rational o = rateCodeToRational(other->clipTimecode.rate, aaf);
      // Nominal rates are compared, so that two rates counted with the same number of frames per
      // second leave the point alone.
      if (nominalFps(r.numerator, r.denominator) != nominalFps(o.numerator, o.denominator)) {
        x = std::floor(x * rateRatio(r.numerator, r.denominator, o.numerator, o.denominator) + 0.5);
      }
    }
  }

  // 6. A record whose edit rate was jammed to the clip's.
  FcpFileInfo* footage = getFileInfo(true);
  if (footage && (footage->flags & FcpFileInfo::kRateJammed)) {
    Rational e = footage->editRate();
    if (nominalFps(e.numerator, e.denominator) != nominalFps(r.numerator, r.denominator)) {
      x = std::floor(x * rateRatio(e.numerator, e.denominator, r.numerator, r.denominator) + 0.5);
    }
  }
  return x;
}

// Follows the steps of getIn with the two ends exchanged for reverse play, but stops after the
// media delay: the conversions between rates are made in getIn alone.
double FcpFileClip::getOut() {
  // 1.
  if (flags & kFreezeFrame) return stillFrameOffset;
  if (flags & kStill) return out - in;

  // 2.
  double x = out;
  if (flags & kSpeedEffect) {
    double F = footageFrames();
    double v = pointSpeed(speed);
    double s = std::fabs(v);
    if (v >= 0) {
      double y = speedTail >= 0 ? F - speedTail : out / s;
      x = std::floor(y + 0.5);
    } else if (speedIn >= 0) {
      x = std::max(std::floor(speedIn + 0.5), 0.0);
    } else {
      // The mirror of the reverse case in getIn: with 200 frames, speed -2 and an in of 20, the
      // source ends at 200 - 10 = 190.
      x = std::max(std::floor(F - subclipEnd - in / s + 0.5), 0.0) - subclipStart;
      if (subclipLimitsOff()) {
        FcpFileInfo* footage = getFileInfo(true);
        plog(log, "** out: subclip limits OFF %d = %d - %d  [%d]\n", asInt(x),
             asInt(footage ? footage->getDuration(_duration.timebase) : F), asInt(in), asInt(_duration.frames));
        reportWarning(318, nullptr);
      }
    }
  }

  // 3.
  x += subclipStart;
  return applyMediaDelay(x, "out");
}

// On a freeze frame only the frozen picture moves and in keeps its value. Otherwise the stored
// speed points are worked out again from the new in, since getIn prefers them to in and would go
// on returning the old point.
double FcpFileClip::setIn(double x) {
  if (flags & kFreezeFrame) return stillFrameOffset = x;
  in = x;
  if (FcpFileInfo* footage = getFileInfo(true)) {
    double a = footage->getTimecode()->startFrame;
    adjustForSpeed(a, a + footage->getDuration(-1), x);
  }
  return x;
}

double FcpFileClip::setOut(double x) { return out = x; }

// Refits the stored speed points to the clip's length in the sequence. Without a speed effect or a
// stored speedIn it changes nothing and returns 0. A negative sourceIn means the present speedIn
// is kept as the start. Forward at speed 2, with 200 frames of footage, a length of 100 and a
// start of 20, L is 70 and the tail 130, so getOut gives 200 - 130 = 70.
double FcpFileClip::adjustForSpeed(double footageStart, double footageEnd, double sourceIn) {
  if (!(flags & kSpeedEffect) || speedIn < 0) return 0.0;
  double s0 = sourceIn >= 0 ? sourceIn : speedIn;
  double oldIn = speedIn;
  double oldTail = speedTail;
  double v = pointSpeed(speed);
  double L = std::ceil((end() - start()) / std::fabs(v) + s0);
  if (v >= 0) {
    double F = footageFrames();
    speedIn = s0;
    speedTail = F - L >= 0 ? F - L : 0.0;
  } else {
    double span = footageEnd - footageStart;
    speedIn = span - L >= 0 ? span - L : 0.0;
    speedTail = span - s0 >= 0 ? span - s0 : 0.0;
  }
  if (speedIn != s0 || speedTail != oldTail) {
    plog(log, "   clip '%s' %d SPEED adj %1.2lf in: %d->%d  out: %d->%d\n", name(), asInt(s0), speed, asInt(s0),
         asInt(speedIn), asInt(oldTail), asInt(speedTail));
  }
  (void)oldIn;
  return speedIn;
}

// Under a speed effect the length is the one in the sequence, and the timebase asked for is not
// applied. Only when start or end is unset (negative) does the source length out - in stand in.
double FcpFileClip::duration(int t) {
  if (flags & kSpeedEffect) {
    if (_end >= 0 && _start >= 0) return std::fabs(_end - _start);
    return std::fabs(out - in);
  }
  return FcpBaseFileClip::duration(t);
}

double FcpFileClip::getSubclipStart() { return subclipStart; }

double FcpFileClip::getSubclipEnd() { return subclipEnd; }

double FcpFileClip::getMediaDelay() { return mediaDelay; }

// For audio the return value is the count the record arrives at, which can differ from the one
// passed in, for instance when it exceeds the highest channel of the mask.
int32_t FcpFileClip::setChannelCount(int32_t kind, int32_t count) {
  FcpFileInfo* footage = getFileInfo(true);
  if (!footage) return 0;
  if (kind == 1) return footage->videoChannels = count;
  if (kind == 2) return footage->setAudioChannels(count);
  return 0;
}

int32_t FcpFileClip::markChannelUsed(int32_t kind, int32_t channel) {
  FcpFileInfo* footage = getFileInfo(true);
  if (!footage) return 0;
  if (kind == 1) {
    if (!footage->isChannelUsed(channel)) return ++footage->videoChannels;
    return 0;
  }
  if (kind == 2 && !footage->isChannelUsed(channel)) return footage->markChannelUsed(channel, false);
  return 0;
}

int FcpFileClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double value) {
  if (!w) return 0;
  int64_t frames = static_cast<int64_t>(duration(w->sequenceTimebase));
  switch (phase) {
    case 3:
    case 4:
    case 9:
    case 10:
      // A dummy clip has no media to process, so an AAF export leaves it out of these phases. For
      // other formats it goes through the base like the rest.
      if (w->IsAaf() && (flags & kDummy)) {
        plog(log, "** dummy clip media proc ignored '%s'\n", name());
        return 0;
      }
      return FcpBaseFileClip::exportPhase(w, phase, argument, value);
    case 5: {
      // Clips of one name on one footage share the composition mob that
      // exposes their sub-clip range.
      FcpFileClip* other = firstListedSubClip(this, true);
      // Done before the base's phase, which then finds the mob in place. A mob the clip already
      // has is never replaced. The extra retain gives this clip a reference of its own to the
      // shared handle.
      if (other && other->compositionMob && !compositionMob) {
        compositionMob = other->compositionMob;
        w->RetainObject(compositionMob);
      }
      return FcpBaseFileClip::exportPhase(w, phase, argument, value);
    }
    case 6:
    case 7: {
      FcpFileInfo* record = getFileInfo(false);
      if (!record) return 0;
      // The record does its part first, on behalf of this clip. Both calls get the source channel
      // in place of the caller's value. A clip without a record ends the phase before the base is
      // reached.
      record->exportPhase(w, phase, this, sourceChannel);
      return FcpBaseFileClip::exportPhase(w, phase, argument, sourceChannel);
    }
    case 11: {
      CompositionRecord* composition = static_cast<CompositionRecord*>(argument);
      bool video = hasMediaType(1);
      FcpFileInfo* footage = getFileInfo(true);
      mobTrack = video ? 1 : mobTrackForChannel(footage, sourceChannel);
      if (!video) {
        int limit = getSettingMaxAudioChannelCount();
        if (sourceChannel > limit) {
          plog(log, "** dropping FILE clip '%s' %d > %d\n", name(), sourceChannel, limit);
          // Silence of the clip's length keeps every later clip of the
          // track at its place.
          uintptr_t filler = 0;
          reportUnexpectedError(w->CreateFiller(DataKindSound, frames, &filler), nullptr);
          reportUnexpectedError(w->AppendComponent(composition ? composition->sequence : 0, filler), nullptr);
          // The filler handle is released once appended. The call below goes to FcpBaseClip
          // directly and so passes over FcpBaseFileClip, whose phase 11 is meant for a source clip
          // segment.
          releaseHandle(w, &filler);
          return FcpBaseClip::exportPhase(w, phase, argument, value);
        }
        // Audio of footage made for a speed change is read from the track of channel 1, whatever
        // channel the clip names.
        if (footage && (footage->flags & FcpFileInfo::kFootageSpeed)) mobTrack = mobTrackForChannel(footage, 1);
      }
      char range[64];
      std::snprintf(range, sizeof range, "%s", formatPoint(_start, _end));
      plog(log, "   exporting FILE clip '%s' %s [%s] t:%d\n", name(), range, formatLong(static_cast<long>(frames)),
           mobTrack);
      FcpSourceRef ref;
      ref.slotId = static_cast<uint32_t>(mobTrack);
      ref.start = static_cast<int64_t>(getIn());
      uintptr_t mob = masterMob;
      if ((flags & kSubclipRange) && compositionMob) {
        mob = compositionMob;
        // In AAF the composition mob starts at the head of the range, so the start is made
        // relative to it: an in of 30 within a range from 100 gives getIn 130 and a start of 30.
        // For other formats the start still counts from the head of the media.
        if (w->IsAaf()) ref.start -= static_cast<int64_t>(getSubclipStart());
      }
      uintptr_t segment = 0;
      reportUnexpectedError(
          w->CreateSourceClip(composition ? composition->dataKind : w->currentDataKind, frames, &ref, mob, &segment),
          nullptr);
      // A layer of a file with several pictures carries its layer in a
      // comment: the clip's name, "/", the file's leaf.
      if (segment && (flags & kLayerGiven) && footage && footage->videoChannels > 1) {
        // The name is cut first so that a long one leaves room for the file. A clip "Title" on
        // "art.psd" gives "Title/art.psd"; an empty name leaves the leaf without a slash.
        std::string text = utf8Prefix(name(), 32);
        if (!text.empty()) text += "/";
        text += leafName(footage->getPath());
        text = utf8Prefix(text.c_str(), 63);
        int32_t values[8] = {videoLayer, layerHeight, layerWidth, 0, 0, 0, 0, 0};
        reportUnexpectedError(w->SetClipCommentInfo(segment, text.c_str(), 12, values), nullptr);
      }
      // The record lives on this stack frame, so it is valid only during the base's call. That
      // call receives the segment through it, and the length in frames as the value.
      ClipSegmentRecord record;
      record.segment = segment;
      record.composition = composition;
      return FcpBaseFileClip::exportPhase(w, 11, &record, static_cast<double>(frames));
    }
    default:
      return FcpBaseFileClip::exportPhase(w, phase, argument, value);
  }
}
