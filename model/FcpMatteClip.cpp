/*
 * Reads the fill colour of a matte once, in the constructor, and leaves the rest of the clip's
 * behaviour to the generator base. The dump and the export only add the colour line and a log line
 * to what the base does.
 */
#include "model/FcpMatteClip.h"

#include "model/FcpBaseExport.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Rates.h"

FcpMatteClip::FcpMatteClip(TarnNode* xmlNode, FcpPlugin* parent)
    : FcpGeneratorClip(xmlNode, parent, true, "MATTECLIP") {
  TarnNode* parameter = nullptr;
  if (!xmlNode || GetXmlValue(xmlNode, &parameter, XmlTypeNode, "effect/parameter[parameterid = 'fillcolor']") !=
                      XmlFound ||
      !parameter) {
    return;
  }
  // Set only once the parameter is found: a clip without one has returned above and keeps the
  // all-zero colour of the declaration.
  fillColor[0] = 255;
  fillColor[1] = 128;
  fillColor[2] = 0;
  fillColor[3] = 0;
  int result = GetXmlValue(parameter, fillColor, XmlTypeColorBytes, "keyframe/value");
  // A keyframe's value takes precedence; the parameter's plain value is asked for only when that
  // lookup fails.
  if (result != XmlFound) result = GetXmlValue(parameter, fillColor, XmlTypeColorBytes, "value");
  // Only a colour that was really read is made opaque: 0,10,20,30 becomes 255,10,20,30, with alpha
  // first.
  if (result == XmlFound && fillColor[0] == 0) {
    plog(log, "?? jamming alpha to full scale\n");
    fillColor[0] = 255;
  }
  plog(log, "?? Color %d rgba: %d,%d,%d,%d\n", result, fillColor[1], fillColor[2], fillColor[3], fillColor[0]);
}

FcpMatteClip::~FcpMatteClip() = default;

int FcpMatteClip::dump(FILE* file, int depth, int level) {
  int written = FcpGeneratorClip::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "color: [%d,%d,%d,%d]\n", fillColor[1], fillColor[3], fillColor[2], fillColor[0]);
  return written;
}

int FcpMatteClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double value) {
  // The writer is tested because the log line needs its timebase to work out the duration.
  if (phase == 11 && w) {
    plog(log, "   exporting matte clip '%s' %s\n", name(),
         formatLong(static_cast<long>(duration(w->sequenceTimebase))));
  }
  return FcpGeneratorClip::exportPhase(w, phase, argument, value);
}
