/*
 * Extends a generator clip with the kind number of its effect, which is found once at construction
 * and shown as a name in the dump. Export itself is left to the generator base class, apart from a
 * log line in phase 11.
 */
#include "model/FcpRenderClip.h"

#include "model/FcpBaseExport.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpEffectFactory.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Rates.h"

FcpRenderClip::FcpRenderClip(TarnNode* xmlNode, FcpPlugin* parent)
    : FcpGeneratorClip(xmlNode, parent, true, "RENDERCLIP") {
  TarnNode* effectNode = nullptr;
  if (xmlNode && GetXmlValue(xmlNode, &effectNode, XmlTypeNode, "effect") == XmlFound && effectNode) {
    // The effect is built just to ask its kind, then deleted. renderKind stays -1 without an
    // effect node and becomes 0 when the factory returns null; dump prints both as "<UNDEFINED>".
    FcpBaseEffect* probe = FcpEffectFactory::installed().newEffect(effectNode, true, false, this);
    renderKind = probe ? probe->getKind() : 0;
    delete probe;
  }
}

FcpRenderClip::~FcpRenderClip() = default;

int FcpRenderClip::dump(FILE* file, int depth, int level) {
  int written = FcpGeneratorClip::dump(file, depth, level);
  if (!file) return written;
  const char* kind = "<UNDEFINED>";
  switch (renderKind) {
    case 10: kind = "Custom Gradient"; break;
    case 11: kind = "Gradient"; break;
    case 12: kind = "Highlight"; break;
    case 13: kind = "Noise"; break;
    case 14: kind = "Particle Noise"; break;
    default: break;
  }
  indent(file, level + 1);
  written += std::fprintf(file, "type: '%s'\n", kind);
  return written;
}

int FcpRenderClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double value) {
  // The log line needs the writer for its sequence timebase; with a null writer the base call
  // still runs.
  if (phase == 11 && w) {
    plog(log, "   exporting render clip '%s' %s\n", name(),
         formatLong(static_cast<long>(duration(w->sequenceTimebase))));
  }
  return FcpGeneratorClip::exportPhase(w, phase, argument, value);
}
