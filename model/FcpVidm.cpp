/*
 * Holds the picture size and the one video track node, and forwards queries and export phases to
 * that track. Without a track the queries answer false, 0 or null. The track is owned here and
 * deleted with this object.
 */
#include "model/FcpVidm.h"

#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/FcpTrack.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"

FcpVidm::FcpVidm(TarnNode* xmlNode, FcpPlugin* parent) : FcpPlugin(xmlNode, parent, "VIDM") {
  if (!xmlNode) return;
  GetXmlValue(xmlNode, &width_, XmlTypeInt, "format/samplecharacteristics/width");
  GetXmlValue(xmlNode, &height_, XmlTypeInt, "format/samplecharacteristics/height");
  if (GetXmlValue(xmlNode, &trackNode_, XmlTypeNode, "track") == XmlFound && trackNode_) {
    // The track gets the "video" element itself, not trackNode_, because its constructor looks
    // through the children for every "track" element. trackNode_ just shows that there is at least
    // one.
    track_ = new FcpTrack(xmlNode, 1, this);
  }
}

FcpVidm::FcpVidm(int width, int height, FcpTrack* track, FcpPlugin* parent)
    : FcpPlugin("", parent, "VIDM"), width_(width), height_(height), track_(track) {
  if (track_) track_->setParent(this);
}

FcpVidm::~FcpVidm() { delete track_; }

int FcpVidm::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "size: %dx%d\n", width_, height_);
  if (track_) written += track_->dump(file, depth + 1, level + 1);
  return written;
}

int FcpVidm::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  // A missing writer is treated like a switched-off video option: nothing below is visited and the
  // result is 0.
  if (!w || !(w->options & OptVideo)) {
    plog(log, "** video tracks ignored.\n");
    return 0;
  }
  int result = FcpPlugin::exportPhase(w, phase, argument, offset);
  if (!track_ || phase == 7) return result;
  // The kind is put back after the call, so whatever the caller exports next finds its own data
  // kind and not the one set for these tracks.
  uint32_t saved = w->currentDataKind;
  w->currentDataKind = phase == 8 ? 0 : w->videoDataKind;
  result = track_->exportPhase(w, phase, argument, offset);
  w->currentDataKind = saved;
  return result;
}

bool FcpVidm::hasFlag(uint32_t mask, FcpPlugin** found) {
  if (FcpPlugin::hasFlag(mask, found)) return true;
  return track_ && track_->hasFlag(mask, found);
}

bool FcpVidm::contains(FcpPlugin* other) {
  if (other == this) return true;
  return track_ && track_->contains(other);
}

int FcpVidm::trackCount(int type) { return track_ ? track_->trackCount(type) : 0; }

int FcpVidm::count(int type) { return track_ ? track_->count(type) : 0; }

FcpBaseFileClip* FcpVidm::firstFileClip(int type) { return track_ ? track_->firstFileClip(type) : nullptr; }
