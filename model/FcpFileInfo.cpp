/*
 * Keeps the records of media files, each with its path, duration, rates, timecode, channels and
 * mobs, and lets clips that use the same file share one. The find-or-create functions search the
 * export context's index and either raise refCount on a match or build and file a new record;
 * releaseFileInfo gives one such use back. A record can have footage variants, and look-ups that
 * take a clip answer from the variant listing that clip, or else from the record itself. The
 * duration is held twice: xmlDuration serves to recognise the file again, while the working
 * duration may be changed by clips.
 */
#include "model/FcpFileInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <string>

#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpDumpText.h"
#include "model/FcpEventPost.h"
#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "model/FcpSequence.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "share/ListIterator.h"
#include "share/TListIterator.h"
#include "share/TarnNode.h"
#include "share/str/CStr.h"
#include "share/TextConvert.h"

namespace {

// Both counters are shared by all records of the process and go back to 1 only through
// resetFileInfoCounters; a reset while records are alive would hand out their serials and reel
// names again.
int32_t g_serial = 1;
int32_t g_auxReel = 1;

// The highest audio channel a record can mark: bit n of the 32-bit mask is
// channel n, and the channel counts are taken over bits 0 to 30.
const int32_t kHighestChannel = 30;

uint32_t exportOptions() { return FcpExportContext::instance().options; }

const char* alphaName(int32_t alpha) {
  static const char* const names[] = {"IGNORE", "STRAIGHT", "STRAIGHT-I", "PREMUL-B", "PREMUL-B-I", "PREMUL-W",
                                      "PREMUL-W-I"};
  return alpha >= 0 && alpha <= 6 ? names[alpha] : "??";
}

// The highest byte comes first, so 0x41424344 reads "ABCD"; bytes outside printable ASCII show as
// dots. The text sits in one static buffer that the next call overwrites, so two different codes
// cannot be printed in one statement.
const char* fourChar(uint32_t code) {
  static char text[5];
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    text[i] = (c >= 32 && c < 127) ? c : '.';
  }
  text[4] = '\0';
  return text;
}

// The index of the export's records: the lookups below take their
// candidates from it, in the list's order.
FcpFileInfoIndex& recordIndex() { return FcpExportContext::instance().fileInfoIndex(); }

FcpFileInfo* addRecord(FcpFileInfo* record) { return FcpExportContext::instance().addFileInfo(record); }

// The quotation marks a host may wrap an offline file's name in: straight
// quotes, the Mac's curly quotes as single MacRoman bytes, and the curly
// quotes of UTF-8.
struct QuotePair {
  const char* open;
  const char* close;
};
const QuotePair kQuotePairs[] = {
    {"'", "'"},
    {"\xD2", "\xD3"},
    {"\xE2\x80\x9C", "\xE2\x80\x9D"},
};

// The extension of a path's leaf (with its dot) in lower case; empty when
// there is none.
std::string lowerExtension(const char* path) {
  const char* leaf = leafName(path);
  const char* dot = std::strrchr(leaf, '.');
  if (!dot) return std::string();
  std::string ext = dot;
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

// The audio format of the options of the export's file format: 1 WAVE,
// 2 AIFC, 3 PCM.
int optionsAudioFormat(int fileFormat) {
  // Without preferences the result is 0, which is none of the formats; audioFormatName answers
  // nullptr for it.
  FcpPreferences* prefs = FcpExportContext::instance().preferences;
  return prefs ? prefs->getAudioFormat(fileFormat) : 0;
}

int currentFileFormat() {
  FcpPreferences* prefs = FcpExportContext::instance().preferences;
  if (prefs) return prefs->getFileFormat();
  return (exportOptions() & OptOmf) ? 1 : 0;
}

// The element name whose counts make a file's audio channels: version 1
// interchange files (and the version written as 10) count "trackcount".
const char* channelCountName() {
  int version = FcpExportContext::instance().xmlVersion;
  return (version == 1 || version == 10) ? "trackcount" : "channelcount";
}

}  // namespace

void resetFileInfoCounters() {
  g_serial = 1;
  g_auxReel = 1;
}

int32_t nextFileInfoSerial() { return g_serial++; }

// The rates are set to -1 before reading, because a negative rate is how readFile tells that the
// file gave no timecode. A layer below zero means none was given and leaves kLayerGiven unset.
FcpFileInfo::FcpFileInfo(TarnNode* clipItem, int layer, FcpPlugin* clip) : FcpPlugin("", clip, "FILEINFO") {
  serial = g_serial++;
  videoLayer = layer;
  if (layer >= 0) flags |= kLayerGiven;
  timecode_.rate = -1;
  xmlTimecode.rate = -1;
  readFile(clipItem, clip);
}

FcpFileInfo::FcpFileInfo(TarnNode* clipItem, FcpPlugin* clip) : FcpFileInfo(clipItem, -1, clip) {}

// Makes a record without a file: always offline, on a numbered reel of its own, with 48 kHz 16-bit
// sound assumed. The name keeps its colons while the path gets slashes, so "Tape:1" is filed under
// the path "Tape/1".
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
  xmlTimecode = timecode_;
  // The edit rate, the duration and the sample rate all have to be in place before
  // updateSampleCount, which computes from the three.
  rate = rateCodeToRational(rateCode, (exportOptions() & OptAaf) != 0);
  sampleRate_ = 48000.0f;
  sampleSize = 16;
  updateSampleCount();
}

FcpFileInfo::FcpFileInfo(const char* recordName, FcpPlugin* clip)
    : FcpFileInfo(recordName, 0.0, 0, 0.0, 30, false, clip) {}

// Copies what describes the media, and starts the export state afresh: the phase marks are
// cleared, track numbering begins at 1 and the mob handles are not taken over. The serial stays
// that of the source.
FcpFileInfo::FcpFileInfo(const FcpFileInfo& record, FcpPlugin* parent) : FcpPlugin(record.name(), parent, "FILEINFO") {
  node = record.node;
  flags = record.flags & ~kPhaseMarks;
  serial = record.serial;
  refCount = record.refCount;
  videoChannels = record.videoChannels;
  audioChannels = record.audioChannels;
  channelMask = record.channelMask;
  xmlChannels = record.xmlChannels;
  pixelAspectKind = record.pixelAspectKind;
  pixelAspect = record.pixelAspect;
  nextTrack = 1;
  fileNode = record.fileNode;
  videoLayer = record.videoLayer;
  width = record.width;
  height = record.height;
  rate = record.rate;
  durationFrames = record.durationFrames;
  durationTimebase = record.durationTimebase;
  xmlDuration = record.xmlDuration;
  xmlTimebase = record.xmlTimebase;
  xmlTimecode = record.xmlTimecode;
  ntsc = record.ntsc;
  codec = record.codec;
  fileAlpha = record.fileAlpha;
  alpha = record.alpha;
  sampleRate_ = record.sampleRate_;
  sampleSize = record.sampleSize;
  sampleCount = record.sampleCount;
  firstAudioTrack = record.firstAudioTrack;
  footageSpeed = record.footageSpeed;
  std::memcpy(path_, record.path_, sizeof path_);
  std::memcpy(reel_, record.reel_, sizeof reel_);
  timecode_ = record.timecode_;
  copy_ = true;
  // The copy refers to the same clips and variants; it is not one of its
  // source's variants, so it never appears in a footage list itself.
  for (ListIterator it(record.clips_); void* clip = it.getCurrent(); it.getNext()) clips_.addTail(clip);
  for (ListIterator it(record.footage_); void* v = it.getCurrent(); it.getNext()) footage_.addTail(v);
  footageSource_ = record.footageSource_;
}

// Unties the links in both directions, so that neither a source nor a variant keeps a pointer to
// freed memory. Variants are detached, not deleted. A copy skips this, since it is in no footage
// list and its variants belong to the record it was taken from.
FcpFileInfo::~FcpFileInfo() {
  if (footageSource_ && !copy_) footageSource_->footage_.remove(this);
  footageSource_ = nullptr;
  if (!copy_) {
    // Each pass removes the head of the list, which is what ends the loop. A variant that has
    // since been given another source keeps that link.
    while (FcpFileInfo* variant = static_cast<FcpFileInfo*>(footage_.getAt(0))) {
      footage_.remove(variant);
      if (variant->footageSource_ == this) variant->footageSource_ = nullptr;
    }
  }
}

// Reads the file element if there is one, then fills the gaps from the clip item and the clip.
// Name and timecode are completed even without a file element, so the fallbacks at the end must
// stay outside the block.
void FcpFileInfo::readFile(TarnNode* clipItem, FcpPlugin* clip) {
  TarnNode* file = nullptr;
  if (clipItem) GetXmlValue(clipItem, &file, XmlTypeNode, "file");
  if (file) {
    fileNode = file;
    node = file;
    char nameText[256] = "";
    GetXmlString(file, nameText, "name");
    setName(nameText);

    char pathText[1024] = "";
    GetXmlFileName(file, pathText);
    setPath(pathText);
    // A path into an application bundle names the host's own generator
    // media, not a file of the edit.
    if (std::strstr(path_, "MacOS")) setPath(name());

    GetXmlValue(file, &width, XmlTypeInt, "media/video/samplecharacteristics/width");
    GetXmlValue(file, &height, XmlTypeInt, "media/video/samplecharacteristics/height");
    GetXmlValue(file, &xmlDuration, XmlTypeDouble, "duration");
    GetXmlValue(file, &xmlTimebase, XmlTypeInt, "rate/timebase");
    // A zero in either value would leave durations that cannot be converted, so both are taken
    // from the clip, as a pair, to keep frames and timebase matched.
    if (xmlDuration == 0.0 || xmlTimebase == 0) {
      plog(log, "** bad duration detected %lld[%d]\n", wholeCount(xmlDuration), xmlTimebase);
      if (FcpBaseFileClip* owner = dynamic_cast<FcpBaseFileClip*>(clip)) {
        xmlDuration = owner->getMediaDuration(-1);
        xmlTimebase = owner->timebase();
        plog(log, "   new duration %lld[%d]\n", wholeCount(xmlDuration), xmlTimebase);
      }
    }
    durationFrames = xmlDuration;
    durationTimebase = xmlTimebase;

    GetXmlValue(file, &ntsc, XmlTypeBool, "rate/ntsc");
    char reelText[256] = "";
    timecodeFromXml(file, &timecode_, nullptr, reelText);
    if (timecode_.rate >= 0 && timecode_.startFrame < 0) {
      plog(log, "** bad timecode detected %lf[%d]\n", timecode_.startFrame, timecode_.rate);
      timecode_.startFrame = 0.0;
    }
    // Taken after a negative start has been corrected but before the fallbacks further down, so a
    // rate of -1 here still shows that the file itself had no timecode.
    xmlTimecode = timecode_;
    // The duration's timebase and the ntsc flag must have been read by now. The sample counts
    // worked out below use this rate.
    rate = ntscTimebaseToRational(ntsc != 0, durationTimebase, (exportOptions() & OptAaf) != 0);
    if (reelText[0]) copyUtf8Prefix(reel_, sizeof reel_, reelText);
    else std::strcpy(reel_, "AUX");

    // A file element without a "pathurl" stands for media that is not at hand. Its path may then
    // be a quoted name, which is why the marks are stripped only in this case.
    if (GetXmlValue(file, nullptr, XmlTypePresence, "pathurl") != XmlFound) {
      flags |= kOffline;
      unquotePath();
    }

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
    if (audioEntries > 0) readAudio(file);
    // With neither video nor audio listed, the file is described as 48 kHz 16-bit sound so that
    // its sample fields hold usable values. The channel counts remain zero.
    if (videoChannels == 0 && audioEntries == 0) {
      sampleSize = 16;
      sampleRate_ = 48000.0f;
      plog(log, "** audio %dHz [%d] defaulted '%s'\n", 48000, 16, path_);
      updateSampleCount();
    }
  }

  if (name()[0] == '\0') setName(leafName(path_));
  // The clip item's own timecode comes first, with its start. Next the clip's timecode lends its
  // rate and drop flag, but the start is zero. Failing both, the rate code is 30 from zero.
  if (timecode_.rate < 0) {
    FcpTimecode own;
    own.rate = -1;
    FcpSequence* holder = clip ? clip->sequence() : nullptr;
    if (clipItem) clipItemTimecodeFromXml(clipItem, &own, holder ? holder->timebase() : 0, holder && holder->ntsc());
    if (own.rate >= 0) {
      timecode_ = own;
    } else if (const FcpTimecode* clipTc = clip ? clip->timecode() : nullptr) {
      timecode_.startFrame = 0.0;
      timecode_.rate = clipTc->rate;
      timecode_.dropFrame = clipTc->dropFrame;
    } else {
      timecode_.startFrame = 0.0;
      timecode_.rate = 30;
    }
  }
  // The test is on the prefix, so it covers the default "AUX" as well as numbered names like
  // "AUX3", also when such a name was read from the file. Marked records take no part in the
  // drop-frame matching of tapes.
  if (std::strncmp(reel_, "AUX", 3) == 0) flags |= kAuxReel;
}

// Rate and depth come from the first audio element alone, while the channels are summed over all
// of them: two elements of 2 channels each make 4.
void FcpFileInfo::readAudio(TarnNode* file) {
  TarnNode* audio = nullptr;
  GetXmlValue(file, &audio, XmlTypeNode, "media/audio");
  float rateValue = 0.0f;
  // Rates and sizes that no sound has (negative, zero, absurd) are not
  // taken: they would end as wrapped values in the descriptors.
  if (GetXmlValueInRange(audio, &rateValue, XmlTypeFloat, "rate/timebase", 1.0f, 1536000.0f, 48000.0f) != XmlFound &&
      GetXmlValueInRange(audio, &rateValue, XmlTypeFloat, "samplecharacteristics/samplerate", 1.0f, 1536000.0f,
                         48000.0f) != XmlFound) {
    rateValue = 48000.0f;
    plog(log, "** audio %dHz defaulted\n", 48000);
  }
  sampleRate_ = rateValue;
  GetXmlValueInRange(audio, &sampleSize, XmlTypeInt, "samplecharacteristics/depth", int32_t(1), int32_t(64), sampleSize);
  updateSampleCount();
  const char* countName = channelCountName();
  // The list belongs to the caller, which has to empty and delete it after the walk.
  if (TList<TarnNode>* entries = file->findAll("./media/audio")) {
    for (TarnNode* entry = entries->getFirst(); entry; entry = entries->getNext()) {
      int32_t channels = 0;
      GetXmlValue(entry, &channels, XmlTypeInt, countName);
      // The sum stays within what the channel counts can hold.
      if (channels > 0) xmlChannels = int32_t(std::min<int64_t>(int64_t(xmlChannels) + channels, int64_t(kXmlNumberLimit)));
    }
    entries->removeAll(0);
    delete entries;
  }
  // Without audio processing, the channels the file declares count as used. With it the mask is
  // left alone here and grows through markChannelUsed.
  if (!(exportOptions() & OptAudioMedia)) setAudioChannels(xmlChannels);
}

void FcpFileInfo::unquotePath() {
  for (const QuotePair& pair : kQuotePairs) {
    size_t openLength = std::strlen(pair.open);
    // The first pair whose opening mark fits and whose closing mark is found decides. The last
    // closing mark counts, so 'Bob's reel' keeps its apostrophe, and whatever follows that mark is
    // dropped. A path with no closing mark stays as it is.
    if (std::strncmp(path_, pair.open, openLength) != 0) continue;
    CStr text(path_ + openLength);
    int last = text.findLast(pair.close);
    if (last < 0) continue;
    text.truncate(last);
    setPath(text.getString());
    return;
  }
}

int FcpFileInfo::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "filename: '%s'\n", path_);
  indent(file, level + 1);
  written += std::fprintf(file, "duration: %s\n", frameTimeText(durationFrames, durationTimebase));
  indent(file, level + 1);
  written += std::fprintf(file, "reel: '%s' uses: %d flags: 0x%08x\n", reel_, refCount, flags);
  indent(file, level + 1);
  written += std::fprintf(file, "rate: %s timecode: %s\n", rationalToString(rate.numerator, rate.denominator),
                          timecodeText(&timecode_, -1));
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
    written += std::fprintf(file, "numSamples: %lld\n", wholeCount(sampleCount));
    indent(file, level + 2);
    written += std::fprintf(file, "channels: 0x%08x of %d\n", channelMask, xmlChannels);
  }
  return written;
}

// exportPhase and the record phases: FcpFileInfoExport.cpp and FcpFileInfoMedia.cpp.

int FcpFileInfo::timebase() { return durationTimebase; }

const FcpTimecode* FcpFileInfo::timecode() { return &timecode_; }

Rational FcpFileInfo::editRate() { return rate; }

const char* FcpFileInfo::getPath() { return path_; }

// The path must be changed through here: the cached hash has to be dropped with it, or
// matchPathAndDuration would compare against the hash of the old path. Text too long for the
// buffer is cut.
void FcpFileInfo::setPath(const char* text) {
  copyUtf8Prefix(path_, sizeof path_, text);
  pathHashValid_ = false;
}

const char* FcpFileInfo::getReel() { return reel_; }

void FcpFileInfo::setTimecode(double start, int rateCode, uint8_t drop) {
  timecode_.startFrame = start;
  timecode_.rate = rateCode;
  timecode_.dropFrame = drop;
}

// Looks at the record's own clips first, then at those of its direct variants; variants of
// variants are not searched. A null result means the clip is listed in none of them.
FcpFileInfo* FcpFileInfo::footageFor(FcpBaseFileClip* clip) {
  if (!clip) return nullptr;
  if (clips_.contains(clip)) return this;
  for (ListIterator it(footage_); void* item = it.getCurrent(); it.getNext()) {
    FcpFileInfo* variant = static_cast<FcpFileInfo*>(item);
    if (variant->clips_.contains(clip)) return variant;
  }
  return nullptr;
}

FcpFileInfo* FcpFileInfo::servingRecord(FcpBaseFileClip* clip) {
  FcpFileInfo* variant = footageFor(clip);
  return variant ? variant : this;
}

void FcpFileInfo::setRatePair(Rational r) { rate = r; }

// xmlDuration is left alone on purpose of matching: a still whose record a clip has lengthened is
// still found again by the duration in its XML.
void FcpFileInfo::setDuration(double frames, int tb) {
  durationFrames = frames;
  durationTimebase = tb;
}

// A negative timebase asks for the stored count. Conversion rounds up so that no part of a frame
// is lost: 10 frames at 24 are 12.5 at 30 and give 13. If either timebase is zero the count is
// returned unconverted, which avoids the division.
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

uintptr_t FcpFileInfo::getMasterMob(FcpBaseFileClip* clip) { return servingRecord(clip)->masterMob; }

// Channels count from 1, so slot 0 of the table is not reachable here; a channel outside the table
// gives 0, as does one without a mob.
uintptr_t FcpFileInfo::getChannelId(int channel, FcpBaseFileClip* clip) {
  if (channel < 1 || channel >= kTrackMobCount) return 0;
  return servingRecord(clip)->trackMobs[channel];
}

// The record's own source mob comes first, then the first one found among the variants in list
// order; 0 means none has been made.
uintptr_t FcpFileInfo::getMobId() {
  if (sourceMob) return sourceMob;
  for (ListIterator it(footage_); void* item = it.getCurrent(); it.getNext()) {
    FcpFileInfo* variant = static_cast<FcpFileInfo*>(item);
    if (variant->sourceMob) return variant->sourceMob;
  }
  return 0;
}

int32_t FcpFileInfo::getVideoLayer() { return videoLayer; }

int32_t FcpFileInfo::getFileAlpha() { return fileAlpha; }

int32_t FcpFileInfo::getAlphaType() { return alpha; }

void FcpFileInfo::setAlphaType(int32_t value) { alpha = value; }

void FcpFileInfo::setPixelAspect(Rational ratio) { pixelAspect = ratio; }

Rational FcpFileInfo::getPixelAspect() { return pixelAspect; }

void FcpFileInfo::setPixelAspectKind(int32_t kind) { pixelAspectKind = kind; }

int32_t FcpFileInfo::getPixelAspectKind() { return pixelAspectKind; }

double FcpFileInfo::getSampleCount() { return sampleCount; }

float FcpFileInfo::getSampleRate() { return sampleRate_; }

void FcpFileInfo::setSampleRate(float value) { sampleRate_ = value; }

int32_t FcpFileInfo::getSampleSize() { return sampleSize; }

void FcpFileInfo::setSampleSize(int32_t bits) { sampleSize = bits; }

// The leaf is shortened before the extension is taken out, so the extension counts towards the 23.
// "Scene.mov" as video channel 1 becomes "Scene_V01TEMP". The text is static and lasts only until
// the next call.
const char* FcpFileInfo::tempMediaName(int channel, bool video) {
  static CStr text;
  const char* leaf = leafName(path_);
  std::string base = utf8Prefix(leaf, 23);
  text.format("%s_%c%02dTEMP", base.c_str(), video ? 'V' : 'A', channel);
  text.replace("/", "-");
  text.remove(".mov");
  text.remove(".wav");
  text.remove(".aif");
  text.trim();
  return text.getString();
}

// Has to be called again after a change to the duration, edit rate or sample rate, as nothing else
// refreshes the count. 100 frames at 30000/1001 and 48000 Hz make 160160 samples. A zero numerator
// gives 0 instead of a division by zero.
void FcpFileInfo::updateSampleCount() {
  if (rate.numerator == 0) {
    sampleCount = 0.0;
    return;
  }
  sampleCount = std::ceil(durationFrames * sampleRate_ * rate.denominator / rate.numerator);
}

void FcpFileInfo::updateChannelCount(bool reset) {
  int highest = 0, count = 0;
  for (int bit = 0; bit <= kHighestChannel; ++bit) {
    if (channelMask & (1u << bit)) {
      highest = bit;
      ++count;
    }
  }
  // Normally the count is the highest channel in use, so that gaps below it still have a place.
  // For speed footage, or after a reset, it is the number of channels marked. With channels 1 and
  // 3 in use that is 3 or 2.
  audioChannels = ((flags & kFootageSpeed) || reset) ? count : highest;
}

// With reset, the given channel replaces the earlier ones. A channel below 1 leaves everything as
// it was, even with reset; one above 30 is not marked, but the count is still refreshed.
int32_t FcpFileInfo::markChannelUsed(int32_t channel, bool reset) {
  if (channel < 1) return audioChannels;
  if (reset) channelMask = 0;
  if (channel <= kHighestChannel) channelMask |= 1u << channel;
  updateChannelCount(reset);
  return audioChannels;
}

// Bit 0 stays clear because channels count from 1: one channel is 0x2, two are 0x6. These two
// cases replace the mask, while other counts add their bits to it, and a count of zero or less
// adds none.
int32_t FcpFileInfo::setAudioChannels(int32_t count) {
  if (count == 1) {
    channelMask = 0x2;
  } else if (count == 2) {
    channelMask = 0x6;
  } else {
    if (count > kHighestChannel) count = kHighestChannel;
    for (int32_t channel = 1; channel <= count; ++channel) channelMask |= 1u << channel;
  }
  updateChannelCount(false);
  return audioChannels;
}

bool FcpFileInfo::isChannelUsed(int32_t channel) const {
  return channel >= 1 && channel <= kHighestChannel && (channelMask & (1u << channel)) != 0;
}

Rational FcpFileInfo::footageEditRate(FcpBaseFileClip* clip) {
  FcpFileInfo* variant = footageFor(clip);
  return variant ? variant->rate : rate;
}

const char* FcpFileInfo::audioFormatName() {
  if (exportOptions() & OptAudioMedia) {
    // While audio media is processed, the format comes from the export's options and the extension
    // plays no part. The null result for an unlisted format is one that callers have to expect.
    switch (optionsAudioFormat(currentFileFormat())) {
      case 1:
        return "WAVE";
      case 2:
        return "AIFC";
      case 3:
        return "PCM";
      default:
        return nullptr;
    }
  }
  std::string ext = lowerExtension(path_);
  if (ext == ".wav") return "WAVE";
  if (ext == ".avi") return "PCM";
  if (ext == ".mov") return getSettingEditShareEnable() ? "PCM" : "AIFC";
  return "AIFC";
}

const char* FcpFileInfo::videoFormatName() {
  std::string ext = lowerExtension(path_);
  // Without an extension the answer depends on the export: AAF for embedded video, MXF for video
  // written beside it, and "External" when no video is processed.
  if (ext.empty()) {
    if (exportOptions() & OptVideoMedia) return (exportOptions() & OptVideoEmbed) ? "AAF" : "MXF";
    return "External";
  }
  if (ext == ".aaf") return "AAF";
  if (ext == ".omf") return "OMF";
  if (ext == ".mxf") return "MXF";
  if (ext == ".mov" && getSettingEditShareEnable()) return "MXF";
  return "External";
}

// Records of speed footage never match, since their media fits one speed change and must not be
// shared by path. The duration is compared exactly, with the value kept from reading.
bool FcpFileInfo::matchPathAndDuration(const char* text, double duration) const {
  return !(flags & kFootageSpeed) && std::strcmp(path_, text ? text : "") == 0 && xmlDuration == duration;
}

bool FcpFileInfo::matchPathAndDuration(const char* text, size_t textHash, double duration) const {
  // The hash of the path spares the comparison of long paths that share
  // their folders, record after record, in a long sequence.
  if (!pathHashValid_) {
    pathHash_ = std::hash<std::string_view>()(std::string_view(path_));
    pathHashValid_ = true;
  }
  // Different hashes rule a record out at once, but equal ones prove nothing, so the full
  // comparison follows. textHash must come from the same std::hash over a string_view, or no
  // record would ever match.
  return pathHash_ == textHash && matchPathAndDuration(text, duration);
}

void FcpFileInfo::addClip(FcpBaseFileClip* clip) {
  if (clip && !clips_.contains(clip)) clips_.addTail(clip);
}

// A clip may be listed with the record, with a variant or with both, so the search goes on through
// all variants even after a hit.
bool FcpFileInfo::removeClip(FcpBaseFileClip* clip) {
  bool removed = clip && clips_.remove(clip);
  for (ListIterator it(footage_); void* item = it.getCurrent(); it.getNext()) {
    if (static_cast<FcpFileInfo*>(item)->clips_.remove(clip)) removed = true;
  }
  return removed;
}

// Sets both ends of the link: the list entry here and the variant's pointer back. The destructor
// relies on that pointer to take the variant out of the list.
void FcpFileInfo::addFootage(FcpFileInfo* variant) {
  if (!variant || variant == this) return;
  if (!footage_.contains(variant)) footage_.addTail(variant);
  variant->footageSource_ = this;
}

// Returns a record the caller must give back through releaseFileInfo. With forceNew the search is
// left out and a record is made even if the file is already known. A reused record keeps the layer
// it was made with; the layer passed in is used only for a new one.
FcpFileInfo* findOrCreateFileInfo(TarnNode* clipItem, bool forceNew, FcpPlugin* clip, int layer) {
  if (!forceNew && clipItem) {
    TarnNode* file = nullptr;
    if (GetXmlValue(clipItem, &file, XmlTypeNode, "file") == XmlFound && file) {
      char pathText[1024] = "";
      GetXmlFileName(file, pathText);
      double duration = 0.0;
      GetXmlValue(file, &duration, XmlTypeDouble, "duration");
      size_t pathHash = std::hash<std::string_view>()(std::string_view(pathText));
      for (FcpFileInfo* record : recordIndex().withPath(pathText)) {
        if (!record->matchPathAndDuration(pathText, pathHash, duration)) continue;
        // A still with two or more video channels carries layers, and each clip may need a
        // different one, so such a record is not shared.
        if ((record->flags & FcpFileInfo::kStillImage) && record->videoChannels >= 2) continue;
        record->refCount += 1;
        plog(record->log, "   re-using '%s' %s %d\n", record->getPath(), record->getReel(), record->refCount);
        return record;
      }
    }
  }
  FcpFileInfo* record = addRecord(new FcpFileInfo(clipItem, layer, clip));
  plog(record->log, "   creating '%s' %s %d\n", record->getPath(), record->getReel(), record->refCount);

  // Files of one tape share its timecode kind. The default reel that every
  // reel-less file gets ("AUX") names no tape, so auxiliary reels are left
  // out: unrelated files would otherwise take each other's drop-frame flag.
  if (!(record->flags & FcpFileInfo::kAuxReel)) {
    for (FcpFileInfo* other : recordIndex().withReel(record->getReel())) {
      if (other == record || (other->flags & FcpFileInfo::kRateJammed)) continue;
      if (std::strcmp(other->getReel(), record->getReel()) != 0) continue;
      uint8_t otherDrop = other->getTimecode()->dropFrame;
      uint8_t ownDrop = record->getTimecode()->dropFrame;
      // Only whether the flag is set matters, not its exact value. On a conflict the new record
      // gives way to the one already filed and keeps its own start and rate. The flag is read anew
      // for each candidate, since an earlier one may have changed it.
      if ((otherDrop != 0) == (ownDrop != 0)) continue;
      const FcpTimecode* tc = record->getTimecode();
      record->setTimecode(tc->startFrame, tc->rate, otherDrop);
      plog(record->log, "** tc drop conflict '%s' reel:%s %s -> %s\n", record->getPath(), record->getReel(),
           ownDrop ? "DF" : "NDF", otherDrop ? "DF" : "NDF");
      record->reportWarning(324, nullptr);
      char text[300];
      std::snprintf(text, sizeof text, "%s using %s", record->getReel(), otherDrop ? "DF" : "NDF");
      postModelEvent(clip, record->getTimecode(), 324, text);
    }
  }
  return record;
}

// Auxiliary records are recognised by name and duration, not by path. An empty name gives no
// record, so the caller has to be ready for null.
FcpFileInfo* findOrCreateAuxFileInfo(const char* recordName, double duration, int tb, double tcStart, int rateCode,
                                     bool drop, bool forceNew, FcpPlugin* clip) {
  if (!recordName || !recordName[0]) return nullptr;
  if (!forceNew) {
    for (FcpFileInfo* record : recordIndex().withName(recordName)) {
      if (std::strcmp(record->name(), recordName) == 0 && record->xmlDuration == duration) {
        record->refCount += 1;
        plog(record->log, "   re-using '%s' %d\n", recordName, record->refCount);
        return record;
      }
    }
  }
  FcpFileInfo* record = addRecord(new FcpFileInfo(recordName, duration, tb, tcStart, rateCode, drop, clip));
  plog(record->log, "   creating '%s' %d\n", recordName, record->refCount);
  return record;
}

// Reads the item's file like a normal record but files it under recordName, so that the look-up
// above finds it the next time. An item without a file element gives null.
FcpFileInfo* findOrCreateAuxFileInfo(TarnNode* item, const char* recordName, FcpPlugin* clip) {
  if (!item || !recordName || !recordName[0]) return nullptr;
  TarnNode* file = nullptr;
  if (GetXmlValue(item, &file, XmlTypeNode, "file") != XmlFound || !file) return nullptr;
  double duration = 0.0;
  GetXmlValue(file, &duration, XmlTypeDouble, "duration");
  for (FcpFileInfo* record : recordIndex().withName(recordName)) {
    if (std::strcmp(record->name(), recordName) == 0 && record->xmlDuration == duration) {
      record->refCount += 1;
      plog(record->log, "   re-using '%s' %d\n", recordName, record->refCount);
      return record;
    }
  }
  FcpFileInfo* record = new FcpFileInfo(item, -1, clip);
  plog(record->log, "   creating '%s -> %s' %d\n", record->getPath(), recordName, record->refCount);
  record->setName(recordName);
  record->setPath(recordName);
  // Filed with the name and path it goes by.
  return addRecord(record);
}

// Membership in the index is checked before the count is touched, so a record that is not filed is
// neither counted down nor deleted. Deletion goes through the context, which files the records.
void releaseFileInfo(FcpFileInfo* record) {
  if (!record) return;
  FcpExportContext& context = FcpExportContext::instance();
  if (!context.fileInfoIndex().contains(record)) {
    plog(record->log, "** what are we deleting? '%s'\n", record->name());
    return;
  }
  if (--record->refCount > 0) return;
  context.deleteFileInfo(record);
}

// Track 1 is normally the picture's, so sound starts at 2: channels 0 and 1 both give 2, and
// channel 2 gives 3. An OMF export that creates WAVE or AIFC audio and no video has no picture
// track, so there channels 0 and 1 give 1 and channel 2 gives 2.
int32_t mobTrackForChannel(FcpFileInfo*, int32_t channel) {
  uint32_t options = exportOptions();
  bool audioCreated = (options & OptAudioMedia) && (options & OptAudioCreate);
  bool videoCreated = (options & OptVideoMedia) && (options & OptVideoCreate);
  if ((options & OptOmf) && audioCreated && !videoCreated) {
    int format = optionsAudioFormat(1);
    if (format == 1 || format == 2) return channel == 0 ? 1 : channel;
  }
  return channel == 0 ? 2 : channel + 1;
}
