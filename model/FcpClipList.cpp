#include "model/FcpClipList.h"

#include "model/FcpxMarker.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/ClipNeighbours.h"
#include "model/CompositionRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBarsTonesClip.h"
#include "model/FcpBaseExport.h"
#include "model/ReleaseHandle.h"
#include "model/FcpDefaultGenClip.h"
#include "model/FcpDummyMaterial.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpEffectClip.h"
#include "model/FcpEffectFactory.h"
#include "model/FcpEventPost.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileClip.h"
#include "model/FcpFillClip.h"
#include "model/FcpMatteClip.h"
#include "model/FcpRenderClip.h"
#include "model/FcpSequence.h"
#include "model/FcpSubClip.h"
#include "model/FcpTextClip.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/TListIterator.h"
#include "share/TarnNode.h"

namespace {

// Positions are whole frames: a duration is added to a position as the
// nearest whole number, so that positions compared for equality stay exact.
double wholeFrames(double frames) { return std::floor(frames + 0.5); }

bool isTransition(FcpBaseClip* clip) { return clip && clip->isType("EFFECTCLIP"); }

// A transition without an effect writes nothing: the clips beside it already
// meet in its middle (or leave its length between them), so the gap logic
// and the positions of phase 11 pass over it.
bool writesNothing(FcpBaseClip* clip) {
  FcpEffectClip* transition = isTransition(clip) ? static_cast<FcpEffectClip*>(clip) : nullptr;
  return transition && !transition->effect();
}

// A nested sequence that OMF and Avid-compatible AAF write in place of its
// sub-clip runs as long as its own composition, whatever the sub-clip's end
// says: its end cannot be moved. A collapsed sub-clip (a freeze frame) can.
bool endIsFixed(FcpBaseClip* clip) {
  FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clip);
  if (!sub || sub->collapsedClip()) return false;
  return FcpSequence::writesNestsInPlace(FcpExportContext::instance().options);
}

// The clip ends earlier by whole frames: its record end, its source out
// point with it (the raw point counts record frames, as the record end
// does), and for a clip played forward through a speed effect whose source
// tail is known, that tail by the source frames the record frames played.
void cutTail(FcpBaseClip* clip, double end) {
  double frames = clip->end() - end;
  clip->setEnd(end);
  FcpBaseFileClip* media = dynamic_cast<FcpBaseFileClip*>(clip);
  if (!media) return;
  media->setOut(media->out - frames);
  double speed = media->speed;
  if ((media->flags & FcpBaseFileClip::kSpeedEffect) && media->speedTail >= 0 && std::isfinite(speed) &&
      speed >= 1e-6) {
    media->speedTail += std::floor(frames / speed + 0.5);
  }
}

}  // namespace

FcpClipList::FcpClipList(TarnNode* xmlNode, int type, FcpPlugin* parent)
    : FcpPlugin(xmlNode, parent, "CLIPLIST"), mediaType_(type) {
  if (!xmlNode || !xmlNode->getNode()) return;
  uint8_t enabled = 1;
  GetXmlValue(xmlNode, &enabled, XmlTypeBool, "enabled");
  enabled_ = enabled;
  for (xmlNodePtr child = xmlNode->getNode()->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE) continue;
    addItem(TarnNode::of(child));
  }
}

FcpClipList::FcpClipList(int type, FcpBaseClip* clip, FcpPlugin* parent)
    : FcpPlugin("", parent, "CLIPLIST"), mediaType_(type) {
  if (clip) {
    clip->setParent(this);
    clips_.addTail(clip);
  }
}

FcpClipList::~FcpClipList() = default;

void FcpClipList::addItem(TarnNode* item) {
  if (!item) return;
  int32_t kind = ItemKindOther;
  GetXmlValue(item, &kind, XmlTypeInt, "type");
  uint32_t options = FcpExportContext::instance().options;
  FcpBaseClip* clip = nullptr;
  switch (kind) {
    case ItemKindClip: {
      TarnNode* file = nullptr;
      if (GetXmlValue(item, &file, XmlTypeNode, "file") != XmlFound || !file) return;
      // (Its first 255 bytes tell the kinds apart.)
      char source[256] = "";
      if (GetXmlString(file, source, "mediaSource") != XmlFound) {
        clip = new FcpFileClip(item, this);
      } else if (std::strncmp(source, "BarsAndTone", 11) == 0) {
        clip = new FcpBarsTonesClip(item, file, this);
      } else if (std::strcmp(source, "Slug") == 0) {
        // Media the editor generates itself (a counting leader, bars and
        // tone, black video, a title) has no file to refer to: it stays a
        // gap, named in the log and the event log so that nothing vanishes
        // without a word.
        clip = new FcpFillClip(item, this);
        plog(log, "** generated media '%s' [%s] left as a gap\n", clip->name(),
             formatPoint(clip->start(), clip->end()));
        std::string text = std::string(clip->name()) + " (generated media, left as a gap)";
        postModelEvent(clip, timecode(), 310, text.c_str());
      } else {
        clip = new FcpFileClip(item, this);
      }
      break;
    }
    case ItemKindNested: {
      bool audio = hasMediaType(2);
      bool cannotNest = FcpSequence::writesNestsInPlace(options) || (options & OptAudioMedia);
      if (audio && cannotNest) {
        int32_t channel = 0;
        GetXmlValue(item, &channel, XmlTypeInt, "sourcetrack[mediatype = 'audio']/trackindex");
        clip = clipFromXml(2, item, sequence(), channel, this);
        if (!clip) return;
        plog(log, "** subclip '%s' replaced w/ dummy clip.\n", clip->name());
        reportWarning(322, nullptr);
        postModelEvent(clip, timecode(), 322, name());
      } else {
        clip = new FcpSubClip(item, this);
      }
      break;
    }
    case ItemKindTransition:
      clip = new FcpEffectClip(item, this);
      break;
    case ItemKindGenerator: {
      TarnNode* effectNode = nullptr;
      if (GetXmlValue(item, &effectNode, XmlTypeNode, "effect") != XmlFound || !effectNode) return;
      FcpBaseEffect* probe = FcpEffectFactory::installed().newEffect(effectNode, hasMediaType(1), false, this);
      int generatorKind = probe ? probe->getKind() : 0;
      delete probe;
      if ((generatorKind >= 1 && generatorKind <= 6) || generatorKind == 8) {
        clip = new FcpTextClip(item, this);
      } else if (generatorKind == 9) {
        clip = new FcpMatteClip(item, this);
      } else if (generatorKind >= 10 && generatorKind <= 14) {
        clip = new FcpRenderClip(item, this);
      } else if (generatorKind == 15) {
        clip = new FcpBarsTonesClip(item, this);
      } else {
        clip = new FcpDefaultGenClip(item, this);
      }
      break;
    }
    default:
      return;
  }
  if (clip) {
    clip->setParent(this);
    clips_.addTail(clip);
  }
}

int FcpClipList::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "<clips %d>\n", clips_.count());
  for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    written += clip->dump(file, depth + 1, level + 1);
  }
  return written;
}

double FcpClipList::furthestEnd() {
  double furthest = 0.0;
  for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    if (clip->end() > furthest) furthest = clip->end();
  }
  return furthest;
}

bool FcpClipList::isCovered(FcpBaseClip* clip) const {
  return std::find(covered_.begin(), covered_.end(), clip) != covered_.end();
}

bool FcpClipList::passesOver(FcpBaseClip* clip) const { return writesNothing(clip) || isCovered(clip); }

// Two clips of the list that overlap with no transition between them (the
// host allows none; some editors write them anyway): the later clip covers
// the earlier one's tail, so the earlier one ends where the later one
// starts. Written one after the other they would make the track longer than
// the edit and put everything after them out of sync. A clip that a later
// one covers from its start is not written at all. Edges that are still
// undefined are left to the transitions beside them.
void FcpClipList::trimOverlaps() {
  std::vector<FcpBaseClip*> shown;
  for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    if (passesOver(clip)) continue;
    double start = clip->start();
    while (!isTransition(clip) && !shown.empty() && !isTransition(shown.back())) {
      FcpBaseClip* earlier = shown.back();
      double end = earlier->end();
      if (start < 0 || end < 0 || end <= start) break;
      if (endIsFixed(earlier)) {
        plog(log, "** overlapping clips: '%s' %.0f-%.0f ends under '%s' at %.0f and cannot be cut\n",
             earlier->name(), earlier->start(), end, clip->name(), start);
        break;
      }
      if (start > earlier->start()) {
        plog(log, "** overlapping clips: '%s' %.0f-%.0f cut to end at %.0f where '%s' starts\n", earlier->name(),
             earlier->start(), end, start, clip->name());
        if (clip->end() >= 0 && clip->end() < end) {
          plog(log, "** overlapping clips: %.0f-%.0f of '%s' after '%s' is lost\n", clip->end(), end,
               earlier->name(), clip->name());
        }
        cutTail(earlier, start);
        break;
      }
      plog(log, "** overlapping clips: '%s' %.0f-%.0f lies under '%s' %.0f-%.0f and is not written\n",
           earlier->name(), earlier->start(), end, clip->name(), start, clip->end());
      if (!isCovered(earlier)) covered_.push_back(earlier);
      shown.pop_back();
    }
    shown.push_back(clip);
  }
}

void FcpClipList::fillGaps(FcpBaseExport* w, double sequenceDuration) {
  int timebase = w ? w->sequenceTimebase : 0;
  if (clips_.count() == 0) {
    clips_.addTail(new FcpFillClip(0.0, sequenceDuration, this));
    return;
  }
  std::vector<FcpBaseClip*> order;
  for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    order.push_back(clip);
  }
  std::vector<FcpBaseClip*> filled;
  double pos = 0.0;
  double prevEnd = 0.0;
  bool prevWasTransition = false;
  bool first = true;
  FcpBaseClip* last = nullptr;
  for (FcpBaseClip* clip : order) {
    if (passesOver(clip)) {
      filled.push_back(clip);
      continue;
    }
    double start = clip->start();
    bool transition = isTransition(clip);
    bool filler;
    if (first) {
      filler = transition || start > pos;
    } else {
      filler = (transition && start == pos) || (prevWasTransition && prevEnd == start) || start > pos;
    }
    if (filler) {
      double from = pos < 0 ? start : pos;
      double to = transition ? clip->end() : start;
      FcpFillClip* fill = new FcpFillClip(from, to, this);
      filled.push_back(fill);
      pos += wholeFrames(fill->duration(timebase));
    }
    filled.push_back(clip);
    if (transition) {
      pos = clip->start();
      prevEnd = clip->end();
    } else {
      pos += wholeFrames(clip->duration(timebase));
      prevEnd = 0.0;
    }
    prevWasTransition = transition;
    first = false;
    last = clip;
  }
  if (isTransition(last)) {
    // The transition fades into the filler after it, which must be at least
    // as long as the transition: to the sequence's end, or to the
    // transition's end when that lies later.
    double to = std::max(sequenceDuration, last->end());
    if (to > last->start()) filled.push_back(new FcpFillClip(last->start(), to, this));
  } else if (sequenceDuration > pos) {
    filled.push_back(new FcpFillClip(pos, sequenceDuration, this));
  }
  clips_.removeAll(0);
  for (FcpBaseClip* clip : filled) clips_.addTail(clip);
}

int FcpClipList::writeClips(FcpBaseExport* w, void* argument) {
  CompositionRecord* record = static_cast<CompositionRecord*>(argument);
  int result = 0;
  double pos = 0.0;
  bool firstVideoList = mediaType_ == 1 && parent_ && parent_->isFirst(this);
  for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    if (userAborted()) break;
    if (isCovered(clip)) {
      // Nothing of it shows: it takes its progress step and writes nothing.
      w->stepProgress(clip->name());
      continue;
    }
    double start = clip->start();
    if (start > pos && record && !writesNothing(clip)) {
      int64_t gap = static_cast<int64_t>(start - pos);
      if (isTransition(clip)) gap += static_cast<int64_t>(clip->duration(w->sequenceTimebase));
      uintptr_t bridge = 0;
      if (firstVideoList) {
        reportUnexpectedError(w->CreateFiller(DataKindPicture, gap, &bridge), nullptr);
      } else {
        reportUnexpectedError(w->CreateScopeReference(record->dataKind, 0, 1, gap, &bridge), nullptr);
      }
      reportUnexpectedError(w->AppendComponent(record->sequence, bridge), nullptr);
      releaseHandle(w, &bridge);
      pos += static_cast<double>(gap);
    }
    int status = clip->exportPhase(w, 11, argument, pos);
    if (status != 0 && result == 0) result = status;
    if (!writesNothing(clip)) pos += wholeFrames(clip->duration(w->sequenceTimebase));
  }
  return result;
}

int FcpClipList::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  FcpPlugin::exportPhase(w, phase, argument, offset);
  int result = 0;
  if (phase == 2) {
    std::vector<FcpBaseClip*> order;
    for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
      order.push_back(clip);
    }
    for (size_t i = 0; i < order.size(); ++i) {
      ClipNeighbours neighbours;
      neighbours.previous = i > 0 ? order[i - 1] : nullptr;
      neighbours.clip = order[i];
      neighbours.next = i + 1 < order.size() ? order[i + 1] : nullptr;
      int status = order[i]->exportPhase(w, 2, &neighbours, offset);
      if (status != 0 && result == 0) result = status;
    }
    return result;
  }
  if (phase == 1) {
    if (userAborted()) return 0;
    trimOverlaps();
    fillGaps(w, offset);
  }
  if (phase == 11) return writeClips(w, argument);
  for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    // A cancel stops the work, never the release: phase 12 reaches every
    // clip, so that no writer object outlives the walk.
    if (phase != 12 && userAborted()) break;
    int status = clip->exportPhase(w, phase, argument, offset);
    if (status != 0 && result == 0) result = status;
  }
  return result;
}

bool FcpClipList::hasFlag(uint32_t mask, FcpPlugin** found) {
  if (FcpPlugin::hasFlag(mask, found)) return true;
  for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    if (clip->hasFlag(mask, found)) return true;
  }
  return false;
}

bool FcpClipList::contains(FcpPlugin* other) {
  if (other == this) return true;
  for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    if (clip->contains(other)) return true;
  }
  return false;
}

bool FcpClipList::holdsClip(FcpPlugin* node) {
  uint32_t walk = markerLabelWalk();
  if (!walk) {
    for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
      if (clip == node) return true;
    }
    return false;
  }
  if (heldWalk_ != walk) {
    held_.clear();
    for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) held_.insert(clip);
    heldWalk_ = walk;
  }
  return held_.count(node) != 0;
}

bool FcpClipList::hasMediaType(int type) { return FcpPlugin::hasMediaType(type); }

int FcpClipList::trackCount(int type) {
  int most = 1;
  for (TListIterator<FcpBaseClip> it(clips_); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    int n = clip->trackCount(type);
    if (n > most) most = n;
  }
  return most;
}

bool FcpClipList::trackLabel(FcpPlugin* other, char* buffer, int size) {
  return FcpPlugin::trackLabel(other, buffer, size);
}

bool FcpClipList::isEnabled() { return enabled_ != 0; }

bool FcpClipList::isFirst(FcpPlugin* child) {
  if (!child) return false;
  return parent_ ? parent_->isFirst(this) : false;
}

FcpClipList* FcpClipList::clipList() { return this; }

FcpBaseFileClip* FcpClipList::firstFileClip(int) {
  if (clips_.count() == 0) return nullptr;
  return dynamic_cast<FcpBaseFileClip*>(clips_.getAt(0));
}

int FcpClipList::count(int) { return clips_.count(); }
