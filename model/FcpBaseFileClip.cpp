/*
 * Turns a clip item of an XML sequence into a clip that plays from a media file record, with its
 * source range, effects and markers. The XML constructors run parseXml, which settles rate, record
 * and source points before it reads effects and markers; promoteEffects and scaleMotionEffects
 * then rework the effect list. File records are reference-counted and can be shared, so a change
 * made to one on behalf of a clip reaches its other users. The export context's option word
 * decides what is kept, merged or reported. The free functions later adjust a finished clip, its
 * record or its effect list.
 */
#include "model/FcpBaseFileClip.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "model/ClipSegmentRecord.h"
#include "model/CompositionRecord.h"
#include "model/EffectChainRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpBaseExport.h"
#include "model/FcpDumpText.h"
#include "model/FcpEditShare.h"
#include "model/FcpEffectFactory.h"
#include "model/FcpEventPost.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMasterComments.h"
#include "model/FcpSequence.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxMarker.h"
#include "model/ReleaseHandle.h"
#include "share/DFile.h"
#include "share/ListIterator.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "share/TListIterator.h"
#include "share/TarnNode.h"
#include "share/str/CStr.h"
#include "share/TextConvert.h"

namespace {

uint32_t exportOptions() { return FcpExportContext::instance().options; }

// Tabs count as line breaks here, spaces do not. Empty text gives true because the loop never
// runs.
bool onlyLineBreaks(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p != '\r' && *p != '\n' && *p != '\t') return false;
  }
  return true;
}

// Paths under the clip item, each giving an effect of a kind. Most lie in
// the item's filters: "filter/effect[effectid='<effectId>']/<rest>" (rest
// empty: the effect itself); effectId null: the path alone.
struct EffectPath {
  // The whole path from the clip item. It is asked as it stands when effectId is null or the item
  // cannot be walked; otherwise effectId and rest do the search.
  const char* path;
  const char* effectId;
  const char* rest;
  // The kind code handed to the effect factory. The two time remap value rows below carry 0, since
  // parseXml reads a value from them and builds no effect.
  int32_t kind;
};

// The clip-level filters, built from the clip item itself.
const EffectPath kClipFilterPathTable[] = {
    {"filter/effect[effectid='timeremap']/parameter[parameterid='speed']", "timeremap", "parameter[parameterid='speed']",
     41},
    {"compositemode", nullptr, nullptr, 45},
    {"filter/effect[effectid='audiopan']", "audiopan", "", 30},
    {"filter/effect[effectid='audiolevels']", "audiolevels", "", 29},
};

// The motion settings, built from the element the path names.
const EffectPath kMotionEffectPathTable[] = {
    {"filter/effect[effectid='basic']/parameter[parameterid='scale']", "basic", "parameter[parameterid='scale']", 16},
    {"filter/effect[effectid='basic']/parameter[parameterid='rotation']", "basic",
     "parameter[parameterid='rotation']", 17},
    {"filter/effect[effectid='basic']/parameter[parameterid='center']", "basic", "parameter[parameterid='center']",
     18},
    {"filter/effect[effectid='opacity']/parameter[parameterid='opacity']", "opacity",
     "parameter[parameterid='opacity']", 20},
    {"filter/effect[effectid='dropshadow']", "dropshadow", "", 21},
    {"filter/effect[effectid='motionblur']", "motionblur", "", 22},
    {"filter/effect[effectid='crop']", "crop", "", 23},
    {"filter/effect[effectid='deformation']", "deformation", "", 24},
};

// The values an audio clip's time remap gives.
const EffectPath kRemapSpeedValue = {"filter/effect[effectid='timeremap']/parameter[parameterid='speed']/value",
                                     "timeremap", "parameter[parameterid='speed']/value", 0};
// Asked only when the speed reads as 100 per cent, because any other speed already counts as a
// change.
const EffectPath kRemapReverseValue = {"filter/effect[effectid='timeremap']/parameter[parameterid='reverse']/value",
                                       "timeremap", "parameter[parameterid='reverse']/value", 0};

// The effects of one "filter" element; the rows handled elsewhere are read
// by the two passes above.
struct FilterEffectRow {
  // Relative to one "filter" element, unlike the paths of EffectPath, which start at the clip
  // item.
  const char* path;
  const char* effectId;
  int32_t kind;
  // True: readFilters builds nothing for the row, but it also keeps the filter away from the
  // lookup by name, which would make the same effect twice.
  bool handledElsewhere;
};
// Only rows marked false make an effect in readFilters. A new row for something the two passes
// above already read must be marked true, or the clip gets that effect twice.
const FilterEffectRow kFilterEffectTable[] = {
    {"effect[effectid='Flop']", "Flop", 25, false},
    {"effect[effectid='basic']", "basic", 16, true},
    {"effect[effectid='crop']", "crop", 23, true},
    {"effect[effectid='deformation']", "deformation", 24, true},
    {"effect[effectid='opacity']", "opacity", 20, true},
    {"effect[effectid='timeremap']", "timeremap", 41, true},
    {"effect[effectid='audiopan']", "audiopan", 30, true},
    {"effect[effectid='audiolevels']", "audiolevels", 29, true},
    // The motion pass reads (and reports) these as well: a filter of them is
    // not a second, unsupported effect.
    {"effect[effectid='dropshadow']", "dropshadow", 21, true},
    {"effect[effectid='motionblur']", "motionblur", 22, true},
};

}  // namespace

// A clip item's "filter" children and the "effect" children of each,
// gathered in one walk over the item, so that each path into them reads
// only the filters and effects it may match (in the order the path would
// meet them) instead of the whole item again. In a document whose paths are
// XPath's alone (a namespaced root) the paths are asked as they stand.
class ClipItemFilters {
 public:
  // An "effect" child and its first "effectid" (null: none), found in the
  // same walk; the other effectids are looked for only when it has more.
  struct Effect {
    xmlNodePtr node = nullptr;
    xmlNodePtr firstId = nullptr;
    bool moreIds = false;
  };
  // One "filter" child in document order. When the item cannot be walked, effects stays empty and
  // the lookups use node with a path instead, so an empty list does not prove that the filter has
  // no effect.
  struct Filter {
    TarnNode* node = nullptr;
    std::vector<Effect> effects;
  };

  // walk_ is settled in the initialiser and then picks the branch in every lookup. A null item
  // leaves the filter list empty.
  explicit ClipItemFilters(TarnNode* item) : item_(item), walk_(XmlChildrenWalk(item)) {
    if (!item_) return;
    if (!walk_) {
      // Without the walk only the filter nodes are gathered; their effects are asked for by path
      // when needed.
      for (TarnNode* filter : GetXmlChildren(item_, "filter")) {
        filters_.emplace_back();
        filters_.back().node = filter;
      }
      return;
    }
    for (xmlNodePtr child = item_->getNode()->children; child; child = child->next) {
      if (!XmlIsElement(child, "filter")) continue;
      filters_.emplace_back();
      Filter& filter = filters_.back();
      filter.node = TarnNode::of(child);
      for (xmlNodePtr effect = child->children; effect; effect = effect->next) {
        if (!XmlIsElement(effect, "effect")) continue;
        Effect entry;
        entry.node = effect;
        for (xmlNodePtr part = effect->children; part; part = part->next) {
          if (!XmlIsElement(part, "effectid")) continue;
          // A second "effectid" is enough to know that the first cannot answer alone, so the
          // search stops there and hasEffectId looks at all of them later.
          if (entry.firstId) {
            entry.moreIds = true;
            break;
          }
          entry.firstId = part;
        }
        filter.effects.push_back(entry);
      }
    }
  }

  const std::vector<Filter>& filters() const { return filters_; }

  // The first match of the row's path below the item, or null.
  TarnNode* find(const EffectPath& row) const {
    // A row such as "compositemode" has no effectId and does not lie in a filter, so it goes
    // through the path lookup even when the item was walked.
    if (!walk_ || !row.effectId) {
      TarnNode* found = nullptr;
      return GetXmlValue(item_, &found, XmlTypeNode, row.path) == XmlFound ? found : nullptr;
    }
    // Filters are tried in document order, and one whose effect lacks the rest of the path does
    // not end the search. This gives the same first match as the full path would.
    for (const Filter& filter : filters_) {
      if (TarnNode* found = inFilter(filter, row.effectId, row.rest)) return found;
    }
    return nullptr;
  }

  // The first "effect[effectid='<row's id>']" of one filter, or null.
  TarnNode* find(const Filter& filter, const FilterEffectRow& row) const {
    if (!walk_) {
      TarnNode* found = nullptr;
      return GetXmlValue(filter.node, &found, XmlTypeNode, row.path) == XmlFound ? found : nullptr;
    }
    return inFilter(filter, row.effectId, "");
  }

  // The filter's first "effect", or null.
  TarnNode* firstEffect(const Filter& filter) const {
    if (!walk_) {
      TarnNode* found = nullptr;
      return GetXmlValue(filter.node, &found, XmlTypeNode, "effect") == XmlFound ? found : nullptr;
    }
    return filter.effects.empty() ? nullptr : TarnNode::of(filter.effects.front().node);
  }

 private:
  // "effect[effectid='id']/rest" below the filter (rest empty: the effect).
  static TarnNode* inFilter(const Filter& filter, const char* effectId, const char* rest) {
    for (const Effect& effect : filter.effects) {
      // An effect with the right id but without the wanted parameter is passed over, and a later
      // effect of the same filter may still match.
      if (!hasEffectId(effect, effectId)) continue;
      if (!*rest) return TarnNode::of(effect.node);
      TarnNode* found = nullptr;
      if (GetXmlValue(TarnNode::of(effect.node), &found, XmlTypeNode, rest) == XmlFound && found) return found;
    }
    return nullptr;
  }

  // [effectid = 'id']: some "effectid" child whose text is the id.
  static bool hasEffectId(const Effect& effect, const char* effectId) {
    // The common case of at most one "effectid" is answered from the node found in the
    // constructor; no id at all gives false.
    if (!effect.moreIds) return effect.firstId && XmlStringValueIs(effect.firstId, effectId);
    for (xmlNodePtr child = effect.node->children; child; child = child->next) {
      if (XmlIsElement(child, "effectid") && XmlStringValueIs(child, effectId)) return true;
    }
    return false;
  }

  // Not owned. The filters and effects gathered here point into the same XML tree, so the object
  // must not outlive that tree; parseXml keeps it on the stack for one call.
  TarnNode* item_;
  bool walk_;
  std::vector<Filter> filters_;
};

namespace {

// Cuts the text at its first comma; a comma in front does not cut.
void cutAtComma(CStr& text) {
  // Starts the search at index 1: "abc,def" becomes "abc", while ",abc,def" becomes ",abc". Text
  // without such a comma stays whole.
  int comma = -1;
  for (int i = 1; i < text.getLength(); ++i) {
    if (text[i] == ',') {
      comma = i;
      break;
    }
  }
  if (comma > 0) text.truncate(comma);
}

// Copies at most size - 1 bytes, cut by utf8CutLength so that no character is split, and then ends
// the text with a zero byte. A null buffer or a size of 0 is left alone.
void copyOut(const CStr& text, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return;
  size_t n = utf8CutLength(text.getString(), static_cast<size_t>(text.getLength()), size - 1);
  std::memcpy(buffer, text.getString(), n);
  buffer[n] = '\0';
}

// List predicate for promoteEffects: finds effects that still carry a motion component. The second
// argument is there only for the signature the list expects.
bool hasMotion(FcpBaseEffect* effect, void*) { return effect && effect->getMotionMask() != 0; }

}  // namespace

FcpBaseFileClip::FcpBaseFileClip() = default;

FcpBaseFileClip::FcpBaseFileClip(TarnNode* xmlNode, FcpPlugin* parent, const char* typeName)
    : FcpBaseClip(xmlNode, parent, typeName) {
  // The order matters: promotion merges the effects the parse collected, and the scaling pass then
  // runs over the resulting list, so a promoted effect is scaled and has its key times converted
  // along with the rest.
  parseXml(xmlNode);
  promoteEffects();
  scaleMotionEffects();
}

FcpBaseFileClip::FcpBaseFileClip(TarnNode* xmlNode, FcpPlugin* parent, bool doEffectPasses, const char* typeName)
    : FcpBaseClip(xmlNode, parent, typeName) {
  // The flag is set before the parse so that it is in place for everything the parse calls.
  // extendFootageToCover later reads it to keep its log quiet for such a clip.
  flags |= kGenerator;
  parseXml(xmlNode);
  // With doEffectPasses false the effects stay as parsed: nothing is merged, points are not scaled
  // and key times still count source frames.
  if (doEffectPasses) {
    promoteEffects();
    scaleMotionEffects();
  }
}

// Builds a clip without XML. It lies at 0 to outPoint - inPoint on the timeline, so in 10 and out
// 60 give 0 to 50 and a media duration of 50 frames at tb. A null tc keeps the default timecode,
// which is then handed to the file record.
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
  // The lookup may return a record that existed before and is shorter than this clip. It is only
  // ever lengthened here: a record of 40 frames becomes 50 for a clip of 50, while one of 80
  // stays.
  if (fileInfo_ && fileInfo_->getDuration(tb) < _duration.frames) fileInfo_->setDuration(_duration.frames, tb);
  alphaType = 0;
  width = w;
  height = h;
}

// The three pointers end differently: the file record is counted and given up through
// releaseFileInfo, while the alternative record and the comments belong to this clip alone and are
// deleted.
FcpBaseFileClip::~FcpBaseFileClip() {
  if (fileInfo_) {
    // A record that outlives the clip no longer serves it or asks it
    // anything.
    fileInfo_->removeClip(this);
    if (fileInfo_->parent() == this) fileInfo_->setParent(nullptr);
    releaseFileInfo(fileInfo_);
  }
  fileInfo_ = nullptr;
  delete altFileInfo_;
  altFileInfo_ = nullptr;
  delete masterComments_;
  masterComments_ = nullptr;
  // The markers themselves belong to the export's list; the base clip's
  // destructor takes them out of it.
  while (pendingMarkers_.getAt(0)) pendingMarkers_.remove(pendingMarkers_.getAt(0));
}

// Fills the clip from its XML item; a null node leaves the defaults. The steps build on each
// other: the record must be found before channels, rate check and size use it, and in and out must
// be read before the rate check may rescale in.
void FcpBaseFileClip::parseXml(TarnNode* xmlNode) {
  if (!xmlNode) return;
  uint32_t options = exportOptions();

  // 1. Timecode and the audio source channel. A clip item without a rate
  // of its own counts its timecode, in, out and duration in the rate of the
  // sequence that holds it.
  bool isAudio = hasMediaType(2);
  // The names index the list given to children on the next line, so both must keep the same order
  // and length.
  enum { kDuration, kRate, kFile, kLoggingInfo, kEnabled, kIn, kOut };
  XmlChildren children(xmlNode, {"duration", "rate", "file", "logginginfo", "enabled", "in", "out"});
  FcpSequence* holder = sequence();
  int sequenceTimebase = holder ? holder->timebase() : 0;
  clipItemTimecodeFromXml(xmlNode, &clipTimecode, sequenceTimebase, holder && holder->ntsc());
  // A missing element leaves sourceChannel at its earlier value. Picture clips find their track in
  // step 5, where it selects a layer.
  if (isAudio) GetXmlValue(xmlNode, &sourceChannel, XmlTypeInt, "sourcetrack[mediatype = 'audio']/trackindex");

  // 2.
  plog(log, "   clip %c%d '%s' [%d,%d]\n", isAudio ? 'A' : 'V', sourceChannel, name(), wholeInt(_start),
       wholeInt(_end));

  // 3. The speed of an audio clip's time remap: processed audio media plays
  // it from a record of its own speed.
  ClipItemFilters filters(xmlNode);
  bool needsFootageSpeed = false;
  if (isAudio) {
    float value = 0.0f;
    TarnNode* speedValue = filters.find(kRemapSpeedValue);
    if (speedValue && XmlReadValue(speedValue->getNode(), &value, XmlTypeFloat) == XmlFound) {
      // The XML holds per cent: 50 gives 0.5, and 100 gives 1.0, which counts as unchanged within
      // 1e-6.
      double s = static_cast<double>(value) / 100.0;
      bool changed = std::fabs(s - 1.0) >= 1e-6;
      if (!changed) {
        uint8_t reverse = 0;
        TarnNode* reverseValue = filters.find(kRemapReverseValue);
        if (reverseValue && XmlReadValue(reverseValue->getNode(), &reverse, XmlTypeBool) == XmlFound && reverse) {
          // Reverse play at normal speed becomes -1.0, so it needs a record of its own just as a
          // changed speed does.
          s = -s;
          changed = true;
        }
      }
      // Only processed audio takes the speed into its media. With linked media the speed stays an
      // effect, and readClipFilters warns about it.
      if (changed && (options & OptAudioMedia)) {
        plog(log, "   speed %1.2f needs fileInfo\n", s);
        needsFootageSpeed = true;
      }
    }
  }

  // 4.
  children.read(kDuration, &_duration.frames, XmlTypeDouble);
  // The clip item's own rate wins. The sequence's timebase steps in only when it is positive, so a
  // clip without a holder keeps its default timebase.
  if (children.readBelow(kRate, "timebase", "rate/timebase", &_duration.timebase, XmlTypeInt) != XmlFound &&
      sequenceTimebase > 0) {
    _duration.timebase = sequenceTimebase;
  }

  // 5. A layer of a layered file, or a file with an alpha description.
  int32_t track = 0;
  if (GetXmlValue(xmlNode, &track, XmlTypeInt, "sourcetrack[mediatype = 'video']/trackindex") == XmlFound) {
    char path[64];
    // For track index 2 this asks for "file/media/video[layerindex = 2]". The fixed text and the
    // longest 32-bit number together fit in the 64 bytes.
    std::snprintf(path, sizeof path, "file/media/video[layerindex = %d]", track);
    TarnNode* layer = nullptr;
    TarnNode* alpha = nullptr;
    if (GetXmlValue(xmlNode, &layer, XmlTypeNode, path) == XmlFound && layer) {
      flags |= kLayerGiven;
      int32_t index = 0;
      // Layers count from 1 in the XML and from 0 in videoLayer, so layerindex 3 becomes 2.
      if (GetXmlValue(layer, &index, XmlTypeInt, "layerindex") == XmlFound) videoLayer = index - 1;
      GetXmlValue(layer, &layerHeight, XmlTypeInt, "samplecharacteristics/height");
      GetXmlValue(layer, &layerWidth, XmlTypeInt, "samplecharacteristics/width");
      fileInfo_ = findOrCreateFileInfo(xmlNode, false, this, videoLayer);
    } else if (GetXmlValue(xmlNode, &alpha, XmlTypeNode, "file/media/video/alphatype") == XmlFound && alpha) {
      flags |= kLayerGiven;
      videoLayer = 0;
      // The path starts at the alphatype element, so ".." leads to the video element that holds
      // the sizes.
      GetXmlValue(alpha, &layerHeight, XmlTypeInt, "../samplecharacteristics/height");
      GetXmlValue(alpha, &layerWidth, XmlTypeInt, "../samplecharacteristics/width");
      fileInfo_ = findOrCreateFileInfo(xmlNode, false, this, 0);
    }
  }

  // 6.
  TarnNode* file = nullptr;
  // Runs only when step 5 found no record, so a layer's record is not replaced by that of the
  // whole file. The -1 stands where step 5 passes a layer index from 0 up.
  if (!fileInfo_ && children.read(kFile, &file, XmlTypeNode) == XmlFound && file) {
    fileInfo_ = findOrCreateFileInfo(xmlNode, needsFootageSpeed, this, -1);
  }

  // 7.
  if (isAudio && fileInfo_) {
    // Marks the channel on the record this clip plays; needsFootageSpeed goes along so that the
    // record can tell the two uses apart.
    fileInfo_->markChannelUsed(sourceChannel, needsFootageSpeed);
    if (needsFootageSpeed) fileInfo_->flags |= FcpFileInfo::kFootageSpeed;
    // A record whose sample rate is 0 gets 48000, and its sample count is brought up to date
    // straight after, so that the two agree.
    if (fileInfo_->getSampleRate() == 0.0f) {
      fileInfo_->setSampleRate(48000.0f);
      fileInfo_->updateSampleCount();
      plog(log, "** clip '%s' forcing sampleRate %d for '%s'\n", name(), 48000, fileInfo_->name());
    }
  }
  // A picture clip plays the first picture channel of its file. A file whose
  // XML lists no picture entry still gets that one channel: without it the
  // record makes no picture file mob, and the clip's master-mob slot would
  // show nothing.
  if (!isAudio && hasMediaType(1) && fileInfo_ && fileInfo_->videoChannels == 0) fileInfo_->videoChannels = 1;

  // 8.
  char note[256] = "";
  children.readBelow(kLoggingInfo, "lognote", "logginginfo/lognote", note, XmlTypeText);
  // A note made only of line breaks and tabs is stored as no note.
  if (note[0] == '\0' || onlyLineBreaks(note)) {
    logNote_.clear();
  } else {
    logNote_ = note;
  }

  // 9.
  uint8_t isOn = 1;
  children.read(kEnabled, &isOn, XmlTypeBool);
  enabled = isOn;
  // The enabled field keeps the clip's own switch, while kDisabled also takes in the parent: a
  // clip that is on inside a disabled parent, or that has no parent, carries the flag.
  if (!enabled || !(parent_ && parent_->isEnabled())) flags |= kDisabled;

  // 10.
  children.read(kIn, &in, XmlTypeDouble);
  children.read(kOut, &out, XmlTypeDouble);
  // Both points move by the same amount so that the length stays: in -5 and out 20 become 0 and
  // 25. The new out is worked out first because it still needs the negative in.
  if (in < 0) {
    plog(log, "** '%s' in() negative; sliding to compensate %lf\n", name(), -in);
    out = out - in;
    in = 0.0;
  }

  // 11.
  if (fileInfo_) readRateCheck();

  // 12.
  if (fileInfo_) {
    // The record gives the size when there is one. A sub-clip without a record takes it from the
    // format of its nested sequence, and other clips keep their defaults.
    width = fileInfo_->getWidth();
    height = fileInfo_->getHeight();
  } else if (isType("SUBCLIP")) {
    GetXmlValueColonPath(xmlNode, &width, XmlTypeInt, "sequence:media:video:format:samplecharacteristics:width");
    GetXmlValueColonPath(xmlNode, &height, XmlTypeInt, "sequence:media:video:format:samplecharacteristics:height");
  }

  // 13.-15.
  alphaType = alphaTypeFromXml(xmlNode);
  if (fileInfo_) fileInfo_->setAlphaType(alphaType);
  // A clip whose comments are all empty answers no comment without a node.
  std::string comments[4];
  if (FcpMasterComments::readComments(xmlNode, comments)) {
    // The clip owns the comments object, and its destructor deletes it. The mob id readers below
    // depend on it and answer false without it.
    masterComments_ = new FcpMasterComments(xmlNode, comments, this);
  }
  // Comes last so that rate, record, source points and size are settled when effects and markers
  // are built with this clip as their parent.
  parseChildren(xmlNode, filters);
}

// Settles a clip timebase that differs from its file's. When neither is 24, the record takes over
// the clip's rate and length; when one of them is 24, the clip's own in and length are rescaled.
// Needs a file record, which the caller checks; timebases of 0 or less are left alone.
void FcpBaseFileClip::readRateCheck() {
  int c = _duration.timebase;
  int f = fileInfo_->timebase();
  if (c == f || c <= 0 || f <= 0) return;
  uint32_t options = exportOptions();
  if (c != 24 && f != 24) {
    // Outside the 24-frame case only media this export processes is adjusted, judged by the option
    // for the clip's own media type. Linked media keeps its record as read.
    bool processed = hasMediaType(2) ? (options & OptAudioMedia) != 0 : (options & OptVideoMedia) != 0;
    if (!processed) return;
    double old = fileInfo_->getDuration(-1);
    fileInfo_->flags |= FcpFileInfo::kRateMismatch;
    fileInfo_->setDuration(_duration.frames, c);
    const FcpTimecode* tc = fileInfo_->getTimecode();
    // The start keeps its frame number and is only counted in the new rate: start frame 1000 at 25
    // becomes frame 1000 at 30, without conversion.
    fileInfo_->setTimecode(tc->startFrame, c, tc->dropFrame);
    plog(log, "** clip/file rate mismatch %d != %d; len: %d -> %d\n", c, f, wholeInt(old),
         wholeInt(_duration.frames));
    postModelEvent(this, timecode(), 347, fileInfo_->name());
    return;
  }
  // Prefers the footage variant that belongs to this clip and falls back to the common record, so
  // the result is not null here.
  FcpFileInfo* footage = getFileInfo(true);
  Rational footageRate = footage->editRate();
  Rational own = parent_ ? parent_->editRate() : Rational{30, 1};
  // Rescaling goes ahead only when the parent runs at the same nominal rate as the footage. A clip
  // without a parent is judged as if it had 30/1.
  if (nominalFps(own.numerator, own.denominator) != nominalFps(footageRate.numerator, footageRate.denominator)) {
    return;
  }
  fileInfo_->flags |= FcpFileInfo::kRateMismatch;
  Rational r = rateCodeToRational(clipTimecode.rate, (options & OptAaf) != 0);
  double q = rateRatio(footageRate.numerator, footageRate.denominator, r.numerator, r.denominator);
  double oldIn = in, oldLength = _duration.frames;
  in = std::floor(q * in + 0.5);
  // Adding 0.5 before the floor rounds to the nearest whole frame: with q = 1.25, 101 frames give
  // 126.25 and so 126.
  _duration.frames = std::floor(q * _duration.frames + 0.5);
  plog(log, "** clip/file rate mismatch %d != %d; in: %d -> %d  len: %d -> %d\n", c, f, wholeInt(oldIn),
       wholeInt(in), wholeInt(oldLength), wholeInt(_duration.frames));
}

// Effects are appended as they are read, so the clip's list begins with clip-level effects,
// followed by motion and then the remaining filters. A change of this order changes the order of
// the list.
void FcpBaseFileClip::parseChildren(TarnNode* xmlNode, const ClipItemFilters& filters) {
  readClipFilters(xmlNode, filters);
  readMotionEffects(filters);
  readFilters(filters);
  readMarkers(xmlNode);
}

// Posts event 311 for an effect that will not be exported. The caller still owns the effect and
// deletes it afterwards, because the text comes from the effect itself. With onlyTranslated set,
// an effect that was not translated is dropped without a word.
void FcpBaseFileClip::reportDroppedEffect(FcpBaseEffect* effect, bool onlyTranslated) {
  if (onlyTranslated && !(effect->flags & FcpBaseEffect::kTranslated)) return;
  // An effect left at its default changes nothing in the result, so losing it is not worth an
  // event.
  if (effect->flags & FcpBaseEffect::kAtDefault) return;
  postModelEvent(this, timecode(), 311, effect->getDescription().getString());
}

void FcpBaseFileClip::readClipFilters(TarnNode* xmlNode, const ClipItemFilters& filters) {
  for (const EffectPath& row : kClipFilterPathTable) {
    // The row only tests whether the element is there. The factory gets the whole clip item, not
    // the element found.
    if (!filters.find(row)) continue;
    FcpBaseEffect* effect = FcpEffectFactory::installed().newEffectOfKind(xmlNode, row.kind, nullptr, this);
    if (!effect) continue;
    if (!effect->checkExportable()) {
      reportDroppedEffect(effect, true);
      delete effect;
      continue;
    }
    // kSpeedEffect tells later steps that the list holds a speed effect; discardSpeedEffect gives
    // up at once without it. Audio whose media is not processed also gets warning 316.
    if (effect->flags & FcpBaseEffect::kSpeed) {
      flags |= kSpeedEffect;
      if (!(exportOptions() & OptAudioMedia) && hasMediaType(2)) {
        reportWarning(316, nullptr);
        postModelEvent(this, timecode(), 316, effect->getDescription().getString());
      }
    }
    effect->setName(effect->getDescription().getString());
    addEffect(effect);
  }
}

// Unlike the clip-level pass, this hands the factory the element that was found, and it reports a
// dropped effect whether or not it was translated, unless it is at its default.
void FcpBaseFileClip::readMotionEffects(const ClipItemFilters& filters) {
  for (const EffectPath& row : kMotionEffectPathTable) {
    TarnNode* element = filters.find(row);
    if (!element) continue;
    FcpBaseEffect* effect = FcpEffectFactory::installed().newEffectOfKind(element, row.kind, nullptr, this);
    if (!effect) continue;
    if (effect->checkExportable()) {
      addEffect(effect);
    } else {
      reportDroppedEffect(effect, false);
      delete effect;
    }
  }
}

// Makes at most one kept effect from each "filter" element. The table is tried first; a filter no
// row recognises is then offered to the factory through its first effect.
void FcpBaseFileClip::readFilters(const ClipItemFilters& filters) {
  bool isVideo = hasMediaType(1);
  for (const ClipItemFilters::Filter& entry : filters.filters()) {
    TarnNode* filter = entry.node;
    uint8_t filterOn = 1;
    GetXmlValue(filter, &filterOn, XmlTypeBool, "enabled");
    bool handledElsewhere = false;
    bool produced = false;
    for (const FilterEffectRow& row : kFilterEffectTable) {
      TarnNode* element = filters.find(entry, row);
      if (!element) continue;
      if (row.handledElsewhere) {
        handledElsewhere = true;
        continue;
      }
      FcpBaseEffect* effect = FcpEffectFactory::installed().newEffectOfKind(element, row.kind, nullptr, this);
      if (!effect) continue;
      // A filter a row made an effect of is done with, kept or dropped: the
      // same effect is not made (and reported) a second time by its name.
      produced = true;
      if (effect->checkExportable()) {
        addEffect(effect);
        // A row's effect is kept even when its filter is switched off, and carries that state in
        // enabled. A filter reached by the general lookup is skipped altogether when it is off.
        effect->enabled = filterOn;
        break;
      }
      reportDroppedEffect(effect, false);
      delete effect;
    }
    // Three reasons to stop: another pass reads the filter, a row has already made an effect of
    // it, or it is switched off.
    if (handledElsewhere || produced || !filterOn) continue;
    TarnNode* element = filters.firstEffect(entry);
    if (!element) continue;
    FcpBaseEffect* effect = FcpEffectFactory::installed().newEffect(element, isVideo, false, this);
    if (!effect) continue;
    if (effect->checkExportable()) {
      addEffect(effect);
      char effectName[256] = "";
      GetXmlString(element, effectName, "name");
      plog(log, "** filters unsupported effect -> '%s'\n", effectName);
    } else {
      reportDroppedEffect(effect, false);
      delete effect;
    }
  }
}

// Markers are read only for an AAF export. Those kept go into the export context's list, which is
// created with the first one; one that lies outside the clip is deleted at once.
void FcpBaseFileClip::readMarkers(TarnNode* xmlNode) {
  if (!(exportOptions() & OptAaf) || !xmlNode) return;
  FcpExportContext& context = FcpExportContext::instance();
  for (TarnNode* element : GetXmlChildren(xmlNode, "marker")) {
    FcpxMarker* marker = new FcpxMarker(element, hasMediaType(1) ? 1 : 0, this);
    if (_start < 0 || _end < 0) {
      // Beside a transition an edge is set only in phase 2: the marker is
      // kept and checked against the clip's edges once they are known.
      if (!context.markers) context.markers = new TList<FcpxMarker>;
      context.markers->addTail(marker);
      pendingMarkers_.addTail(marker);
    } else if (marker->position >= 0 && marker->position > start() && marker->position < end()) {
      if (!context.markers) context.markers = new TList<FcpxMarker>;
      context.markers->addTail(marker);
    } else {
      plog(log, "++ mkr dropped cuz out of range '%s'\n", marker->text());
      delete marker;
    }
  }
}

// Finishes the test that readMarkers put off, so it must run after the clip's start and end are
// set. Each marker leaves the pending list as it is handled, so a second call finds nothing to do.
void FcpBaseFileClip::checkPendingMarkers() {
  TList<FcpxMarker>* list = FcpExportContext::instance().markers;
  while (FcpxMarker* marker = static_cast<FcpxMarker*>(pendingMarkers_.getAt(0))) {
    pendingMarkers_.remove(marker);
    // A marker that has already left the export's list is not touched, since it may no longer
    // exist.
    if (!list || !list->contains(marker)) continue;
    // The position in record time, now that the start is known.
    double at = 0.0;
    if (marker->node) GetXmlValue(marker->node, &at, XmlTypeDouble, "in");
    // Moves the marker from source time to the timeline: with start 200 and source in 40, a marker
    // at 55 lands on 215. A marker without an "in" value counts as 0.
    marker->position = start() + (at - getIn());
    if (marker->position >= 0 && marker->position > start() && marker->position < end()) continue;
    plog(log, "++ mkr dropped cuz out of range '%s'\n", marker->text());
    // Taken out of the list before it is deleted, so that the list never holds a dead pointer.
    list->remove(marker);
    delete marker;
  }
}

// Merges the clip's separate motion effects into one promoted effect. Applies only to AAF in
// effect mode 3; otherwise, or when no effect has a motion bit, the list stays as it is.
void FcpBaseFileClip::promoteEffects() {
  if (!(exportOptions() & OptAaf) || aafEffectMode() != 3) return;
  uint32_t mask = 0;
  for (TListIterator<FcpBaseEffect> it(effects_); FcpBaseEffect* effect = it.getCurrent(); it.getNext()) {
    mask |= effect->getMotionMask();
  }
  if (mask == 0) return;
  // The tests run from strongest to weakest: bit 0x20 gives 50 whatever else is set, then 0x10
  // gives 48, 0x8 alone gives 49 and all the rest 47. So 0x18 gives 48 and 0x9 gives 47.
  int32_t kind = (mask & 0x20) ? 50 : (mask & 0x10) ? 48 : (mask == 0x8) ? 49 : 47;
  FcpBaseEffect* promoted = FcpEffectFactory::installed().newPromotedEffect(kind, "", this);
  // Nothing has been removed yet at this point, so a factory that makes no promoted effect leaves
  // the clip with its separate ones.
  if (!promoted) return;
  uint32_t remaining = mask;
  bool merged = true;
  // Each round merges one effect and then starts over with a fresh iterator, because the current
  // entry has just been removed. It ends when no bits remain or a full pass finds none of them.
  while (merged && remaining) {
    merged = false;
    for (TListIterator<FcpBaseEffect> it(effects_); FcpBaseEffect* effect = it.getCurrent(); it.getNext()) {
      uint32_t bits = effect->getMotionMask();
      // Skips effects without a component still to be merged. With remaining 0x3, an effect of 0x1
      // is taken and leaves 0x2; a second effect of 0x1 is then passed over.
      if (!(bits & remaining)) continue;
      plog(log, "++ %s -> %s (%04x)\n", effect->name(), promoted->name(), remaining);
      // The parameters move over before the old effect is removed and deleted.
      promoted->adoptParameters(effect);
      effects_.remove(effect);
      remaining &= ~bits;
      delete effect;
      merged = true;
      break;
    }
  }
  // A second effect of a component already merged has no place in the
  // promoted effect, and the Avid-compatible export has no effect of its
  // own for it either: it is dropped here, and reported as dropped.
  for (FcpBaseEffect* effect = effects_.find(hasMotion, nullptr); effect; effect = effects_.find(hasMotion, nullptr)) {
    effects_.remove(effect);
    reportWarning(311, nullptr);
    plog(log, "   dropped effect '%s'\n", effect->name());
    // It held values the export would have written: reported whatever its
    // readers left at default.
    postModelEvent(this, timecode(), 311, effect->getDescription().getString());
    delete effect;
  }
  if (kind == 47 || kind == 48) {
    double value = 0.0;
    // Parameters 100 and 101 are filled with 100.0 only when the merged effects brought no value,
    // so a value that was read is never overwritten.
    if (!promoted->getValue(100, &value)) promoted->setDouble(100, 100.0);
    if (!promoted->getValue(101, &value)) promoted->setDouble(101, 100.0);
  }
  promoted->setParent(this);
  // Placed at the head, so the merged motion comes before the effects that stayed in the list.
  effects_.addHead(promoted);
}

// Works on the effects in two steps: points are scaled by the ratio of clip size to sequence size,
// then key times are converted. The second step runs even when the sizes are equal or unknown.
void FcpBaseFileClip::scaleMotionEffects() {
  if (width >= 1 && height >= 1) {
    int sequenceWidth = 0, sequenceHeight = 0;
    if (frameSize(&sequenceWidth, &sequenceHeight) && sequenceWidth > 0 && sequenceHeight > 0 &&
        (sequenceWidth != width || sequenceHeight != height)) {
      // A clip 960 wide in a sequence 1920 wide gives 0.5. The axes are scaled separately, since
      // the two shapes may differ.
      float sx = static_cast<float>(width) / static_cast<float>(sequenceWidth);
      float sy = static_cast<float>(height) / static_cast<float>(sequenceHeight);
      for (TListIterator<FcpBaseEffect> it(effects_); FcpBaseEffect* effect = it.getCurrent(); it.getNext()) {
        effect->scalePoints(sx, sy);
      }
    }
  }
  // Key times ("keyframe/when") count frames of the clip's source: they are
  // made fractions of the source range in..out.
  for (TListIterator<FcpBaseEffect> it(effects_); FcpBaseEffect* effect = it.getCurrent(); it.getNext()) {
    effect->normaliseKeys(in, out);
  }
}

// Silences a disabled audio clip through its gain instead of leaving it out. Returns false when
// the clip is null, not audio or enabled, or when the target has no clip gain; otherwise it posts
// event 333 and returns true.
bool FcpBaseFileClip::muteDisabledAudio(TarnNode* clipItem, FcpBaseFileClip* clip, bool isAudio) {
  if (!clip || !isAudio) return false;
  bool disabled = !clip->enabled || !clip->isEnabled();
  if (!disabled) return false;
  // A disabled clip is written like any other, with linked media as with
  // processed media: its gain makes it silent wherever the target has clip
  // gain (OMF and the AAF effect modes with effects). An AAF export without
  // effects has none: the clip is written as it is.
  uint32_t options = exportOptions();
  // A target other than AAF is treated as mode 1, so it passes the range test below and the clip
  // is muted.
  int32_t mode = (options & OptAaf) ? aafEffectMode() : 1;
  if (mode < 1 || mode > 3) {
    plog(clip->log, "** disabled clip '%s' not muted: no clip gain in this effect mode\n", clip->name());
    return false;
  }
  const double silence = -std::numeric_limits<double>::infinity();
  if (FcpBaseEffect* volume = clip->findEffect(29)) {
    // A constant gain has id 1; a keyed one has id 2 in the Avid-compatible
    // mode.
    if (!volume->setValue(1, silence)) volume->setValue(2, silence);
  } else {
    if (FcpBaseEffect* effect = FcpEffectFactory::installed().newEffectOfKind(clipItem, 29, nullptr, clip)) {
      effect->setFloat(1, -std::numeric_limits<float>::infinity());
      clip->addEffect(effect);
    }
  }
  postModelEvent(clip, clip->timecode(), 333, clip->name());
  return true;
}

// Reports the clip's speed and, for audio with processed media, moves that speed from the effect
// to the file record. True means that a speed effect was found, not that it was removed: for
// picture or linked audio the effect stays and only speedOut is filled.
bool discardSpeedEffect(FcpBaseFileClip* clip, bool isVideo, double* speedOut) {
  if (!clip || !(clip->flags & FcpBaseFileClip::kSpeedEffect)) return false;
  FcpBaseEffect* effect = clip->effects().find(isSpeedEffect, nullptr);
  if (!effect) return false;
  // The effect's "Speed" (parameter 1) is the speed its translation handed
  // the clip with setSpeedRange.
  double speed = clip->speed;
  double value = 0.0;
  if (effect->getValue(1, &value)) speed = value;
  if (speedOut) *speedOut = speed;
  FcpFileInfo* record = clip->getFileInfo(false);
  if (record && !isVideo && (FcpExportContext::instance().options & OptAudioMedia)) {
    // From here the record carries the speed. The effect is removed so that the speed is not
    // applied a second time.
    record->flags |= FcpFileInfo::kFootageSpeed;
    record->footageSpeed = speed;
    plog(clip->log, "++ clip discarding speed %lf effect chan:%d\n", speed, clip->sourceChannel);
    clip->effects().remove(effect);
    delete effect;
    double newIn = clip->getIn();
    double newOut = clip->getOut();
    clip->flags &= ~FcpBaseFileClip::kSpeedEffect;
    // Both source points carry the sub-clip start offset (getIn and getOut
    // add it), so both lose it again.
    clip->setIn(newIn - clip->getSubclipStart());
    clip->setOut(newOut - clip->getSubclipStart());
  }
  return true;
}

// Lengthens the file record when the clip's source range runs past its end, and returns true only
// when it did. With 100 frames of footage, in 90 and out 130, out exceeds by 30 and the record
// grows to 130.
bool extendFootageToCover(FcpBaseFileClip* clip, bool isVideo) {
  if (!clip) return false;
  FcpFileInfo* record = clip->getFileInfo(false);
  if (!record) return false;
  int tb = clip->_duration.timebase;
  // The record's length is asked for in the clip's timebase, because in and out are counted in it
  // too.
  double f = record->getDuration(tb);
  double sourceIn = clip->getIn();
  double sourceOut = clip->getOut();
  double excessIn = sourceIn > f ? sourceIn - f : 0.0;
  double excessOut = sourceOut > f ? sourceOut - f : 0.0;
  bool outWins = excessOut > excessIn;
  double e = outWins ? excessOut : excessIn;
  if (e <= 0) return false;
  // Quiet only suppresses the warning line; the record is still lengthened. It covers an audio
  // overshoot of exactly one frame, generators and clips with a speed effect.
  bool quiet = (!isVideo && e == 1.0) || (clip->flags & (FcpBaseFileClip::kGenerator | FcpBaseFileClip::kSpeedEffect));
  // A record that plays at its own footage speed is left alone, since that speed already accounts
  // for the difference.
  if (record->flags & FcpFileInfo::kFootageSpeed) {
    plog(clip->log, "   duration adj (%d) done by footage speed (%1.2lf)\n", wholeInt(e), clip->speed);
    return false;
  }
  if (!quiet) {
    char kind = isVideo ? 'V' : 'A';
    if (outWins) {
      plog(clip->log, "** '%s' %c%d out:%d exceeds footage %d; inc %d (%1.2lf)\n", clip->name(), kind,
           clip->sourceChannel, wholeInt(sourceOut), wholeInt(f), wholeInt(e), clip->speed);
    } else {
      plog(clip->log, "** '%s' %c%d in:%d exceeds footage %d; inc %d (%1.2lf)\n", clip->name(), kind,
           clip->sourceChannel, wholeInt(sourceIn), wholeInt(f), wholeInt(e), clip->speed);
    }
  }
  plog(clip->log, "   duration adj by %d to %d (%1.2lf)\n", wholeInt(e), wholeInt(f + e), clip->speed);
  record->setDuration(f + e, tb);
  record->updateSampleCount();
  return true;
}

bool effectOrderPredicate(FcpBaseEffect* a, FcpBaseEffect* b) {
  if (!a || !b) return false;
  int32_t ka = a->getKind(), kb = b->getKind();
  return (ka == 41 && kb != 41) || (ka == 42 && kb != 42) || (ka == 44 && kb != 44) || (ka == 43 && kb != 43);
}

// Moves the effects of kinds 41 to 44 behind all others through a temporary list, which keeps
// their order among themselves: 41, 16, 25 becomes 16, 25, 41. The temporary list is emptied again
// before the function returns.
void orderEffectsForAaf(TList<FcpBaseEffect>& effects) {
  TList<FcpBaseEffect> speedEffects;
  for (FcpBaseEffect* effect = effects.getFirst(); effect; effect = effects.getNext()) {
    int32_t kind = effect->getKind();
    if (kind >= 41 && kind <= 44) {
      effects.remove(effect);
      speedEffects.addTail(effect);
    }
  }
  while (FcpBaseEffect* effect = speedEffects.getAt(0)) {
    speedEffects.remove(effect);
    effects.addTail(effect);
  }
}

// The kind arrives as a pointer to an int32_t, as findEffect passes it; a null pointer matches
// nothing.
bool isEffectKind(FcpBaseEffect* effect, void* kind) {
  return effect && kind && effect->getKind() == *static_cast<int32_t*>(kind);
}

bool isSpeedEffect(FcpBaseEffect* effect, void*) { return effect && (effect->flags & FcpBaseEffect::kSpeed) != 0; }

// Divides a length by the size of the speed and rounds to whole frames: 100 at 2.0 gives 50, at
// 0.5 gives 200 and at -1.0 gives 100. A speed of zero, infinity or NaN counts as 1.
int64_t speedSourceFrames(double length, double speed) {
  if (!std::isfinite(speed) || speed == 0.0) speed = 1.0;
  double frames = std::floor(length / std::fabs(speed) + 0.5);
  // Written as a negated test so that NaN ends here too. The result is then at least one frame.
  if (!(frames >= 1.0)) return 1;
  // The limit lies below 2 to the power 53, where a double still holds every whole number, and
  // well inside int64_t. A longer result gives 0 instead of an overflowing conversion.
  return frames < 9.0e15 ? static_cast<int64_t>(frames) : 0;
}

// The effect's own parameter 1 comes first, then the clip's speed field. Without a speed effect
// the answer is 1.0, whatever the speed field holds.
double clipEffectSpeed(FcpBaseFileClip* clip) {
  if (!clip) return 1.0;
  FcpBaseEffect* effect = clip->effects().find(isSpeedEffect, nullptr);
  if (!effect) return 1.0;
  double value = 0.0;
  return effect->getValue(1, &value) ? value : clip->speed;
}

// The record's media is looked for on the media server by the record's
// name; the identity asked of the file found is logged and the status
// (0, a warning or an error of the server) reported. The answer itself is
// not used: no forced identity comes from the server.
void FcpBaseFileClip::queryServerMobId(int32_t command, const char* trackLabel) {
  FcpEditShare* server = FcpExportContext::instance().editShare;
  if (!server || !fileInfo_) return;
  DFile file(fileInfo_->name(), PathKindHfs);
  DFile found;
  int32_t status = server->FindMediaMessage(&file, trackLabel, &found);
  // The identity is asked for only when the file was found. Either way the status of the last call
  // made is the one reported at the end.
  if (status == 0) {
    const char* answer = nullptr;
    if (command == FcpEditShare::CommandMasterMobId) {
      status = server->QueryMessage(command, found.leafName(), &answer);
      plog(log, "++ ES mmob %d '%s'\n", status, answer ? answer : "");
    } else {
      status = server->QueryStringMessage(command, found.leafName(), trackLabel, &answer);
      plog(log, "++ ES file smob %d '%s'\n", status, answer ? answer : "");
    }
  }
  reportWarning(status, nullptr);
}

// Takes the master mob id from a comment column named in the settings. The buffer is emptied
// first, so a false result leaves empty text. With the media server enabled the comment is not
// used at all: the server is asked and the answer is false.
bool FcpBaseFileClip::getMasterMobIdText(char* buffer, uint32_t size) {
  if (buffer && size) buffer[0] = '\0';
  if (getSettingEditShareEnable()) {
    queryServerMobId(FcpEditShare::CommandMasterMobId, "V1");
    return false;
  }
  if (!getSettingImportExportMobIdEnable() || !masterComments_) return false;
  const char* comment = masterComments_->getComment(getSettingImportExportMobIdColumnName());
  if (!comment) return false;
  CStr text(comment);
  // With this marker the text is unpacked: "TW_PRIVATE[]abc,def" becomes "[]abc,def", then
  // "abc,def", then "abc". A comment without it is used whole, commas included.
  if (text.contains("TW_PRIVATE")) {
    text.remove("TW_PRIVATE");
    text.remove("[]");
    cutAtComma(text);
  }
  if (text.isEmpty()) return false;
  copyOut(text, buffer, size);
  return true;
}

bool FcpBaseFileClip::getFileMobIdText(int32_t kind, int32_t channel, char* buffer, uint32_t size) {
  if (buffer && size) buffer[0] = '\0';
  char label[32];
  if (getSettingEditShareEnable()) {
    // The server names the picture track "V1" whatever the channel.
    std::snprintf(label, sizeof label, "A%d", channel);
    queryServerMobId(FcpEditShare::CommandFileMobId, kind == 1 ? "V1" : label);
    return false;
  }
  if (!getSettingImportExportMobIdEnable() || !masterComments_) return false;
  const char* comment = masterComments_->getComment(getSettingImportExportMobIdColumnName());
  if (!comment) return false;
  // Kind 1 gives a label such as "V1", any other kind one such as "A2". A comment that does not
  // contain the label holds no id for this track.
  std::snprintf(label, sizeof label, "%c%d", kind == 1 ? 'V' : 'A', channel);
  CStr text(comment);
  if (!text.contains(label)) return false;
  text.remove(label);
  int marks = text.find("[]");
  // Drops everything up to and including the first "[]", or a single character when there is none.
  // For "V1[]abc,def" and label "V1" this leaves "abc,def", which the comma cut turns into "abc".
  text.erase(0, marks >= 0 ? marks + 2 : 1);
  cutAtComma(text);
  if (text.isEmpty()) return false;
  copyOut(text, buffer, size);
  return true;
}

// Returns null when the base class refuses the copy. A target that is not a file clip keeps just
// the base part and is still returned. The alternative record and the comments are not copied
// here: each clip deletes its own, so a shared pointer would be deleted twice.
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
  // The target gives up its old record and counts itself on the new one. When both already share
  // the record nothing may change, or the count would no longer match the number of clips.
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
  clip->logNote_ = logNote_;
  return other;
}

// Returns the number of characters that the base class, the prints and the nested dumps report;
// the indents are not added. With a null file only the base class result comes back.
int FcpBaseFileClip::dump(FILE* file, int depth, int level) {
  int written = FcpBaseClip::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "size: %s\n", sizeText(width, height));
  indent(file, level + 1);
  written += std::fprintf(file, "in,out: %s\n", formatPoint(getIn(), getOut()));
  indent(file, level + 1);
  written += std::fprintf(file, "duration: %s\n", frameTimeText(_duration.frames, _duration.timebase));
  indent(file, level + 1);
  written += std::fprintf(file, "flags: 0x%08x chan: %d%s%s%s\n", flags, sourceChannel,
                          (flags & kDisabled) ? " disabled" : "", (flags & kStill) ? " still" : "",
                          (flags & kFreezeFrame) ? " freeze" : "");
  if ((flags & kSpeedEffect) || speed != 1.0) {
    char range[64];
    std::snprintf(range, sizeof range, "%s", formatPoint(speedIn, speedTail));
    indent(file, level + 1);
    written += std::fprintf(file, "speed: %1.4lf in,tail: %s\n", speed, range);
  }
  if (fileInfo_) written += fileInfo_->dump(file, depth + 1, level + 1);
  for (TListIterator<FcpBaseEffect> it(effects_); FcpBaseEffect* effect = it.getCurrent(); it.getNext()) {
    written += effect->dump(file, depth + 1, level + 1);
  }
  return written;
}

// exportPhase: FcpBaseFileClipExport.cpp.

int FcpBaseFileClip::timebase() { return _duration.timebase; }

// The timeline length when both edges are known, else the source length: start 100 and end 150
// give 50, while an unset start with in 10 and out 40 gives 30. The argument is ignored.
double FcpBaseFileClip::duration(int) {
  if (_end >= 0 && _start >= 0) return _end - _start;
  return getOut() - getIn();
}

// Appends ":" and the clip's name to the label the base class wrote, only when asked about this
// clip. True means that at least one of the two was added.
bool FcpBaseFileClip::clipLabel(FcpPlugin* other, char* buffer, int size) {
  FcpPlugin::clipLabel(other, buffer, size);
  if (other != this || !buffer || size <= 0) return false;
  bool result = false;
  size_t length = std::strlen(buffer);
  // Needs room for the colon and the closing zero: a label of 5 characters takes it only in a
  // buffer of 7 or more.
  if (length > 0 && static_cast<size_t>(size) > length + 1) {
    std::strcat(buffer, ":");
    ++length;
    result = true;
  }
  size_t nameLength = std::strlen(name());
  // The name goes in whole or not at all, so a short buffer can end in the colon.
  if (nameLength > 0 && length + nameLength < static_cast<size_t>(size)) {
    std::strcat(buffer, name());
    result = true;
  }
  return result;
}

// Converts the stored length to timebase t without rounding: 50 frames at 25 asked for at 30 give
// 60. A negative t means the clip's own timebase; a stored timebase of 0 cannot be divided by and
// gives 0.
double FcpBaseFileClip::getMediaDuration(int t) {
  if (_duration.timebase == 0) {
    plog(log, "** %s: _duration ill-defined\n", typeName());
    return 0.0;
  }
  if (t < 0 || t == _duration.timebase) return _duration.frames;
  return _duration.frames * t / _duration.timebase;
}

// Replaces frames and timebase together and converts nothing, so the caller must give frames
// already counted in t.
FcpFrameTime FcpBaseFileClip::setMediaDuration(double frames, int t) {
  _duration.frames = frames;
  _duration.timebase = t;
  return _duration;
}

double FcpBaseFileClip::getIn() { return in; }

double FcpBaseFileClip::getOut() { return out; }

double FcpBaseFileClip::setIn(double x) { return in = x; }

double FcpBaseFileClip::setOut(double x) { return out = x; }

// No offset at this level, so discardSpeedEffect subtracts 0 from both points unless a derived
// class returns its own start.
double FcpBaseFileClip::getSubclipStart() { return 0.0; }

double FcpBaseFileClip::getSubclipEnd() { return 0.0; }

double FcpBaseFileClip::getMediaDelay() { return 0.0; }

int32_t FcpBaseFileClip::getFrameWidth() { return width; }

int32_t FcpBaseFileClip::getFrameHeight() { return height; }

// The clip becomes the effect's parent and the effect goes to the end of the list. Callers must
// not delete it afterwards; null is ignored.
void FcpBaseFileClip::addEffect(FcpBaseEffect* effect) {
  if (!effect) return;
  effect->setParent(this);
  effects_.addTail(effect);
}

// Stores the speed with its source range. A tail of 0 or more is kept as the frames left after it:
// 200 frames of media and tail 150 give 50; a negative tail is stored unchanged. flagBits are
// added and none are cleared. The result is always 1.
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

// With footage set, the variant the record keeps for this clip is preferred; without one the
// common record is returned. Null when the clip has no record.
FcpFileInfo* FcpBaseFileClip::getFileInfo(bool footage) {
  if (footage && fileInfo_) {
    if (FcpFileInfo* variant = fileInfo_->footageFor(this)) return variant;
  }
  return fileInfo_;
}

// Changes the pointer only: the old record is not released and the new one is not counted here,
// unlike in copyTo. The destructor later releases whichever record the clip then holds.
void FcpBaseFileClip::setFileInfo(FcpFileInfo* record) { fileInfo_ = record; }

// Swaps the record and sets the source in together. The previous record goes back to the caller
// with its count unchanged.
FcpFileInfo* FcpBaseFileClip::replaceFileInfo(FcpFileInfo* record, double x) {
  setIn(x);
  FcpFileInfo* previous = fileInfo_;
  fileInfo_ = record;
  return previous;
}

FcpFileInfo* FcpBaseFileClip::getAltFileInfo() { return altFileInfo_; }

// The clip takes ownership: its destructor deletes this record outright instead of counting it
// down.
void FcpBaseFileClip::setAltFileInfo(FcpFileInfo* record) { altFileInfo_ = record; }

void FcpBaseFileClip::setSourceChannel(int32_t channel) { sourceChannel = channel; }

int32_t FcpBaseFileClip::getSourceChannel() { return sourceChannel; }

// Returns the first effect of the kind in list order, or null. The address of the parameter is
// enough because the search is over before this method returns.
FcpBaseEffect* FcpBaseFileClip::findEffect(int32_t kind) { return effects_.find(isEffectKind, &kind); }
