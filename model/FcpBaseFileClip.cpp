#include "model/FcpBaseFileClip.h"

#include <cstring>

#include "model/ClipSegmentRecord.h"
#include "model/CompositionRecord.h"
#include "model/EffectChainRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/ReleaseHandle.h"
#include "model/FcpDumpText.h"
#include "model/FcpEffect.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMasterComments.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxMarker.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/TListIterator.h"
#include "share/TarnNode.h"

namespace {

uint32_t exportOptions() { return FcpExportContext::instance().options; }

bool onlyLineBreaks(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p != '\r' && *p != '\n' && *p != '\t') return false;
  }
  return true;
}

}  // namespace

FcpBaseFileClip::FcpBaseFileClip() = default;

FcpBaseFileClip::FcpBaseFileClip(TarnNode* xmlNode, FcpPlugin* parent, const char* typeName)
    : FcpBaseClip(xmlNode, parent, typeName) {
  parseXml(xmlNode);
  promoteEffects();
  scaleMotionEffects();
}

FcpBaseFileClip::FcpBaseFileClip(TarnNode* xmlNode, FcpPlugin* parent, bool doEffectPasses, const char* typeName)
    : FcpBaseClip(xmlNode, parent, typeName) {
  flags |= kGenerator;
  parseXml(xmlNode);
  if (doEffectPasses) {
    promoteEffects();
    scaleMotionEffects();
  }
}

FcpBaseFileClip::FcpBaseFileClip(const char* clipName, double inPoint, double outPoint, const FcpTimecode* tc,
                                 int tb, int w, int h, FcpPlugin* parent, const char* typeName)
    : FcpBaseClip(clipName, 0.0, outPoint - inPoint, parent, typeName) {
  in = inPoint;
  out = outPoint;
  _duration.frames = outPoint - inPoint;
  _duration.timebase = tb;
  if (tc) clipTimecode = *tc;
  fileInfo_ = findOrCreateAuxFileInfo(clipName, _duration.frames, tb, clipTimecode.startFrame, clipTimecode.rate,
                                      clipTimecode.dropFrame != 0, false, this);
  if (fileInfo_ && fileInfo_->getDuration(tb) < _duration.frames) fileInfo_->setDuration(_duration.frames, tb);
  alphaType = 0;
  width = w;
  height = h;
}

FcpBaseFileClip::~FcpBaseFileClip() {
  // A record that outlives the clip that made it no longer asks it anything.
  if (fileInfo_ && fileInfo_->parent() == this) fileInfo_->setParent(nullptr);
  if (fileInfo_) releaseFileInfo(fileInfo_);
  fileInfo_ = nullptr;
  delete altFileInfo_;
  altFileInfo_ = nullptr;
  delete masterComments_;
  masterComments_ = nullptr;
}

void FcpBaseFileClip::parseXml(TarnNode* xmlNode) {
  if (!xmlNode) return;
  bool isAudio = hasMediaType(2);
  timecodeFromXml(xmlNode, &clipTimecode, nullptr, nullptr);
  if (isAudio) GetXmlValue(xmlNode, &sourceChannel, XmlTypeInt, "sourcetrack[mediatype = 'audio']/trackindex");
  plog(log, "   clip %c%d '%s' [%d,%d]\n", isAudio ? 'A' : 'V', sourceChannel, name(), static_cast<int>(_start),
       static_cast<int>(_end));

  GetXmlValue(xmlNode, &_duration.frames, XmlTypeDouble, "duration");
  GetXmlValue(xmlNode, &_duration.timebase, XmlTypeInt, "rate/timebase");

  TarnNode* file = nullptr;
  if (GetXmlValue(xmlNode, &file, XmlTypeNode, "file") == XmlFound && file) {
    fileInfo_ = findOrCreateFileInfo(xmlNode, false, this, -1);
  }
  if (isAudio && fileInfo_) fileInfo_->markChannelUsed(sourceChannel, false);

  char note[256] = "";
  GetXmlString(xmlNode, note, "logginginfo/lognote");
  if (note[0] == '\0' || onlyLineBreaks(note)) {
    std::memset(logNote_, 0, sizeof logNote_);
  } else {
    std::memcpy(logNote_, note, sizeof logNote_);
  }

  uint8_t isOn = 1;
  GetXmlValue(xmlNode, &isOn, XmlTypeBool, "enabled");
  enabled = isOn;
  if (!enabled || !(parent_ && parent_->isEnabled())) flags |= kDisabled;

  GetXmlValue(xmlNode, &in, XmlTypeDouble, "in");
  GetXmlValue(xmlNode, &out, XmlTypeDouble, "out");
  if (in < 0) {
    plog(log, "** '%s' in() negative; sliding to compensate %lf\n", name(), -in);
    out = out - in;
    in = 0.0;
  }

  if (fileInfo_) {
    width = fileInfo_->getWidth();
    height = fileInfo_->getHeight();
  }
  alphaType = alphaTypeFromXml(xmlNode);
  if (fileInfo_) fileInfo_->setAlphaType(alphaType);
  masterComments_ = new FcpMasterComments(xmlNode, this);
  parseChildren(xmlNode);
}

void FcpBaseFileClip::parseChildren(TarnNode* xmlNode) { readMarkers(xmlNode); }

void FcpBaseFileClip::readMarkers(TarnNode* xmlNode) {
  if (!(exportOptions() & OptAaf) || !xmlNode) return;
  FcpExportContext& context = FcpExportContext::instance();
  TList<TarnNode>* markers = xmlNode->findAll("./marker");
  if (!markers) return;
  for (TarnNode* element = markers->getFirst(); element; element = markers->getNext()) {
    FcpxMarker* marker = new FcpxMarker(element, hasMediaType(1) ? 1 : 0, this);
    if (marker->position >= 0 && marker->position > start() && marker->position < end()) {
      if (!context.markers) context.markers = new TList<FcpxMarker>;
      context.markers->addTail(marker);
    } else {
      plog(log, "++ mkr dropped cuz out of range '%s'\n", marker->text());
      delete marker;
    }
  }
  markers->removeAll(0);
  delete markers;
}

void FcpBaseFileClip::promoteEffects() {}

void FcpBaseFileClip::scaleMotionEffects() {}

FcpRoot* FcpBaseFileClip::copyTo(FcpRoot* other) {
  if (!FcpBaseClip::copyTo(other)) return nullptr;
  FcpBaseFileClip* clip = dynamic_cast<FcpBaseFileClip*>(other);
  if (!clip) return other;
  clip->speed = speed;
  clip->speedIn = speedIn;
  clip->speedTail = speedTail;
  clip->_duration = _duration;
  clip->clipTimecode = clipTimecode;
  clip->mobTrack = mobTrack;
  clip->masterMob = masterMob;
  clip->compositionMob = compositionMob;
  if (clip->fileInfo_ != fileInfo_) {
    if (clip->fileInfo_) releaseFileInfo(clip->fileInfo_);
    clip->fileInfo_ = fileInfo_;
    if (fileInfo_) fileInfo_->refCount += 1;
  }
  clip->alphaType = alphaType;
  clip->width = width;
  clip->height = height;
  clip->videoLayer = videoLayer;
  clip->layerHeight = layerHeight;
  clip->layerWidth = layerWidth;
  clip->sourceChannel = sourceChannel;
  std::memcpy(clip->logNote_, logNote_, sizeof logNote_);
  return other;
}

int FcpBaseFileClip::dump(FILE* file, int depth, int level) {
  int written = FcpBaseClip::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "size: %s\n", sizeText(width, height));
  indent(file, level + 1);
  written += std::fprintf(file, "in,out: %s\n", formatPoint(getIn(), getOut()));
  indent(file, level + 1);
  written += std::fprintf(file, "duration: %s\n", frameTimeText(_duration.frames, _duration.timebase));
  if (fileInfo_) written += fileInfo_->dump(file, depth + 1, level + 1);
  for (TListIterator<FcpEffect> it(effects_); FcpEffect* effect = it.getCurrent(); it.getNext()) {
    written += effect->dump(file, depth + 1, level + 1);
  }
  return written;
}

int FcpBaseFileClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double value) {
  if (!w) return 0;
  switch (phase) {
    case 3:
    case 8:
    case 9:
    case 10:
      if (fileInfo_) fileInfo_->exportPhase(w, phase, this, value);
      FcpBaseClip::exportPhase(w, phase, argument, value);
      return 0;
    case 5:
      if (fileInfo_) {
        fileInfo_->setName(leafName(fileInfo_->getPath()));
        fileInfo_->exportPhase(w, 5, this, value);
        masterMob = fileInfo_->getMasterMob(this);
        if (masterMob) w->RetainObject(masterMob);
        if (altFileInfo_) altFileInfo_->exportPhase(w, 5, this, value);
        if (logNote_[0] && masterMob) w->AddAttribute(masterMob, "Comments", logNote_);
      }
      FcpBaseClip::exportPhase(w, phase, argument, value);
      return 0;
    case 6:
    case 7:
      FcpBaseClip::exportPhase(w, phase, argument, value);
      return 0;
    case 11: {
      ClipSegmentRecord* record = static_cast<ClipSegmentRecord*>(argument);
      CompositionRecord* composition = record ? record->composition : nullptr;
      uintptr_t sequence = composition ? composition->sequence : 0;
      if (record) {
        if (effects_.count() == 0) {
          reportUnexpectedError(w->AppendComponent(sequence, record->segment), nullptr);
        } else {
          EffectChainRecord chain;
          chain.effects = &effects_;
          chain.index = effects_.count() - 1;
          chain.dataKind = composition ? composition->dataKind : 0;
          chain.segment = record->segment;
          chain.second = record->second;
          chain.sequence = sequence;
          effects_.getAt(chain.index)->exportPhase(w, 11, &chain, value);
          uintptr_t outer = w->IsAaf() ? chain.result2 : (chain.result1 ? chain.result1 : record->segment);
          if (!outer) outer = record->segment;
          reportUnexpectedError(w->AppendComponent(sequence, outer), nullptr);
          if (chain.result1 && chain.result1 != chain.result2) releaseHandle(w, &chain.result1);
          releaseHandle(w, &chain.result2);
        }
        releaseHandle(w, &record->segment);
        releaseHandle(w, &record->second);
      }
      FcpBaseClip::exportPhase(w, phase, argument, value);
      return 0;
    }
    case 12:
      if (compositionMob && w->GetRefCount(compositionMob) > 0) releaseHandle(w, &compositionMob);
      if (masterMob && w->GetRefCount(masterMob) >= 1) releaseHandle(w, &masterMob);
      [[fallthrough]];
    default:
      FcpBaseClip::exportPhase(w, phase, argument, value);
      if (fileInfo_) fileInfo_->exportPhase(w, phase, this, phase == 0 ? sourceChannel : value);
      for (TListIterator<FcpEffect> it(effects_); FcpEffect* effect = it.getCurrent(); it.getNext()) {
        effect->exportPhase(w, phase, argument, value);
      }
      return 0;
  }
}

int FcpBaseFileClip::timebase() { return _duration.timebase; }

double FcpBaseFileClip::duration(int) {
  if (_end >= 0 && _start >= 0) return _end - _start;
  return getOut() - getIn();
}

bool FcpBaseFileClip::clipLabel(FcpPlugin* other, char* buffer, int size) {
  FcpPlugin::clipLabel(other, buffer, size);
  if (other != this || !buffer || size <= 0) return false;
  bool result = false;
  size_t length = std::strlen(buffer);
  if (length > 0 && static_cast<size_t>(size) > length + 1) {
    std::strcat(buffer, ":");
    ++length;
    result = true;
  }
  size_t nameLength = std::strlen(name());
  if (nameLength > 0 && length + nameLength < static_cast<size_t>(size)) {
    std::strcat(buffer, name());
    result = true;
  }
  return result;
}

double FcpBaseFileClip::getMediaDuration(int t) {
  if (_duration.timebase == 0) {
    plog(log, "** %s: _duration ill-defined\n", typeName());
    return 0.0;
  }
  if (t < 0 || t == _duration.timebase) return _duration.frames;
  return _duration.frames * t / _duration.timebase;
}

FcpFrameTime FcpBaseFileClip::setMediaDuration(double frames, int t) {
  _duration.frames = frames;
  _duration.timebase = t;
  return _duration;
}

double FcpBaseFileClip::getIn() { return in; }

double FcpBaseFileClip::getOut() { return out; }

double FcpBaseFileClip::setIn(double x) { return in = x; }

double FcpBaseFileClip::setOut(double x) { return out = x; }

double FcpBaseFileClip::getSubclipStart() { return 0.0; }

double FcpBaseFileClip::getSubclipEnd() { return 0.0; }

double FcpBaseFileClip::getMediaDelay() { return 0.0; }

int32_t FcpBaseFileClip::getFrameWidth() { return width; }

int32_t FcpBaseFileClip::getFrameHeight() { return height; }

void FcpBaseFileClip::addEffect(FcpEffect* effect) {
  if (!effect) return;
  effect->setParent(this);
  effects_.addTail(effect);
}

int FcpBaseFileClip::setSpeedRange(double newSpeed, double sourceIn, double tail, uint32_t flagBits) {
  speed = newSpeed;
  speedIn = sourceIn;
  if (tail < 0) {
    speedTail = tail;
  } else {
    double frames = fileInfo_ ? fileInfo_->getDuration(-1) : _duration.frames;
    speedTail = frames - tail;
  }
  flags |= flagBits;
  return 1;
}

double FcpBaseFileClip::adjustForSpeed(double, double, double) { return 0.0; }

FcpFileInfo* FcpBaseFileClip::getFileInfo(bool footage) {
  if (footage && fileInfo_) {
    if (FcpFileInfo* variant = fileInfo_->footageFor(this)) return variant;
  }
  return fileInfo_;
}

void FcpBaseFileClip::setFileInfo(FcpFileInfo* record) { fileInfo_ = record; }

FcpFileInfo* FcpBaseFileClip::replaceFileInfo(FcpFileInfo* record, double x) {
  setIn(x);
  FcpFileInfo* previous = fileInfo_;
  fileInfo_ = record;
  return previous;
}

FcpFileInfo* FcpBaseFileClip::getAltFileInfo() { return altFileInfo_; }

void FcpBaseFileClip::setAltFileInfo(FcpFileInfo* record) { altFileInfo_ = record; }

void FcpBaseFileClip::setSourceChannel(int32_t channel) { sourceChannel = channel; }

int32_t FcpBaseFileClip::getSourceChannel() { return sourceChannel; }

FcpEffect* FcpBaseFileClip::findEffect(int32_t kind) {
  for (TListIterator<FcpEffect> it(effects_); FcpEffect* effect = it.getCurrent(); it.getNext()) {
    if (effect->getKind() == kind) return effect;
  }
  return nullptr;
}
