/*
 * Builds a title from its XML item and passes dumping and export on to the generator clip. The
 * constructor settles the media record first, then reads the item's effect, and promotes and
 * scales the motion effects last, when the effect list is complete. In phase 11 it logs the
 * title's range and length before the base class does the export.
 */
#include "model/FcpTextClip.h"

#include "model/FcpBaseExport.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpEffectFactory.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpEventPost.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Rates.h"

FcpTextClip::FcpTextClip(TarnNode* xmlNode, FcpPlugin* parent) : FcpGeneratorClip(xmlNode, parent, false, "TEXTCLIP") {
  // Avid-compatible AAF: the title media is a record of its own, a copy of
  // the generator's, with its own master mob.
  uint32_t options = FcpExportContext::instance().options;
  FcpFileInfo* record = getFileInfo(true);
  if ((options & OptAaf) && aafEffectMode() == 3 && record) {
    record->flags |= FcpFileInfo::kTitleRecord;
    // The copy is taken before altFileInfo_ is deleted, so the source is still alive even if
    // getFileInfo returned that very record.
    FcpFileInfo* title = new FcpFileInfo(*record, this);
    title->flags |= FcpFileInfo::kTitleRecord | FcpFileInfo::kGenerated;
    delete altFileInfo_;
    altFileInfo_ = title;
  }
  TarnNode* effectNode = nullptr;
  if (xmlNode && GetXmlValue(xmlNode, &effectNode, XmlTypeNode, "effect") == XmlFound && effectNode) {
    FcpBaseEffect* effect = FcpEffectFactory::installed().newEffect(effectNode, true, false, this);
    if (effect && effect->checkExportable()) {
      addEffect(effect);
    } else {
      // An effect that fails checkExportable is not added to the clip, so it is deleted here. A
      // null from the factory also lands here, where delete does nothing and the event is still
      // posted.
      delete effect;
      postModelEvent(this, timecode(), 334, name());
    }
  }
  promoteEffects();
  scaleMotionEffects();
}

FcpTextClip::~FcpTextClip() = default;

int FcpTextClip::dump(FILE* file, int depth, int level) {
  int written = FcpGeneratorClip::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "text: '%s'\n", "???");
  return written;
}

int FcpTextClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double value) {
  if (phase == 11 && w) {
    char range[64];
    std::snprintf(range, sizeof range, "%s", formatPoint(_start, _end));
    plog(log, "   exporting text clip '%s' %s [%s]\n", name(), range,
         formatLong(static_cast<long>(duration(w->sequenceTimebase))));
  }
  return FcpGeneratorClip::exportPhase(w, phase, argument, value);
}
