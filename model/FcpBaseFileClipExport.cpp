// The export phases that every media clip runs (file clips, sub-clips and
// generators, after their own work): the media phases go to the clip's
// media-file record, the clip's master-mob tracks are made, a clip with a
// sub-clip range gets a composition mob that shows only the range, the
// clip's segment (wrapped by its effects) goes into the sequence, and the
// writer objects the clip holds are released.

#include <cstdio>
#include <cstring>

#include "model/ClipSegmentRecord.h"
#include "model/CompositionRecord.h"
#include "model/EffectChainRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpBaseExport.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpDumpText.h"
#include "model/FcpEventPost.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpPreferences.h"
#include "model/ReleaseHandle.h"
#include "share/FcpxEventLog.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "share/TListIterator.h"

namespace {

int64_t whole(double frames) { return static_cast<int64_t>(frames); }

}  // namespace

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
      exportMobs(w, value);
      FcpBaseClip::exportPhase(w, phase, argument, value);
      return 0;
    case 6:
      exportVideoMobTracks(w);
      FcpBaseClip::exportPhase(w, phase, argument, value);
      return 0;
    case 7:
      exportAudioMobTracks(w);
      FcpBaseClip::exportPhase(w, phase, argument, value);
      return 0;
    case 11:
      exportComposition(w, static_cast<ClipSegmentRecord*>(argument), value);
      FcpBaseClip::exportPhase(w, phase, argument, value);
      return 0;
    case 12:
      if (compositionMob && w->GetRefCount(compositionMob) > 0) releaseHandle(w, &compositionMob);
      if (masterMob && w->GetRefCount(masterMob) >= 1) releaseHandle(w, &masterMob);
      [[fallthrough]];
    default: {
      FcpBaseClip::exportPhase(w, phase, argument, value);
      // After the gap filling every edge is known.
      if (phase == 1) checkPendingMarkers();
      double recordValue = phase == 0 ? static_cast<double>(sourceChannel) : value;
      if (fileInfo_) fileInfo_->exportPhase(w, phase, this, recordValue);
      // The title record of a text clip holds writer objects of its own:
      // it is attached in phase 0 and lets them go in phase 12.
      if (altFileInfo_ && (phase == 0 || phase == 12)) altFileInfo_->exportPhase(w, phase, this, recordValue);
      for (TListIterator<FcpBaseEffect> it(effects_); FcpBaseEffect* effect = it.getCurrent(); it.getNext()) {
        effect->exportPhase(w, phase, argument, value);
      }
      return 0;
    }
  }
}

// Phase 5: the record makes the master mob (and the source mobs); a clip
// with a sub-clip range also gets a composition mob that exposes the range
// (when audio media is not processed).
void FcpBaseFileClip::exportMobs(FcpBaseExport* w, double value) {
  FcpFileInfo* record = fileInfo_;
  if (!record) return;
  bool subRange = (flags & kSubclipRange) != 0;
  if (!subRange || (w->options & OptAudioMedia)) {
    record->setName(leafName(record->getPath()));
    record->exportPhase(w, 5, this, value);
    masterMob = record->getMasterMob(this);
    if (masterMob) w->RetainObject(masterMob);
    if (altFileInfo_) altFileInfo_->exportPhase(w, 5, this, value);
  } else {
    int64_t length = whole(record->getDuration(w->sequenceTimebase));
    if (!compositionMob) {
      reportUnexpectedError(w->CreateCompositionMob(name(), &compositionMob, true, 2, length), nullptr);
      if (compositionMob) {
        reportUnexpectedError(
            w->SetStartEndAttributes(compositionMob, whole(getSubclipStart()), length - whole(getSubclipEnd())),
            nullptr);
      }
    }
    if (std::strcmp(name(), record->name()) == 0) record->setName(leafName(record->getPath()));
    record->exportPhase(w, 5, this, value);
    masterMob = record->getMasterMob(this);
    if (masterMob) w->RetainObject(masterMob);
  }
  if (!logNote_.empty() && masterMob) w->AddAttribute(masterMob, "Comments", logNote_.c_str());
}

// One master-mob slot and, in an AAF export, the composition-mob slot of a
// sub-clip range: for the composition mob a source clip into the master mob
// from the sub-clip start, of the record's length without both offsets.
void FcpBaseFileClip::addRangeSlot(FcpBaseExport* w, uint32_t kind, uint32_t slotId, uint32_t physical) {
  FcpFileInfo* record = fileInfo_;
  bool present = false;
  w->HasSlot(compositionMob, slotId, &present);
  if (present) return;
  plog(log, "   add cmob track '%s' %d\n", name(), wholeInt(slotId));
  Rational rate = editRate();
  uintptr_t slot = 0;
  if (!w->IsAaf()) {
    int64_t length = whole(duration(w->sequenceTimebase));
    reportUnexpectedError(w->AddMasterMobSlot(compositionMob, kind, rate, slotId, slotId, "", length, masterMob, rate),
                          nullptr);
    reportUnexpectedError(w->LookupSlot(compositionMob, slotId, &slot), nullptr);
  } else {
    int64_t length =
        whole(record->getDuration(w->sequenceTimebase)) - whole(getSubclipEnd()) - whole(getSubclipStart());
    FcpSourceRef ref;
    ref.slotId = slotId;
    ref.start = whole(getSubclipStart());
    uintptr_t sourceClip = 0;
    reportUnexpectedError(w->CreateSourceClip(kind, length, &ref, masterMob, &sourceClip), nullptr);
    reportUnexpectedError(w->AppendTimelineSlot(compositionMob, rate, sourceClip, 0, kind, slotId, slotId, &slot),
                          nullptr);
    releaseHandle(w, &sourceClip);
  }
  if (slot) reportUnexpectedError(w->SetPhysicalTrackNumber(slot, physical), nullptr);
  releaseHandle(w, &slot);
}

// The master-mob slot of a track: it shows the file mob of its mob track,
// as long as the footage the clip plays from.
void FcpBaseFileClip::addMasterSlot(FcpBaseExport* w, FcpFileInfo* record, uint32_t kind, Rational rate,
                                    uint32_t slotId, uint32_t number, int64_t length) {
  reportUnexpectedError(w->AddMasterMobSlot(masterMob, kind, rate, slotId, 1, "", length,
                                            record->getChannelId(static_cast<int>(slotId), this), record->editRate()),
                        nullptr);
  uintptr_t slot = 0;
  reportUnexpectedError(w->LookupSlot(masterMob, slotId, &slot), nullptr);
  if (slot) reportUnexpectedError(w->NameSlot(slot, kind, number), nullptr);
  releaseHandle(w, &slot);
}

void FcpBaseFileClip::exportVideoMobTracks(FcpBaseExport* w) {
  FcpFileInfo* record = fileInfo_;
  if (!record) return;
  if (!(w->options & OptVideoEmbed) && masterMob) {
    bool present = false;
    w->HasSlot(masterMob, 1, &present);
    if (!present) {
      plog(log, "   add mmob track '%s' %d\n", name(), 1);
      // The footage this clip plays: the whole record, or the stretch cut
      // for it, whose file mob the slot shows.
      FcpFileInfo* footage = getFileInfo(true) ? getFileInfo(true) : record;
      addMasterSlot(w, record, 1, editRate(), 1, 1, whole(footage->getDuration(-1)));
    }
    if (FcpFileInfo* title = altFileInfo_) {
      present = false;
      w->HasSlot(masterMob, 2, &present);
      if (!present) {
        plog(log, "   add mmob track '%s' %d\n", name(), 2);
        reportUnexpectedError(w->AddMasterMobSlot(masterMob, 1, editRate(), 2, 1, "", whole(title->getDuration(-1)),
                                                  title->getChannelId(1, this), title->editRate()),
                              nullptr);
        uintptr_t slot = 0;
        reportUnexpectedError(w->LookupSlot(masterMob, 2, &slot), nullptr);
        if (slot) reportUnexpectedError(w->NameSlot(slot, 1, 2), nullptr);
        releaseHandle(w, &slot);
      }
    }
  }
  if ((flags & kSubclipRange) && compositionMob && masterMob) addRangeSlot(w, 1, 1, 1);
}

void FcpBaseFileClip::exportAudioMobTracks(FcpBaseExport* w) {
  FcpFileInfo* record = fileInfo_;
  if (!record) return;
  uint32_t options = w->options;
  int n = (options & OptAudioEmbed) ? 1 : record->audioChannels;
  int limit = getSettingMaxAudioChannelCount();
  if (n > limit) {
    plog(log, "** discarding audio tracks %d..%d\n", limit + 1, n);
    n = limit;
  }
  bool rangeSlots = (flags & kSubclipRange) && !(options & OptAudioMedia) && compositionMob && masterMob;
  int first = mobTrackForChannel(record, 0);
  for (int t = first, k = 1; t < first + n; ++t, ++k) {
    if (t > 25 || k > limit) {
      FcpxEventLog* events = FcpExportContext::instance().eventLog;
      if (events && isNewLogEvent(events, 326, record->name())) {
        postModelEvent(nullptr, record->getTimecode(), 326, record->name());
      }
      reportWarning(326, nullptr);
      plog(log, "** too many chans %d '%s' %d, %d\n", n, record->name(), t, k);
      break;
    }
    if (!(options & OptAudioEmbed) && masterMob) {
      bool present = false;
      w->HasSlot(masterMob, static_cast<uint32_t>(t), &present);
      if (!present) {
        plog(log, "   add mmob track '%s' %d: A%d\n", name(), t, k);
        Rational rate = editRate();
        FcpFileInfo* footage = getFileInfo(true) ? getFileInfo(true) : record;
        int64_t length = whole(footage->getDuration(-1));
        bool film = (options & OptOmf) || ((options & OptAaf) && (options & OptAvidEffects));
        FcpPreferences* prefs = FcpExportContext::instance().preferences;
        if (film && nominalFps(rate.numerator, rate.denominator) == 24 &&
            !(options & (OptAudioMedia | OptVideoMedia)) && prefs && prefs->currentMediaTcFps() == 24) {
          int perforations = getSettingFilmPerforationCount();
          rate.numerator *= perforations;
          length *= perforations;
        }
        addMasterSlot(w, record, 2, rate, static_cast<uint32_t>(t), static_cast<uint32_t>(k), length);
      }
    }
    if (rangeSlots) addRangeSlot(w, 2, static_cast<uint32_t>(t), static_cast<uint32_t>(t - 1));
  }
}

// Phase 11: the clip's segment goes into the sequence, wrapped by the
// clip's effects. The effects are written from the last to the first, each
// around the one before; what the first leaves is the outermost operation.
void FcpBaseFileClip::exportComposition(FcpBaseExport* w, ClipSegmentRecord* r, double value) {
  if (!r) return;
  CompositionRecord* composition = r->composition;
  uintptr_t sequence = composition ? composition->sequence : 0;
  uintptr_t outer = r->segment;
  EffectChainRecord chain;
  if (effects_.count() > 0) {
    if (w->IsAaf()) orderEffectsForAaf(effects_);
    chain.effects = &effects_;
    chain.index = effects_.count() - 1;
    chain.dataKind = composition ? composition->dataKind : w->currentDataKind;
    chain.segment = r->segment;
    chain.second = r->second;
    chain.sequence = sequence;
    if (FcpBaseEffect* last = effects_.getAt(chain.index)) last->exportPhase(w, 11, &chain, value);
    uintptr_t made = w->IsAaf() ? chain.result2 : chain.result1;
    // Effects that wrote nothing leave the clip's own segment in place.
    if (made) outer = made;
  }
  if (outer) reportUnexpectedError(w->AppendComponent(sequence, outer), nullptr);
  if (chain.result1 && chain.result1 != chain.result2) releaseHandle(w, &chain.result1);
  releaseHandle(w, &chain.result2);
  releaseHandle(w, &r->segment);
  releaseHandle(w, &r->second);
}
