/*
 * Holds the video and audio halves of a sequence and passes calls on to them. The halves are built
 * from XML as far as the export options allow, or handed over ready-made through the second
 * constructor and setAudio. This node owns both and deletes them. Questions that carry a type go
 * to the matching half, and an absent half or another type gives zero or null.
 */
#include "model/FcpMedia.h"

#include "model/ExportOptionWord.h"
#include "model/FcpAudm.h"
#include "model/FcpExportContext.h"
#include "model/FcpVidm.h"
#include "model/FcpXmlAccess.h"

FcpMedia::FcpMedia(TarnNode* xmlNode, FcpPlugin* parent) : FcpPlugin(xmlNode, parent, "MEDIA") {
  uint32_t options = FcpExportContext::instance().options;
  if (!xmlNode) return;
  if (options & OptVideo) {
    if (GetXmlValue(xmlNode, &videoNode_, XmlTypeNode, "video") == XmlFound && videoNode_) {
      video_ = new FcpVidm(videoNode_, this);
    }
  }
  if (options & OptAudio) {
    if (GetXmlValue(xmlNode, &audioNode_, XmlTypeNode, "audio") == XmlFound && audioNode_) {
      audio_ = new FcpAudm(audioNode_, this);
    }
  }
}

FcpMedia::FcpMedia(FcpVidm* video, FcpPlugin* parent) : FcpPlugin("", parent, "MEDIA"), video_(video) {
  // The description was made before this node existed, so its upward link is set here; questions
  // it passes to its parent then arrive at this node.
  if (video_) video_->setParent(this);
}

FcpMedia::~FcpMedia() {
  delete video_;
  delete audio_;
}

FcpAudm* FcpMedia::setAudio(FcpAudm* audio) {
  if (audio) {
    // Handing in the description already held must not delete it, or the next lines would use a
    // dead object.
    if (audio != audio_) delete audio_;
    audio_ = audio;
    audio_->setParent(this);
  }
  return audio_;
}

int FcpMedia::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (video_) written += video_->dump(file, depth + 1, level + 1);
  if (audio_) written += audio_->dump(file, depth + 1, level + 1);
  return written;
}

int FcpMedia::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  int result = FcpPlugin::exportPhase(w, phase, argument, offset);
  // The phase runs in this node, then video, then audio, whatever the earlier ones return. The
  // caller gets the result of the last part present: with video 5 and audio 0 it is 0.
  int videoResult = video_ ? video_->exportPhase(w, phase, argument, offset) : result;
  if (audio_) return audio_->exportPhase(w, phase, argument, offset);
  return video_ ? videoResult : result;
}

bool FcpMedia::hasFlag(uint32_t mask, FcpPlugin** found) {
  // This node is tested before its halves, so found names it when its own flags match, even if a
  // half would match too.
  if (FcpPlugin::hasFlag(mask, found)) return true;
  if (video_ && video_->hasFlag(mask, found)) return true;
  return audio_ && audio_->hasFlag(mask, found);
}

bool FcpMedia::contains(FcpPlugin* other) {
  if (other == this) return true;
  if (video_ && video_->contains(other)) return true;
  return audio_ && audio_->contains(other);
}

int FcpMedia::trackCount(int type) {
  if (type == 1) return video_ ? video_->trackCount(type) : 0;
  if (type == 2) return audio_ ? audio_->trackCount(type) : 0;
  return 0;
}

int FcpMedia::count(int type) {
  if (type == 1) return video_ ? video_->count(type) : 0;
  if (type == 2) return audio_ ? audio_->count(type) : 0;
  return 0;
}

FcpBaseFileClip* FcpMedia::firstFileClip(int type) {
  if (type == 1) return video_ ? video_->firstFileClip(type) : nullptr;
  if (type == 2) return audio_ ? audio_->firstFileClip(type) : nullptr;
  return nullptr;
}
