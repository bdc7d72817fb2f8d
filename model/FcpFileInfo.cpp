#include "model/FcpFileInfo.h"

#include <cmath>
#include <cstring>
#include <string>

#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpDumpText.h"
#include "model/FcpExportContext.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/TListIterator.h"
#include "share/TarnNode.h"

namespace {

int32_t g_serial = 1;
int32_t g_auxReel = 1;

uint32_t exportOptions() { return FcpExportContext::instance().options; }

void copyCut(char* out, size_t size, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > size - 1) {
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}

const char* alphaName(int32_t alpha) {
  static const char* const names[] = {"IGNORE", "STRAIGHT", "STRAIGHT-I", "PREMUL-B", "PREMUL-B-I", "PREMUL-W",
                                      "PREMUL-W-I"};
  return alpha >= 0 && alpha <= 6 ? names[alpha] : "??";
}

const char* fourChar(uint32_t code) {
  static char text[5];
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    text[i] = (c >= 32 && c < 127) ? c : '.';
  }
  text[4] = '\0';
  return text;
}

TList<FcpFileInfo>& records() {
  FcpExportContext& context = FcpExportContext::instance();
  if (!context.fileInfos) context.fileInfos = new TList<FcpFileInfo>;
  return *context.fileInfos;
}

}  // namespace

void resetFileInfoCounters() {
  g_serial = 1;
  g_auxReel = 1;
}

FcpFileInfo::FcpFileInfo(TarnNode* clipItem, int layer, FcpPlugin* clip) : FcpPlugin("", clip, "FILEINFO") {
  serial = g_serial++;
  videoLayer = layer;
  if (layer >= 0) flags |= kLayerGiven;
  timecode_.rate = -1;
  readFile(clipItem, clip);
}

FcpFileInfo::FcpFileInfo(TarnNode* clipItem, FcpPlugin* clip) : FcpFileInfo(clipItem, -1, clip) {}

FcpFileInfo::FcpFileInfo(const char* recordName, double duration, int tb, double tcStart, int rateCode, bool drop,
                         FcpPlugin* clip)
    : FcpPlugin(recordName, clip, "FILEINFO") {
  serial = g_serial++;
  std::snprintf(reel_, sizeof reel_, "AUX%d", g_auxReel++);
  flags |= kAuxReel | kOffline;
  std::string pathText = recordName ? recordName : "";
  for (char& c : pathText) {
    if (c == ':') c = '/';
  }
  setPath(pathText.c_str());
  if (clip) clip->frameSize(&width, &height);
  durationFrames = xmlDuration = duration;
  durationTimebase = xmlTimebase = tb;
  timecode_.startFrame = tcStart;
  timecode_.rate = rateCode;
  timecode_.dropFrame = drop ? 1 : 0;
  rate = rateCodeToRational(rateCode, (exportOptions() & OptAaf) != 0);
  sampleRate_ = 48000.0f;
  sampleSize = 16;
  updateSampleCount();
}

FcpFileInfo::FcpFileInfo(const char* recordName, FcpPlugin* clip) : FcpFileInfo(recordName, 0.0, 0, 0.0, 30, false, clip) {}

FcpFileInfo::~FcpFileInfo() = default;

void FcpFileInfo::readFile(TarnNode* clipItem, FcpPlugin* clip) {
  TarnNode* file = nullptr;
  if (!clipItem || GetXmlValue(clipItem, &file, XmlTypeNode, "file") != XmlFound || !file) {
    if (name()[0] == '\0') setName(leafName(path_));
    return;
  }
  fileNode = file;
  node = file;
  char nameText[256] = "";
  GetXmlString(file, nameText, "name");
  setName(nameText);

  char pathText[1024] = "";
  GetXmlFileName(file, pathText);
  setPath(pathText);

  GetXmlValue(file, &width, XmlTypeInt, "media/video/samplecharacteristics/width");
  GetXmlValue(file, &height, XmlTypeInt, "media/video/samplecharacteristics/height");
  GetXmlValue(file, &xmlDuration, XmlTypeDouble, "duration");
  GetXmlValue(file, &xmlTimebase, XmlTypeInt, "rate/timebase");
  if (xmlDuration == 0.0 || xmlTimebase == 0) {
    plog(log, "** bad duration detected %d[%d]\n", static_cast<int>(xmlDuration), xmlTimebase);
    if (FcpBaseFileClip* owner = dynamic_cast<FcpBaseFileClip*>(clip)) {
      xmlDuration = owner->getMediaDuration(-1);
      xmlTimebase = owner->timebase();
      plog(log, "   new duration %d[%d]\n", static_cast<int>(xmlDuration), xmlTimebase);
    }
  }
  durationFrames = xmlDuration;
  durationTimebase = xmlTimebase;

  GetXmlValue(file, &ntsc, XmlTypeBool, "rate/ntsc");
  char reelText[256] = "";
  FcpTimecode tc;
  tc.rate = -1;
  if (GetXmlValue(file, nullptr, XmlTypePresence, "timecode") == XmlFound) {
    timecodeFromXml(file, &tc, nullptr, reelText);
    if (tc.startFrame < 0) {
      plog(log, "** bad timecode detected %lf[%d]\n", tc.startFrame, tc.rate);
      tc.startFrame = 0;
    }
  }
  timecode_ = tc;
  rate = ntscTimebaseToRational(ntsc != 0, durationTimebase, (exportOptions() & OptAaf) != 0);
  if (reelText[0]) copyCut(reel_, sizeof reel_, reelText);

  if (GetXmlValue(file, nullptr, XmlTypePresence, "pathurl") != XmlFound) flags |= kOffline;

  fileAlpha = alphaTypeFromXml(file);
  CountXmlChildren(file, "media/video", &videoChannels);
  if (videoChannels > 1) plog(log, "   Warning: '%s' video channels > 1 (%d)\n", path_, videoChannels);
  if (videoChannels > 0) {
    codec = clip ? clip->codecType() : 0;
    if (GetXmlValue(file, nullptr, XmlTypePresence, "media/video/stillframe") == XmlFound) flags |= kStillImage;
  }

  int audioEntries = 0;
  CountXmlChildren(file, "media/audio", &audioEntries);
  if (audioEntries > 1) plog(log, "   Warning: '%s' audio entries > 1 (%d)\n", path_, audioEntries);
  if (audioEntries > 0) {
    TarnNode* audio = nullptr;
    GetXmlValue(file, &audio, XmlTypeNode, "media/audio");
    float rateValue = 0.0f;
    if (GetXmlValue(audio, &rateValue, XmlTypeFloat, "rate/timebase") != XmlFound &&
        GetXmlValue(audio, &rateValue, XmlTypeFloat, "samplecharacteristics/samplerate") != XmlFound) {
      rateValue = 48000.0f;
      plog(log, "** audio %dHz defaulted\n", 48000);
    }
    sampleRate_ = rateValue;
    GetXmlValue(audio, &sampleSize, XmlTypeInt, "samplecharacteristics/depth");
    updateSampleCount();
    TList<TarnNode>* entries = file->findAll("./media/audio");
    if (entries) {
      for (TarnNode* entry = entries->getFirst(); entry; entry = entries->getNext()) {
        int32_t channels = 0;
        GetXmlValue(entry, &channels, XmlTypeInt, "channelcount");
        xmlChannels += channels;
      }
      entries->removeAll(0);
      delete entries;
    }
    if (!(exportOptions() & OptAudioMedia)) setAudioChannels(xmlChannels);
  }
  if (videoChannels == 0 && audioEntries == 0) {
    sampleSize = 16;
    sampleRate_ = 48000.0f;
    plog(log, "** audio %dHz [%d] defaulted '%s'\n", 48000, 16, path_);
    updateSampleCount();
  }
  if (name()[0] == '\0') setName(leafName(path_));
  if (timecode_.rate < 0) {
    FcpTimecode own;
    own.rate = -1;
    if (clipItem && GetXmlValue(clipItem, nullptr, XmlTypePresence, "timecode") == XmlFound) {
      timecodeFromXml(clipItem, &own, nullptr, nullptr);
    }
    if (own.rate >= 0) {
      timecode_ = own;
    } else if (const FcpTimecode* clipTc = clip ? clip->timecode() : nullptr) {
      timecode_.startFrame = 0.0;
      timecode_.rate = clipTc->rate;
      timecode_.dropFrame = clipTc->dropFrame;
    } else {
      timecode_.rate = 30;
    }
  }
  if (std::strncmp(reel_, "AUX", 3) == 0) flags |= kAuxReel;
}

int FcpFileInfo::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "filename: '%s'\n", path_);
  indent(file, level + 1);
  written += std::fprintf(file, "duration: %s\n", frameTimeText(durationFrames, durationTimebase));
  if (videoChannels > 0) {
    indent(file, level + 1);
    written += std::fprintf(file, "Video (%d) '%s' '%s' alpha:%s\n", videoChannels, fourChar(codec), fourChar(codec),
                            alphaName(alpha));
    indent(file, level + 2);
    written += std::fprintf(file, "size: %s\n", sizeText(width, height));
    indent(file, level + 2);
    written += std::fprintf(file, "pixelSize: %s\n", ratioText(pixelAspect.numerator, pixelAspect.denominator));
  }
  if (audioChannels > 0) {
    indent(file, level + 1);
    written += std::fprintf(file, "Audio (%d)\n", audioChannels);
    indent(file, level + 2);
    written += std::fprintf(file, "sampleRate: %d  %db\n", static_cast<int>(sampleRate_), sampleSize);
    indent(file, level + 2);
    written += std::fprintf(file, "numSamples: %d\n", static_cast<int>(sampleCount));
  }
  return written;
}

int FcpFileInfo::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  return FcpPlugin::exportPhase(w, phase, argument, offset);
}

int FcpFileInfo::timebase() { return durationTimebase; }

const FcpTimecode* FcpFileInfo::timecode() { return &timecode_; }

Rational FcpFileInfo::editRate() { return rate; }

const char* FcpFileInfo::getPath() { return path_; }

void FcpFileInfo::setPath(const char* text) { copyCut(path_, sizeof path_, text); }

const char* FcpFileInfo::getReel() { return reel_; }

void FcpFileInfo::setTimecode(double start, int rateCode, uint8_t drop) {
  timecode_.startFrame = start;
  timecode_.rate = rateCode;
  timecode_.dropFrame = drop;
}

FcpFileInfo* FcpFileInfo::footageFor(FcpBaseFileClip*) { return nullptr; }

void FcpFileInfo::setRatePair(Rational r) { rate = r; }

void FcpFileInfo::setDuration(double frames, int tb) {
  durationFrames = frames;
  durationTimebase = tb;
}

double FcpFileInfo::getDuration(int tb) {
  if (tb < 0 || tb == durationTimebase) return durationFrames;
  if (tb == 0 || durationTimebase == 0) {
    plog(log, "** %s: _duration ill-defined\n", typeName());
    return durationFrames;
  }
  return std::ceil(tb * durationFrames / durationTimebase);
}

int32_t FcpFileInfo::getWidth() { return width; }

int32_t FcpFileInfo::getHeight() { return height; }

bool FcpFileInfo::isCopy() { return copy_; }

uintptr_t FcpFileInfo::getMasterMob(FcpBaseFileClip*) { return masterMob; }

uintptr_t FcpFileInfo::getChannelId(int, FcpBaseFileClip*) { return 0; }

int32_t FcpFileInfo::getAlphaType() { return alpha; }

void FcpFileInfo::setAlphaType(int32_t value) { alpha = value; }

int32_t FcpFileInfo::getFileAlpha() { return fileAlpha; }

float FcpFileInfo::getSampleRate() { return sampleRate_; }

void FcpFileInfo::setSampleRate(float value) { sampleRate_ = value; }

int32_t FcpFileInfo::getSampleSize() { return sampleSize; }

void FcpFileInfo::setSampleSize(int32_t bits) { sampleSize = bits; }

double FcpFileInfo::getSampleCount() { return sampleCount; }

const FcpTimecode* FcpFileInfo::getTimecode() { return &timecode_; }

void FcpFileInfo::updateSampleCount() {
  if (rate.numerator == 0) {
    sampleCount = 0.0;
    return;
  }
  sampleCount = std::ceil(durationFrames * sampleRate_ * rate.denominator / rate.numerator);
}

void FcpFileInfo::updateChannelCount(bool reset) {
  int highest = 0, count = 0;
  for (int bit = 1; bit <= 30; ++bit) {
    if (channelMask & (1u << bit)) {
      highest = bit;
      ++count;
    }
  }
  audioChannels = ((flags & kFootageSpeed) || reset) ? count : highest;
}

int32_t FcpFileInfo::markChannelUsed(int32_t channel, bool reset) {
  if (channel < 1) return audioChannels;
  if (reset) channelMask = 0;
  if (channel <= 30) channelMask |= 1u << channel;
  updateChannelCount(reset);
  return audioChannels;
}

int32_t FcpFileInfo::setAudioChannels(int32_t count) {
  if (count > 30) count = 30;
  for (int32_t channel = 1; channel <= count; ++channel) channelMask |= 1u << channel;
  updateChannelCount(false);
  return audioChannels;
}

bool FcpFileInfo::isChannelUsed(int32_t channel) const {
  return channel >= 1 && channel <= 30 && (channelMask & (1u << channel)) != 0;
}

bool FcpFileInfo::matchPathAndDuration(const char* text, double duration) const {
  return !(flags & kFootageSpeed) && std::strcmp(path_, text ? text : "") == 0 && xmlDuration == duration;
}

FcpFileInfo* findOrCreateFileInfo(TarnNode* clipItem, bool forceNew, FcpPlugin* clip, int layer) {
  TList<FcpFileInfo>& list = records();
  if (!forceNew && clipItem) {
    TarnNode* file = nullptr;
    if (GetXmlValue(clipItem, &file, XmlTypeNode, "file") == XmlFound && file) {
      char pathText[1024] = "";
      GetXmlFileName(file, pathText);
      double duration = 0.0;
      GetXmlValue(file, &duration, XmlTypeDouble, "duration");
      for (TListIterator<FcpFileInfo> it(list); FcpFileInfo* record = it.getCurrent(); it.getNext()) {
        if (!record->matchPathAndDuration(pathText, duration)) continue;
        if ((record->flags & FcpFileInfo::kStillImage) && record->videoChannels >= 2) continue;
        record->refCount += 1;
        plog(record->log, "   re-using '%s' %s %d\n", record->getPath(), record->getReel(), record->refCount);
        return record;
      }
    }
  }
  FcpFileInfo* record = new FcpFileInfo(clipItem, layer, clip);
  list.addTail(record);
  plog(record->log, "   creating '%s' %s %d\n", record->getPath(), record->getReel(), record->refCount);
  return record;
}

FcpFileInfo* findOrCreateAuxFileInfo(const char* recordName, double duration, int tb, double tcStart, int rateCode,
                                     bool drop, bool forceNew, FcpPlugin* clip) {
  if (!recordName || !recordName[0]) return nullptr;
  TList<FcpFileInfo>& list = records();
  if (!forceNew) {
    for (TListIterator<FcpFileInfo> it(list); FcpFileInfo* record = it.getCurrent(); it.getNext()) {
      if (std::strcmp(record->name(), recordName) == 0 && record->xmlDuration == duration) {
        record->refCount += 1;
        plog(record->log, "   re-using '%s' %d\n", recordName, record->refCount);
        return record;
      }
    }
  }
  FcpFileInfo* record = new FcpFileInfo(recordName, duration, tb, tcStart, rateCode, drop, clip);
  list.addTail(record);
  plog(record->log, "   creating '%s' %d\n", recordName, record->refCount);
  return record;
}

void releaseFileInfo(FcpFileInfo* record) {
  if (!record) return;
  FcpExportContext& context = FcpExportContext::instance();
  if (!context.fileInfos || !context.fileInfos->contains(record)) {
    plog(record->log, "** what are we deleting? '%s'\n", record->name());
    return;
  }
  if (--record->refCount > 0) return;
  context.deleteFileInfo(record);
}

int32_t mobTrackForChannel(FcpFileInfo*, int32_t channel) { return channel == 0 ? 2 : channel + 1; }
