#include "model/FcpFileClip.h"

#include "model/ClipSegmentRecord.h"
#include "model/CompositionRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/FcpDumpText.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpSourceRef.h"
#include "model/FcpXmlAccess.h"
#include "share/List.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"

FcpFileClip::FcpFileClip() { parseFileXml(nullptr); }

FcpFileClip::FcpFileClip(TarnNode* xmlNode, FcpPlugin* parent) : FcpBaseFileClip(xmlNode, parent, "FILECLIP") {
  parseFileXml(xmlNode);
}

FcpFileClip::FcpFileClip(TarnNode* xmlNode, FcpPlugin* parent, const char* typeName)
    : FcpBaseFileClip(xmlNode, parent, typeName) {
  parseFileXml(xmlNode);
}

FcpFileClip::FcpFileClip(const char* clipName, double inPoint, double outPoint, const FcpTimecode* tc, int tb, int w,
                         int h, FcpPlugin* parent)
    : FcpBaseFileClip(clipName, inPoint, outPoint, tc, tb, w, h, parent, "FILECLIP") {}

FcpFileClip::~FcpFileClip() {
  if (flags & kSubclipRange) {
    FcpExportContext& context = FcpExportContext::instance();
    if (context.subClips) context.subClips->remove(this);
  }
}

void FcpFileClip::parseFileXml(TarnNode* xmlNode) {
  subclipStart = subclipEnd = stillFrameOffset = mediaDelay = 0.0;
  if (!xmlNode) return;
  FcpFileInfo* footage = getFileInfo(true);
  double offset = 0.0;
  if (GetXmlValue(xmlNode, &offset, XmlTypeDouble, "stillframeoffset") != XmlFound) {
    bool stillImage = footage && (footage->flags & FcpFileInfo::kStillImage);
    if (GetXmlValue(xmlNode, nullptr, XmlTypePresence, "stillframe") == XmlFound || stillImage) {
      flags |= kStill;
      plog(log, "   STILL '%s'\n", name());
    }
  } else {
    stillFrameOffset = offset;
    flags |= kFreezeFrame;
    plog(log, "   FREEZEFRAME %s '%s'\n", timecodeText(&clipTimecode, getIn()), name());
  }
  if (!(flags & (kStill | kFreezeFrame))) {
    bool haveStart = GetXmlValue(xmlNode, &subclipStart, XmlTypeDouble, "subclipinfo/startoffset") == XmlFound;
    bool haveEnd = GetXmlValue(xmlNode, &subclipEnd, XmlTypeDouble, "subclipinfo/endoffset") == XmlFound;
    if ((haveStart || haveEnd) && footage) {
      double g = footage->getDuration(_duration.timebase);
      if (subclipStart > g) {
        plog(log, "** invalid inoffset %d > duration %d; set to zero\n", static_cast<int>(subclipStart),
             static_cast<int>(g));
        subclipStart = 0.0;
      }
      if (subclipEnd > g) {
        plog(log, "** invalid outoffset %d > duration %d; set to zero\n", static_cast<int>(subclipEnd),
             static_cast<int>(g));
        subclipEnd = 0.0;
      }
    }
    if (subclipStart != 0.0 || subclipEnd != 0.0) {
      flags |= kSubclipRange;
      double f = footage ? footage->getDuration(-1) : getMediaDuration(-1);
      plog(log, "   SUBCLIP '%s' %d,%d\n", name(), static_cast<int>(subclipStart),
           static_cast<int>(f - subclipEnd));
    }
  }
  GetXmlValue(xmlNode, &mediaDelay, XmlTypeDouble, "mediadelay");
  if (flags & kSubclipRange) {
    FcpExportContext& context = FcpExportContext::instance();
    if (!context.subClips) context.subClips = new List;
    context.subClips->addTail(this);
  }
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

int FcpFileClip::dump(FILE* file, int depth, int level) {
  int written = FcpBaseFileClip::dump(file, depth, level);
  if (file && (flags & kSubclipRange)) {
    indent(file, level + 2);
    written += std::fprintf(file, "<subclip> original in,out: %s\n", formatPoint(in, out));
  }
  return written;
}

double FcpFileClip::getIn() {
  if (flags & kFreezeFrame) return stillFrameOffset;
  if (flags & kStill) return in;
  double x = in + subclipStart;
  if (mediaDelay != 0.0) {
    if (x < mediaDelay) {
      plog(log, "** in: mdelay ignored %d %d\n", static_cast<int>(x), static_cast<int>(mediaDelay));
    } else {
      x -= mediaDelay;
    }
  }
  return x;
}

double FcpFileClip::getOut() {
  if (flags & kFreezeFrame) return stillFrameOffset;
  if (flags & kStill) return out - in;
  double x = out + subclipStart;
  if (mediaDelay != 0.0) {
    if (x < mediaDelay) {
      plog(log, "** out: mdelay ignored %d %d\n", static_cast<int>(x), static_cast<int>(mediaDelay));
    } else {
      x -= mediaDelay;
    }
  }
  return x;
}

double FcpFileClip::setIn(double x) {
  if (flags & kFreezeFrame) return stillFrameOffset = x;
  return in = x;
}

double FcpFileClip::setOut(double x) { return out = x; }

double FcpFileClip::getSubclipStart() { return subclipStart; }

double FcpFileClip::getSubclipEnd() { return subclipEnd; }

double FcpFileClip::getMediaDelay() { return mediaDelay; }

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
      if (w->IsAaf() && (flags & kDummy)) {
        plog(log, "** dummy clip media proc ignored '%s'\n", name());
        return 0;
      }
      return FcpBaseFileClip::exportPhase(w, phase, argument, value);
    case 6:
    case 7: {
      FcpFileInfo* record = getFileInfo(false);
      if (!record) return 0;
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
          return FcpBaseClip::exportPhase(w, phase, argument, value);
        }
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
        if (w->IsAaf()) ref.start -= static_cast<int64_t>(getSubclipStart());
      }
      uintptr_t segment = 0;
      reportUnexpectedError(
          w->CreateSourceClip(composition ? composition->dataKind : w->currentDataKind, frames, &ref, mob, &segment),
          nullptr);
      ClipSegmentRecord record;
      record.segment = segment;
      record.composition = composition;
      return FcpBaseFileClip::exportPhase(w, 11, &record, static_cast<double>(frames));
    }
    default:
      return FcpBaseFileClip::exportPhase(w, phase, argument, value);
  }
}
