#include "effects/FcpEffectLayout.h"

#include "model/EffectChainRecord.h"
#include "effects/EffectTableRow.h"
#include "model/FcpBaseExport.h"
#include "effects/FcpEffect.h"
#include "model/FcpExportContext.h"
#include "effects/FcpKeyframe.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

// The word of FcpExportContext::omfPropertyIds that holds the OMF writer's
// private property "AvidPrivateEffectID".
const int kAvidPrivateEffectIdWord = 19;

bool isTimeWarp(int32_t kind, bool aaf) { return kind == 41 || kind == 44 || (aaf && kind == 42); }

// The operation definition of the effect and an operation group of the
// effect's length on it; 0 when either cannot be had (the failure is
// reported). A group is never made without a definition: an AAF operation
// group must name one.
uintptr_t operationGroup(FcpEffect* effect, FcpBaseExport* w, int64_t length, bool aaf) {
  int32_t inputs = 0;
  uintptr_t definition = 0;
  effect->reportUnexpectedError(w->LookupOperationDef(effect->getEffectId(), effect->shortEffectId(),
                                                      effect->displayName(), isTimeWarp(effect->getKind(), aaf),
                                                      w->currentDataKind, &inputs, &definition),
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

}  // namespace

bool isTransitionRecord(const EffectChainRecord* record) {
  return record && record->segment == 0 && record->second == 0;
}

int32_t writeAafLayout(FcpEffect* effect, FcpBaseExport* w, int phase, EffectChainRecord* record, double length) {
  if (!effect || !w || !isTransitionRecord(record)) return 0;
  int64_t frames = static_cast<int64_t>(length);
  uintptr_t group = operationGroup(effect, w, frames, true);
  int32_t status = exportParameters(effect, w, phase, group, length);
  record->result2 = group;
  plog(effect->log, "   exporting %s effect '%s' [%s]\n", "transition", effect->name(),
       formatLong(static_cast<long>(frames)));
  return status;
}

int32_t writeOmfLayout(FcpEffect* effect, FcpBaseExport* w, int phase, EffectChainRecord* record, double length) {
  if (!effect || !w || !isTransitionRecord(record)) return 0;
  int64_t frames = static_cast<int64_t>(length);
  uintptr_t group = operationGroup(effect, w, frames, false);
  const EffectTableRow* row = effect->row();
  if (group && row && row->privateEffectId && row->privateEffectId[0]) {
    uint32_t property = FcpExportContext::instance().omfPropertyIds[kAvidPrivateEffectIdWord];
    effect->reportUnexpectedError(w->SetPrivateEffectId(group, property, row->privateEffectId), nullptr);
  }
  int32_t status = exportParameters(effect, w, phase, group, length);
  record->result1 = 0;
  record->result2 = group;
  return status;
}
