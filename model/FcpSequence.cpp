#include "model/FcpSequence.h"

#include <algorithm>

#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/FcpExportContext.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/TList.h"
#include "share/TListRef.h"
#include "share/TarnNode.h"

FcpSequence::FcpSequence(TarnNode* xmlNode, bool topLevel, FcpPlugin* parent)
    : FcpPlugin(xmlNode, parent, "SEQUENCE") {
  FcpExportContext& ctx = FcpExportContext::instance();
  if (topLevel) {
    flags |= 0x10000;
    plog(ctx.log, "   exporting '%s'\n\n", name());
  }
  if (!xmlNode) return;
  durationFrames_ = xmlNode->getDouble("duration");
  timebase_ = xmlNode->getInt("rate/timebase");
  const char* ntsc = xmlNode->getValue("rate/ntsc");
  ntsc_ = ntsc && (std::string(ntsc).find("TRUE") != std::string::npos);
  editRate_ = ntscTimebaseToRational(ntsc_, timebase_, (ctx.options & OptAaf) != 0);

  const struct {
    const char* path;
    uint32_t kind;
  } kinds[] = {{"media/video/track", DataKindPicture}, {"media/audio/track", DataKindSound}};
  for (const auto& k : kinds) {
    TListRef<TList<TarnNode>> trackNodes(xmlNode->findAll(k.path));
    if (!trackNodes) continue;
    for (TarnNode* t = trackNodes->getFirst(); t; t = trackNodes->getNext()) {
      Track track;
      track.kind = k.kind;
      TListRef<TList<TarnNode>> items(t->findAll("clipitem"));
      if (items) {
        for (TarnNode* c = items->getFirst(); c; c = items->getNext()) {
          Item item;
          TarnNode* n = c->find("name");
          item.name = n ? n->getText() : "";
          item.start = c->getDouble("start");
          item.end = c->getDouble("end");
          item.in = c->getDouble("in");
          // Items beside transitions carry -1 edges; the small sequence
          // keeps only clips with both edges.
          if (item.start >= 0.0 && item.end > item.start) track.items.push_back(item);
        }
      }
      std::sort(track.items.begin(), track.items.end(),
                [](const Item& a, const Item& b) { return a.start < b.start; });
      tracks_.push_back(std::move(track));
    }
  }
}

FcpSequence::~FcpSequence() = default;

int FcpSequence::clipCount() const {
  int n = 0;
  for (const Track& t : tracks_) n += static_cast<int>(t.items.size());
  return n;
}

double FcpSequence::duration(int) { return durationFrames_; }

bool FcpSequence::hasMediaType(int) { return true; }

int FcpSequence::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "duration: %.0f @%d, rate %d/%d, %zu tracks, %d clips\n", durationFrames_, timebase_,
                          editRate_.numerator, editRate_.denominator, tracks_.size(), clipCount());
  return written;
}

int FcpSequence::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  FcpPlugin::exportPhase(w, phase, argument, offset);
  if (!w) return 0;
  if (phase == 0) {
    w->progressTotal += 6 * static_cast<uint32_t>(clipCount() + 1);
  } else if (phase >= 5 && phase <= 11) {
    for (const Track& t : tracks_) {
      for (const Item& item : t.items) w->stepProgress(item.name.c_str());
    }
    if (phase == 11) writeComposition(w);
  } else if (phase == 12) {
    if (compositionMob_) w->ReleaseObject(&compositionMob_);
  }
  return 0;
}

void FcpSequence::writeComposition(FcpBaseExport* w) {
  if (!(flags & 0x10000)) return;
  auto check = [this](int32_t status) {
    if (status) reportUnexpectedError(status, name());
  };
  check(w->CreateCompositionMob(name(), &compositionMob_, true, 0, 0));

  uint32_t timecodeSlot = 1;
  uintptr_t timecode = 0, slot = 0;
  check(w->AddTimecodeSlot(compositionMob_, editRate_, &timecodeSlot, 0, false, static_cast<uint16_t>(timebase_),
                           static_cast<int64_t>(durationFrames_), &timecode));
  check(w->LookupSlot(compositionMob_, timecodeSlot, &slot));
  check(w->NameSlot(slot, DataKindTimecode, 1));
  w->ReleaseObject(&slot);
  w->ReleaseObject(&timecode);

  uint32_t nextAudioSlot = 3;
  bool videoWritten = false;
  for (const Track& track : tracks_) {
    if (track.items.empty()) continue;
    if (track.kind == DataKindPicture) {
      // One picture slot: further video layers wait for the full model.
      if (videoWritten) {
        plog(log, "++ video layer skipped\n");
        continue;
      }
      videoWritten = true;
    }
    uintptr_t segment = 0;
    check(w->CreateSequence(track.kind, &segment));
    double at = 0.0;
    for (const Item& item : track.items) {
      if (item.start > at) {
        uintptr_t filler = 0;
        check(w->CreateFiller(track.kind, static_cast<int64_t>(item.start - at), &filler));
        check(w->AppendComponent(segment, filler));
        w->ReleaseObject(&filler);
      }
      FcpSourceRef ref;
      ref.slotId = 1;
      ref.start = static_cast<int64_t>(item.in);
      uintptr_t clip = 0;
      check(w->CreateSourceClip(track.kind, static_cast<int64_t>(item.end - item.start), &ref, 0, &clip));
      check(w->AppendComponent(segment, clip));
      w->ReleaseObject(&clip);
      at = item.end;
    }
    uint32_t slotId = track.kind == DataKindPicture ? 2 : nextAudioSlot++;
    uint32_t physical = track.kind == DataKindPicture ? 1 : slotId - 2;
    uintptr_t timeline = 0;
    check(w->AppendTimelineSlot(compositionMob_, editRate_, segment, 0, track.kind, slotId, physical, &timeline));
    check(w->SetPhysicalTrackNumber(timeline, physical));
    w->ReleaseObject(&timeline);
    w->ReleaseObject(&segment);
  }
}
