#include "effects/FcpEffectLayout.h"

#include <cmath>

#include "effects/EffectTableRow.h"
#include "effects/FcpEffect.h"
#include "effects/FcpKeyframe.h"
#include "model/EffectChainRecord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpBaseExport.h"
#include "model/FcpExportContext.h"
#include "model/ReleaseHandle.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/TList.h"

namespace {

// The word of FcpExportContext::omfPropertyIds that holds the OMF writer's
// private property "AvidPrivateEffectID".
const int kAvidPrivateEffectIdWord = 19;

// Input ids of AddOperationInput.
const int32_t kFirstInput = -1;
const int32_t kSecondInput = -2;
const int32_t kThirdInput = -3;

bool isTimeWarp(int32_t kind, bool aaf) { return kind == 41 || kind == 44 || (aaf && kind == 42); }

int64_t wholeFrames(double length) {
  if (!(std::fabs(length) < 9.0e15)) return 0;
  return static_cast<int64_t>(length);
}

// The operation definition of the effect and an operation group of the
// effect's length on it; 0 when either cannot be had (the failure is
// reported). A group is never made without a definition: an AAF operation
// group must name one. inputs receives the definition's number of inputs.
uintptr_t operationGroup(FcpEffect* effect, FcpBaseExport* w, int64_t length, bool aaf, int32_t* inputs) {
  uintptr_t definition = 0;
  effect->reportUnexpectedError(w->LookupOperationDef(effect->getEffectId(), effect->shortEffectId(),
                                                      effect->displayName(), isTimeWarp(effect->getKind(), aaf),
                                                      w->currentDataKind, inputs, &definition),
                                nullptr);
  if (!definition) return 0;
  uintptr_t group = 0;
  effect->reportUnexpectedError(
      w->CreateOperationGroup(length, effect->getEffectId(), w->currentDataKind, definition, &group), nullptr);
  return group;
}

int32_t exportParameters(FcpEffect* effect, FcpBaseExport* w, int phase, uintptr_t group, double length) {
  if (!group || !effect->keyframes()) return 0;
  return effect->keyframes()->exportPhase(w, phase, &group, length);
}

// The source frames a speed effect's clip plays over the effect's length:
// length / |Speed| rounded, at least 1. A speed that gives no such count
// (0, infinite, not a number) counts as 1.0.
int64_t speedCloneLength(FcpEffect* effect, double length, double* speedOut) {
  double speed = 1.0;
  effect->getValue(1, &speed);
  if (!std::isfinite(speed) || speed == 0.0) {
    plog(effect->log, "** speed %f of '%s' taken as 1.0\n", speed, effect->name());
    speed = 1.0;
  }
  if (speedOut) *speedOut = speed;
  return speedSourceFrames(length, speed);
}

// Hands the chain on to the effect before this one (index - 1), when
// there is one. Its status goes on as a warning when it is one; a failure
// of a writer call was reported as an unexpected error where it happened.
void writePreviousEffect(FcpEffect* effect, FcpBaseExport* w, int phase, EffectChainRecord* record, double length) {
  if (record->index <= 0 || !record->effects) return;
  record->index -= 1;
  FcpBaseEffect* previous = record->effects->getAt(record->index);
  if (!previous) return;
  int status = previous->exportPhase(w, phase, record, length);
  if (status >= 301 && status <= 368) effect->reportWarning(status, nullptr);
}

// What lies below a two- or three-input effect: nothing (a filler) under
// a picture effect in the first clip list of its track, else the track
// below (slot 1 of the enclosing scope).
uintptr_t background(FcpEffect* effect, FcpBaseExport* w, EffectChainRecord* record, int64_t length) {
  uintptr_t segment = 0;
  if (effect->hasMediaType(1) && effect->isFirst(effect)) {
    effect->reportUnexpectedError(w->CreateFiller(DataKindPicture, length, &segment), nullptr);
  } else {
    effect->reportUnexpectedError(w->CreateScopeReference(record->dataKind, 0, 1, length, &segment), nullptr);
  }
  return segment;
}

void addInput(FcpEffect* effect, FcpBaseExport* w, uintptr_t group, uintptr_t input, int32_t id) {
  effect->reportUnexpectedError(w->AddOperationInput(group, input, id), nullptr);
}

void append(FcpEffect* effect, FcpBaseExport* w, uintptr_t sequence, uintptr_t component) {
  effect->reportUnexpectedError(w->AppendComponent(sequence, component), nullptr);
}

int32_t writeAafClipEffect(FcpEffect* effect, FcpBaseExport* w, int phase, EffectChainRecord* record,
                           double length) {
  int64_t frames = wholeFrames(length);
  int32_t inputs = 1;
  uintptr_t group = operationGroup(effect, w, frames, true, &inputs);
  if (!group) {
    // Without an operation the effect is left out: what lies inside it
    // (the effects after it, or the clip's segment) stays the result.
    plog(effect->log, "** clip effect '%s' not written\n", effect->name());
    writePreviousEffect(effect, w, phase, record, length);
    return 0;
  }
  int count = record->effects ? record->effects->count() : 0;
  bool first = record->index == 0;
  bool last = record->index == count - 1;
  uintptr_t sequence = 0;
  effect->reportUnexpectedError(w->CreateSequence(w->currentDataKind, &sequence), nullptr);
  // The effects after this one wrote their operation into result 2; when
  // none did (this is the last effect, or they wrote nothing) the clip's
  // segment is the input.
  uintptr_t inner = record->result2 ? record->result2 : record->segment;
  bool innerIsSegment = record->result2 == 0;
  int32_t kind = effect->getKind();
  if (inputs == 1) {
    uintptr_t clone = 0;
    uintptr_t input = inner;
    // A time warp plays a copy of the clip's segment as long as the source
    // it takes: a speed change length / |speed| frames, a freeze frame the
    // one frame it repeats over its length (a longer input would play on
    // as motion, and past media made for that one frame).
    if (innerIsSegment && (kind == 41 || kind == 42 || kind == 44) && record->segment) {
      int64_t played = kind == 44 ? 1 : speedCloneLength(effect, length, nullptr);
      effect->reportUnexpectedError(w->CloneSourceClip(record->segment, played, &clone), nullptr);
      input = clone;
    }
    append(effect, w, sequence, input);
    addInput(effect, w, group, sequence, kSecondInput);
    releaseHandle(w, &clone);
  } else {
    uintptr_t below = background(effect, w, record, frames);
    addInput(effect, w, group, below, kFirstInput);
    append(effect, w, sequence, inner);
    addInput(effect, w, group, sequence, kSecondInput);
    if (inputs == 3 && (first || last)) {
      uintptr_t still = 0;
      effect->reportUnexpectedError(w->CloneSourceClip(record->segment, 0, &still), nullptr);
      addInput(effect, w, group, still, kThirdInput);
      releaseHandle(w, &still);
    }
    releaseHandle(w, &below);
  }
  // The sequence holds the inner effect's operation now.
  if (!innerIsSegment) releaseHandle(w, &record->result2);
  int32_t status = exportParameters(effect, w, phase, group, length);
  record->result2 = group;
  writePreviousEffect(effect, w, phase, record, length);
  releaseHandle(w, &sequence);
  plog(effect->log, "   exporting %s effect '%s' [%s]\n", "clip", effect->name(), formatLong(static_cast<long>(frames)));
  return status;
}

int32_t writeOmfClipEffect(FcpEffect* effect, FcpBaseExport* w, int phase, EffectChainRecord* record, double length,
                           uintptr_t group) {
  int64_t frames = wholeFrames(length);
  int32_t kind = effect->getKind();
  uintptr_t sequence = 0;
  if ((kind == 41 || kind == 44) && record->index > 0) {
    // A speed or freeze effect plays a copy of the clip's segment: the
    // effects before it in the list have nothing to wrap.
    plog(effect->log, "** %d effects under '%s' not written\n", wholeInt(record->index), effect->name());
  }
  if (kind == 41) {
    if (record->segment) {
      double speed = 1.0;
      int64_t played = speedCloneLength(effect, length, &speed);
      uintptr_t clone = 0;
      effect->reportUnexpectedError(w->CloneSourceClip(record->segment, played, &clone), nullptr);
      addInput(effect, w, group, clone, kFirstInput);
      releaseHandle(w, &clone);
      record->result1 = group;
      plog(effect->log, "   exporting %s effect %0.2f [%s,", effect->name(), speed,
           formatLong(static_cast<long>(frames)));
      plog(effect->log, "%s]\n", formatLong(static_cast<long>(played)));
    } else {
      plog(effect->log, "** speed effect lost input clip\n");
    }
  } else if (kind == 44) {
    if (record->segment) {
      uintptr_t clone = 0;
      effect->reportUnexpectedError(w->CloneSourceClip(record->segment, 1, &clone), nullptr);
      addInput(effect, w, group, clone, kFirstInput);
      releaseHandle(w, &clone);
      record->result1 = group;
      plog(effect->log, "   exporting %s effect\n", effect->name());
    } else {
      plog(effect->log, "** freeze frame lost input clip\n");
    }
  } else {
    uintptr_t scope = 0;
    effect->reportUnexpectedError(
        w->CreateNestedScope(&scope, record->dataKind == DataKindPicture ? "Picture" : "Sound", frames,
                             record->dataKind),
        nullptr);
    effect->reportUnexpectedError(w->CreateSequence(w->currentDataKind, &sequence), nullptr);
    uintptr_t inner = record->segment;
    if (record->index > 0) {
      writePreviousEffect(effect, w, phase, record, length);
      // An inner effect that wrote nothing leaves the clip's segment.
      if (record->result1) inner = record->result1;
    }
    append(effect, w, sequence, inner);
    effect->reportUnexpectedError(w->AppendNestedScopeSegment(scope, sequence), nullptr);
    uintptr_t reference = 0;
    effect->reportUnexpectedError(w->CreateScopeReference(w->currentDataKind, 0, 1, frames, &reference), nullptr);
    addInput(effect, w, group, reference, kFirstInput);
    effect->reportUnexpectedError(w->AppendNestedScopeSegment(scope, group), nullptr);
    releaseHandle(w, &reference);
    plog(effect->log, "   exporting %s effect '%s' [%s]\n", "clip", effect->name(),
         formatLong(static_cast<long>(frames)));
    record->result1 = scope;
  }
  int32_t status = exportParameters(effect, w, phase, group, length);
  record->result2 = group;
  // Only a plain clip effect made a sequence.
  if (sequence) releaseHandle(w, &sequence);
  return status;
}

}  // namespace

bool isTransitionRecord(const EffectChainRecord* record) {
  return record && record->segment == 0 && record->second == 0;
}

int32_t writeAafLayout(FcpEffect* effect, FcpBaseExport* w, int phase, EffectChainRecord* record, double length) {
  if (!effect || !w || !record) return 0;
  if (!isTransitionRecord(record)) return writeAafClipEffect(effect, w, phase, record, length);
  int64_t frames = wholeFrames(length);
  int32_t inputs = 1;
  uintptr_t group = operationGroup(effect, w, frames, true, &inputs);
  int32_t status = exportParameters(effect, w, phase, group, length);
  record->result2 = group;
  plog(effect->log, "   exporting %s effect '%s' [%s]\n", "transition", effect->name(),
       formatLong(static_cast<long>(frames)));
  return status;
}

int32_t writeOmfLayout(FcpEffect* effect, FcpBaseExport* w, int phase, EffectChainRecord* record, double length) {
  if (!effect || !w || !record) return 0;
  int64_t frames = wholeFrames(length);
  int32_t inputs = 1;
  uintptr_t group = operationGroup(effect, w, frames, false, &inputs);
  const EffectTableRow* row = effect->row();
  if (group && row && row->privateEffectId && row->privateEffectId[0]) {
    uint32_t property = FcpExportContext::instance().omfPropertyIds[kAvidPrivateEffectIdWord];
    effect->reportUnexpectedError(w->SetPrivateEffectId(group, property, row->privateEffectId), nullptr);
  }
  if (isTransitionRecord(record)) {
    int32_t status = exportParameters(effect, w, phase, group, length);
    record->result1 = 0;
    record->result2 = group;
    return status;
  }
  if (!group) {
    // Without an operation the effect is left out (as in AAF): the effects
    // inside it, or the clip's segment, stay the result.
    plog(effect->log, "** clip effect '%s' not written\n", effect->name());
    writePreviousEffect(effect, w, phase, record, length);
    return 0;
  }
  return writeOmfClipEffect(effect, w, phase, record, length, group);
}
