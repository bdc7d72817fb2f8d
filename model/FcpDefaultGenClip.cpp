/*
 * Logs a generator clip's name and duration in phase 11; the base class does the export itself in
 * that phase and in the others.
 */
#include "model/FcpDefaultGenClip.h"

#include "model/FcpBaseExport.h"
#include "share/Plog.h"
#include "share/Rates.h"

FcpDefaultGenClip::FcpDefaultGenClip(TarnNode* xmlNode, FcpPlugin* parent)
    : FcpGeneratorClip(xmlNode, parent, true, "DEFAULTCLIP") {}

FcpDefaultGenClip::~FcpDefaultGenClip() = default;

int FcpDefaultGenClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double value) {
  // The duration is counted in the writer's sequence timebase, so there is no line without a
  // writer.
  if (phase == 11 && w) {
    plog(log, "   exporting default generator clip '%s' %s\n", name(),
         formatLong(static_cast<long>(duration(w->sequenceTimebase))));
  }
  return FcpGeneratorClip::exportPhase(w, phase, argument, value);
}
