/*
 * Settles the television standard of a bars-and-tone item and leaves the rest of the work to the
 * clip classes below it. Only the clip-item constructor works the standard out; a generator item
 * keeps 0 and is dumped as undefined.
 */
#include "model/FcpBarsTonesClip.h"

#include "model/FcpBaseExport.h"
#include "model/FcpEventPost.h"
#include "model/FcpFileInfo.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/str/CStr.h"

FcpBarsTonesClip::FcpBarsTonesClip(TarnNode* xmlNode, TarnNode* sourceNode, FcpPlugin* parent)
    : FcpGeneratorClip(xmlNode, parent, true, "BARSTONESCLIP") {
  standard = 1;
  CStr source;
  // Either text anywhere in the source name is enough: a name with "50" in it gives 2, while one
  // with neither, or no source at all, keeps 1.
  if (sourceNode && GetXmlText(sourceNode, source, "mediaSource") == XmlFound &&
      (source.contains("PAL") || source.contains("50"))) {
    standard = 2;
  }
  if (fileInfo_) {
    fileInfo_->setAudioChannels(sourceChannel);
    if (hasMediaType(2)) postModelEvent(this, timecode(), 344, name());
  }
}

FcpBarsTonesClip::FcpBarsTonesClip(TarnNode* xmlNode, FcpPlugin* parent)
    : FcpGeneratorClip(xmlNode, parent, true, "BARSTONESCLIP") {}

FcpBarsTonesClip::~FcpBarsTonesClip() = default;

int FcpBarsTonesClip::dump(FILE* file, int depth, int level) {
  // Calls the media clip's dump directly, passing over the generator clip's.
  int written = FcpBaseFileClip::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "type: '%s'\n", standard == 1 ? "NTSC" : standard == 2 ? "PAL" : "<UNDEFINED>");
  return written;
}

int FcpBarsTonesClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double value) {
  if (phase == 11 && w) {
    plog(log, "   exporting bars-n-tones clip '%s' %s\n", name(),
         formatLong(static_cast<long>(duration(w->sequenceTimebase))));
  }
  return FcpGeneratorClip::exportPhase(w, phase, argument, value);
}
