/*
 * Turns a transition item of the XML into an effect and places it between two clips. The
 * constructor reads length, timebase and alignment and asks the installed factory for an effect,
 * replacing one that cannot be exported. Phase 2 then settles the open edges of the neighbours and
 * restates the length in the sequence's timebase, and phase 11 uses that length to build the
 * transition and append it to the sequence. A clip left without an effect still moves its
 * neighbours but writes no transition.
 */
#include "model/FcpEffectClip.h"

#include <cstring>

#include "model/ClipNeighbours.h"
#include "model/CompositionRecord.h"
#include "model/EffectChainRecord.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpBaseExport.h"
#include "model/FcpEffectFactory.h"
#include "model/FcpEventPost.h"
#include "model/FcpXmlAccess.h"
#include "model/ReleaseHandle.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/TList.h"
#include "share/str/CStr.h"

namespace {

struct AlignmentName {
  const char* name;
  int32_t alignment;
};

const AlignmentName kAlignmentTable[] = {
    {"center", 1}, {"start", 2}, {"start-black", 2}, {"end", 3}, {"end-black", 3},
};

const char* alignmentText(int32_t alignment) {
  switch (alignment) {
    case 1: return "CENTER ON EDIT";
    case 2: return "START ON EDIT";
    case 3: return "END ON EDIT";
    default: return "?";
  }
}

}  // namespace

bool alignmentFromName(const char* text, int32_t* alignment) {
  if (!text || !alignment) return false;
  for (const AlignmentName& row : kAlignmentTable) {
    if (std::strcmp(text, row.name) == 0) {
      *alignment = row.alignment;
      return true;
    }
  }
  return false;
}

FcpEffectClip::FcpEffectClip(TarnNode* xmlNode, FcpPlugin* parent) : FcpBaseClip(xmlNode, parent, "EFFECTCLIP") {
  if (!xmlNode) return;
  // Length and timebase are read whether or not the item has an effect, so
  // that a transition without one still has a defined length.
  length_ = _end - _start;
  GetXmlValue(xmlNode, &timebase_, XmlTypeInt, "rate/timebase");

  TarnNode* effectNode = nullptr;
  if (GetXmlValue(xmlNode, &effectNode, XmlTypeNode, "effect") == XmlFound && effectNode) {
    bool video = hasMediaType(1);
    FcpEffectFactory& factory = FcpEffectFactory::installed();
    FcpBaseEffect* first = factory.newEffect(effectNode, video, true, this);
    FcpBaseEffect* chosen = first;
    // Video asks for kind 31 first; if that comes back named SMPTEVideoWipe, it is made again as
    // kind 40 with no warning from here. Audio takes kind 39. The replacement may be null, which
    // leaves the clip without an effect but still reports 309.
    if (first && !first->isExportable()) {
      CStr firstName(first->name());
      FcpBaseEffect* replacement = nullptr;
      bool warn = true;
      if (video) {
        replacement = factory.newEffectOfKind(effectNode, 31, firstName.getString(), this);
        if (replacement && std::strcmp(replacement->name(), "SMPTEVideoWipe") == 0) {
          delete replacement;
          replacement = factory.newEffectOfKind(effectNode, 40, firstName.getString(), this);
          warn = false;
        } else {
          first->checkExportable();
        }
      } else {
        replacement = factory.newEffectOfKind(effectNode, 39, firstName.getString(), this);
      }
      // A replacement whose own translation already reported the fallback
      // (a wipe no row describes) is not reported twice.
      if (replacement && (replacement->flags & FcpBaseEffect::kFallbackReported)) warn = false;
      if (warn) {
        reportWarning(309, nullptr);
        postModelEvent(this, timecode(), 309, first->getDescription().getString());
      }
      // The event above takes its text from first, so first is deleted only now.
      delete first;
      chosen = replacement;
    }
    effect_ = chosen;
  }

  CStr text;
  if (GetXmlText(xmlNode, text, "alignment") == XmlFound) alignmentFromName(text.getString(), &alignment_);
  if (effect_) setName(effect_->name());
}

FcpEffectClip::~FcpEffectClip() { delete effect_; }

double FcpEffectClip::duration(int t) {
  // A length of 30 at timebase 30, asked for in 25, gives 30 * 25 / 30 = 25. The result may have a
  // fraction, which the callers here cut off. A zero timebase_ must not reach the division.
  if (t == timebase_ || timebase_ == 0) return length_;
  return length_ * t / timebase_;
}

int64_t FcpEffectClip::cutPoint(int t) {
  int64_t frames = static_cast<int64_t>(duration(t));
  // A centred transition of 25 frames cuts at 12, because the halving is a whole-number division.
  if (alignment_ == 1) return frames / 2;
  if (alignment_ == 3) return frames;
  return 0;
}

int FcpEffectClip::dump(FILE* file, int depth, int level) {
  int written = FcpBaseClip::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "mode: '%s'\n", alignmentText(alignment_));
  if (effect_) written += effect_->dump(file, depth + 1, level + 1);
  return written;
}

void FcpEffectClip::adjustNeighbours(FcpBaseExport* w, void* argument) {
  ClipNeighbours* neighbours = static_cast<ClipNeighbours*>(argument);
  int64_t frames = static_cast<int64_t>(duration(w->sequenceTimebase));
  // Without an effect nothing is written for the transition, and the clips
  // beside it meet in its middle (whole frames, the centre cut point) or at
  // its far edges.
  double middle = _start + static_cast<double>(frames / 2);
  // A negative edge counts as undefined, and an edge of 0 or more is kept. For a centred
  // transition from 100 to 120 in the sequence's timebase, an effect makes the previous clip end
  // at 120 and the next start at 100, so both cover it; without an effect both meet at 110.
  if (neighbours && neighbours->previous && neighbours->previous->end() < 0) {
    double x = _end;
    if (!effect_) x = alignment_ == 1 ? middle : _end - static_cast<double>(frames);
    neighbours->previous->setEnd(x);
  }
  if (neighbours && neighbours->next && neighbours->next->start() < 0) {
    double x = _start;
    if (!effect_) x = alignment_ == 1 ? middle : _start + static_cast<double>(frames);
    neighbours->next->setStart(x);
  }
  // Done last, because frames above had to be scaled from the item's own timebase. From here
  // duration() in the sequence's timebase returns the length unscaled.
  timebase_ = w->sequenceTimebase;
  length_ = _end - _start;
}

int FcpEffectClip::writeTransition(FcpBaseExport* w, void* argument) {
  CompositionRecord* record = static_cast<CompositionRecord*>(argument);
  int64_t frames = static_cast<int64_t>(duration(w->sequenceTimebase));
  if (!effect_) {
    plog(log, "** transition effect ignored [%s]\n", formatPoint(_start, _end));
    return 0;
  }
  char range[64];
  std::snprintf(range, sizeof range, "%s", formatPoint(_start, _end));
  plog(log, "   exporting TRAN clip '%s' %s [%s]\n", name(), range, formatLong(static_cast<long>(frames)));
  TList<FcpBaseEffect> chain;
  // The chain only borrows effect_, which this clip keeps and deletes in its destructor.
  chain.addTail(effect_);
  EffectChainRecord effects;
  effects.effects = &chain;
  effects.index = 0;
  effects.dataKind = record ? record->dataKind : 0;
  effects.sequence = record ? record->sequence : 0;
  // Has to run before CreateTransition, which is given the result2 handle of this record.
  effect_->exportPhase(w, 11, &effects, static_cast<double>(frames));
  uintptr_t transition = 0;
  reportUnexpectedError(
      w->CreateTransition(w->currentDataKind, frames, cutPoint(w->sequenceTimebase), effects.result2, &transition),
      nullptr);
  reportUnexpectedError(w->AppendComponent(record ? record->sequence : 0, transition), nullptr);
  chain.removeAll(0);
  releaseHandle(w, &transition);
  // Both results can be the same handle, which may be released only once; result2 follows in
  // either case.
  if (effects.result1 && effects.result1 != effects.result2) releaseHandle(w, &effects.result1);
  releaseHandle(w, &effects.result2);
  return 0;
}

// Phase 2 calls FcpPlugin directly, passing over FcpBaseClip and the effect. Phase 11 writes the
// transition before the base class runs and returns the result of the writing. In other phases the
// effect's result replaces that of the base.
int FcpEffectClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  if (phase == 2) {
    FcpPlugin::exportPhase(w, phase, argument, offset);
    if (w) adjustNeighbours(w, argument);
    return 0;
  }
  if (phase == 11) {
    int result = w ? writeTransition(w, argument) : 0;
    FcpBaseClip::exportPhase(w, phase, argument, offset);
    return result;
  }
  int result = FcpBaseClip::exportPhase(w, phase, argument, offset);
  if (effect_) result = effect_->exportPhase(w, phase, argument, offset);
  return result;
}
