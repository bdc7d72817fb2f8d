/*
 * Holds the sound side of a media element as a thin layer over one track node. Questions and
 * export phases are passed on to that track, and the writer is told which data kind is current
 * while the track works. The node owns the track, and without one it answers zero, false or null.
 */
#include "model/FcpAudm.h"

#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/FcpTrack.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"

FcpAudm::FcpAudm(TarnNode* xmlNode, FcpPlugin* parent) : FcpPlugin(xmlNode, parent, "AUDM") {
  if (!xmlNode) return;
  GetXmlValue(xmlNode, &sampleRate_, XmlTypeFloat, "sampleRate");
  if (GetXmlValue(xmlNode, &trackNode_, XmlTypeNode, "track") == XmlFound && trackNode_) {
    // The track is built from the audio element itself, not from the child just found, so that it
    // can gather all the "track" children; the lookup only proves that there is one.
    track_ = new FcpTrack(xmlNode, 2, this);
  }
}

FcpAudm::FcpAudm(FcpTrack* track, FcpPlugin* parent) : FcpPlugin("", parent, "AUDM"), track_(track) {
  if (track_) track_->setParent(this);
}

FcpAudm::~FcpAudm() { delete track_; }

int FcpAudm::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (track_) written += track_->dump(file, depth + 1, level + 1);
  return written;
}

int FcpAudm::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  if (!w || !(w->options & OptAudio)) {
    plog(log, "** audio tracks ignored.\n");
    return 0;
  }
  int result = FcpPlugin::exportPhase(w, phase, argument, offset);
  // The plug-in's own result stands only when the track is left out; otherwise the track's result
  // replaces it.
  if (!track_ || phase == 6) return result;
  // The kind belongs to the shared writer, so it is put back for the nodes exported next.
  uint32_t saved = w->currentDataKind;
  w->currentDataKind = phase == 8 ? 0 : w->audioDataKind;
  result = track_->exportPhase(w, phase, argument, offset);
  w->currentDataKind = saved;
  return result;
}

bool FcpAudm::hasFlag(uint32_t mask, FcpPlugin** found) {
  if (FcpPlugin::hasFlag(mask, found)) return true;
  return track_ && track_->hasFlag(mask, found);
}

bool FcpAudm::contains(FcpPlugin* other) {
  if (other == this) return true;
  return track_ && track_->contains(other);
}

int FcpAudm::trackCount(int type) { return track_ ? track_->trackCount(type) : 0; }

int FcpAudm::count(int type) { return track_ ? track_->count(type) : 0; }

FcpBaseFileClip* FcpAudm::firstFileClip(int type) { return track_ ? track_->firstFileClip(type) : nullptr; }

double FcpAudm::sampleRate() {
  if (sampleRate_ != 0.0f) return sampleRate_;
  return FcpPlugin::sampleRate();
}
