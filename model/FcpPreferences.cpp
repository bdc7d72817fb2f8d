#include "model/FcpPreferences.h"

#include <cstring>

#include "model/ExportOptionWord.h"
#include "share/Plog.h"
#include "share/Settings.h"

namespace {

const char* const kFormatNames[] = {"AAF", "OMF", "XML"};
const char* const kVideoMediaTexts[] = {"Link to existing", "Create MXF media", "Embedded media"};
const char* const kAudioMediaTexts[] = {"Link to existing", "Embedded media", "Create WAVE media", "Create AIF media",
                                        "Create PCM media"};
const char* const kEffectModeTexts[] = {"None", "AAF Edit Protocol", "AAF Edit Protocol", "Avid Compatible"};

const char* videoMediaText(int v) { return v >= 0 && v <= 2 ? kVideoMediaTexts[v] : "???"; }

int audioMediaIndex(int audioMedia, int audioFormat, bool editShare) {
  if (editShare || audioMedia == 0) return 0;
  if (audioMedia == 2) return 1;
  return audioFormat + 1;
}

const char* audioMediaText(int index) { return index >= 0 && index <= 4 ? kAudioMediaTexts[index] : "???"; }

const char* effectModeText(int mode) {
  if (mode >= 0 && mode <= 3) return kEffectModeTexts[mode];
  return mode == 4 ? "OMF" : "???";
}

const char* handleTypeText(int type) {
  switch (type) {
    case 1:
      return "Entire clip";
    case 2:
      return "No Handles";
    case 3:
      return "frames:";
    default:
      return "???";
  }
}

}  // namespace

FcpPreferences::FcpPreferences(const char* resourcesFolder) : resourcesFolder_(resourcesFolder ? resourcesFolder : "") {
  for (int f = 0; f < 2; ++f) {
    Block& b = blocks_[f];
    b.omfMode = f == 0 ? 0 : 1;
    b.effectMode = f == 0 ? 3 : 4;
    b.projectSelector = 2;
    b.compressionSelector = 1;
    b.videoMedia = 0;
    b.audioMedia = f == 0 ? 0 : 2;
    b.audioFormat = 2;
    b.sampleRate = 48000;
    b.sampleSize = 16;
    b.handleType = 2;
    b.handleSize = 30;
    b.mediaTcFps = 30;
  }
}

FcpPreferences::~FcpPreferences() { saveIfDirty(); }

int FcpPreferences::load() { return 0; }

int FcpPreferences::save() {
  dirty_ = false;
  return 0;
}

int FcpPreferences::saveIfDirty() { return dirty_ ? save() : 0; }

int FcpPreferences::setFileFormat(int format) {
  int previous = fileFormat_;
  if (format >= 0 && format <= 2 && format != fileFormat_) {
    fileFormat_ = format;
    dirty_ = true;
  }
  return previous;
}

const FcpPreferences::Block& FcpPreferences::block(int format) const {
  return blocks_[format >= 0 && format <= 2 ? format : 0];
}

int FcpPreferences::getEffectMode(int f) const { return block(f).effectMode; }
int FcpPreferences::getOmfMode(int f) const { return block(f).omfMode; }
int FcpPreferences::getHandleType(int f) const { return block(f).handleType; }
int FcpPreferences::getHandleSize(int f) const { return block(f).handleSize; }
int FcpPreferences::getSampleRate(int f) const { return block(f).sampleRate; }
int FcpPreferences::getSampleSize(int f) const { return block(f).sampleSize; }
int FcpPreferences::getAudioFormat(int f) const { return block(f).audioFormat; }
int FcpPreferences::getCompressionSelector(int f) const { return block(f).compressionSelector; }
int FcpPreferences::getProjectSelector(int f) const { return block(f).projectSelector; }
bool FcpPreferences::getEditShareMedia(int f) const { return block(f).editShareMedia != 0; }
bool FcpPreferences::getAmaLink(int f) const { return block(f).amaLink != 0; }
const char* FcpPreferences::getEditShareServer(int f) const { return block(f).editShareServer; }
const char* FcpPreferences::getEditShareUser(int f) const { return block(f).editShareUser; }
const char* FcpPreferences::getEditSharePasswd(int f) const { return block(f).editSharePasswd; }

const char* FcpPreferences::setText(char* field, const char* text) {
  char cut[40] = {};
  const char* t = text ? text : "";
  size_t n = std::strlen(t);
  if (n > 39) {
    n = 39;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(cut, t, n);
  if (std::strcmp(cut, field) != 0) dirty_ = true;
  std::memcpy(field, cut, sizeof cut);
  return field;
}

const char* FcpPreferences::setEditShareServer(int f, const char* text) {
  return setText(blocks_[f >= 0 && f <= 2 ? f : 0].editShareServer, text);
}
const char* FcpPreferences::setEditShareUser(int f, const char* text) {
  return setText(blocks_[f >= 0 && f <= 2 ? f : 0].editShareUser, text);
}
const char* FcpPreferences::setEditSharePasswd(int f, const char* text) {
  return setText(blocks_[f >= 0 && f <= 2 ? f : 0].editSharePasswd, text);
}
bool FcpPreferences::setEditShareMedia(int f, bool on) {
  Block& b = blocks_[f >= 0 && f <= 2 ? f : 0];
  bool previous = b.editShareMedia != 0;
  if (previous != on) dirty_ = true;
  b.editShareMedia = on ? 1 : 0;
  return previous;
}

int FcpPreferences::getVideoMedia(int f, bool honourEditShare) const {
  return honourEditShare && block(f).editShareMedia ? 0 : block(f).videoMedia;
}

int FcpPreferences::getAudioMedia(int f, bool honourEditShare) const {
  return honourEditShare && block(f).editShareMedia ? 0 : block(f).audioMedia;
}

const FcpProjectInfo* FcpPreferences::currentProjectInfo() const { return hasProject_ ? &project_ : nullptr; }

void FcpPreferences::setCurrentProjectInfo(const FcpProjectInfo& project) {
  project_ = project;
  hasProject_ = true;
}

uint32_t FcpPreferences::exportOptions(Rational* sampleRate, int32_t* sampleSize, int32_t* handleFrames, FILE* log) {
  Block& b = blocks_[fileFormat_ >= 0 && fileFormat_ <= 2 ? fileFormat_ : 0];
  uint32_t word = 0;
  if (fileFormat_ == 0) word = OptAaf;
  if (fileFormat_ == 1) word = OptOmf;
  if (fileFormat_ == 2) word = OptXml;
  int32_t handles = b.handleType == 2 ? 0 : (b.handleType == 3 ? b.handleSize : -1);
  if (handleFrames) *handleFrames = handles;
  if (sampleRate) *sampleRate = Rational{b.sampleRate, 1};
  if (sampleSize) *sampleSize = b.sampleSize;
  setSettingIgnoreReelNameEnable(false);

  auto handleBits = [&]() {
    if (handles == 0) word |= OptNoHandles;
    if (handles > 0) word |= OptHandles;
  };
  if (fileFormat_ == 0) {
    setSettingIgnoreReelNameEnable(b.amaLink != 0);
    if (b.editShareMedia) {
      word |= OptVideoSync | OptAudioSync | OptAudio | OptVideo;
    } else {
      if (b.audioMedia == 1) word |= OptAudio | OptAudioCreate | OptAudioMedia;
      if (b.audioMedia == 2) word |= OptAudio | OptAudioEmbed | OptAudioMedia;
      if (b.audioMedia == 0) word |= OptAudio;
      if (b.videoMedia == 1) word |= OptVideo | OptVideoCreate | OptVideoMedia;
      if (b.videoMedia == 2) word |= OptVideo | OptVideoEmbed | OptVideoMedia;
      if (b.videoMedia == 0) word |= OptVideo;
    }
    if (b.effectMode == 0) word |= OptAafEffects;
    if (b.effectMode == 1 || b.effectMode == 2) word |= OptAafEffects | OptFcpEffects | OptFcpText;
    if (b.effectMode == 3) word |= OptAafEffects | OptAvidEffects;
    handleBits();
    char video[64];
    std::snprintf(video, sizeof video, "video%s %d,", b.editShareMedia ? kVideoMediaTexts[0] : videoMediaText(b.videoMedia),
                  b.compressionSelector);
    char audio[64];
    std::snprintf(audio, sizeof audio, "audio%s",
                  audioMediaText(audioMediaIndex(b.audioMedia, b.audioFormat, b.editShareMedia != 0)));
    plog(log, "\n>> AAF %s %s ...\n", video, audio);
  } else if (fileFormat_ == 1) {
    if (b.omfMode != 2) {
      word |= OptOmfEffects | OptAudio | OptVideo;
      plog(log, "\n>> OMF/Avid compatibility mode...\n");
    } else {
      word |= OptAudioMedia | OptOmfEffects | OptAudio;
      if (!b.editShareMedia && b.audioMedia == 2) word |= OptAudioEmbed;
      if (!b.editShareMedia && b.audioMedia == 1) word |= OptAudioCreate;
      handleBits();
      plog(log, "\n>> OMF %s audio mode...\n", b.audioMedia == 2 && !b.editShareMedia ? "embedded" : "external");
    }
    if (b.effectMode != 4) {
      b.effectMode = 4;
      dirty_ = true;
    }
  }
  return word;
}

void FcpPreferences::dumpFormat(int format, FILE* log) const {
  const Block& b = block(format);
  plog(log, "++ prefs: %s\n\tEffect:%s\n\t%s%s project:'%s'[%d] compress:'%s'[%d]\n\t%s%s %s%d\n",
       kFormatNames[format >= 0 && format <= 2 ? format : 0], effectModeText(b.effectMode), "VIDEO:",
       videoMediaText(b.videoMedia), "", b.projectSelector, "", b.compressionSelector, "AUDIO:",
       audioMediaText(audioMediaIndex(b.audioMedia, b.audioFormat, b.editShareMedia != 0)), "TC_FPS:", b.mediaTcFps);
  if (!b.editShareMedia && (b.audioMedia != 0 || b.videoMedia != 0)) {
    plog(log, "\t%s:%d %d %d\n", handleTypeText(b.handleType), b.handleSize, b.sampleRate, b.sampleSize);
  }
  if (b.editShareMedia) plog(log, "\tEditShare\n");
  if (getSettingMxf4MacEnable()) plog(log, "\tMXF4mac\n");
  if (b.amaLink) plog(log, "\tAMA Link\n");
  plog(log, "\n");
}

void FcpPreferences::dump(FILE* log) const { dumpFormat(fileFormat_, log); }
