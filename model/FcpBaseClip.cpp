/*
 * Keeps the record start and end of a timeline item and advances the progress bar while the item
 * is exported. The edges come from XML, from the caller or from a later setStart or setEnd. Phase
 * 0 announces the steps that the later phases take, so it has to run before them.
 */
#include "model/FcpBaseClip.h"

#include "model/FcpBaseExport.h"
#include "model/FcpExportContext.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxMarker.h"
#include "share/FcpxEventLog.h"
#include "share/Plog.h"
#include "share/Rates.h"

FcpBaseClip::FcpBaseClip() = default;

FcpBaseClip::FcpBaseClip(TarnNode* node, FcpPlugin* parent, const char* typeName)
    : FcpPlugin(node, parent, typeName) {
  if (node) {
    GetXmlValue(node, &_start, XmlTypeDouble, "start");
    GetXmlValue(node, &_end, XmlTypeDouble, "end");
  }
}

FcpBaseClip::FcpBaseClip(const char* name, double start, double end, FcpPlugin* parent, const char* typeName)
    : FcpPlugin(name, parent, typeName), _start(start), _end(end) {}

// (The plug-in node's destructor takes the clip's events out of the log.)
FcpBaseClip::~FcpBaseClip() {
  if (ownsMarkers_) DeleteMarkerOfOwner(this);
}

FcpRoot* FcpBaseClip::copyTo(FcpRoot* other) {
  if (!FcpPlugin::copyTo(other)) return nullptr;
  // A target that is not a clip still gets the plug-in part and is returned; it just has no edges
  // to fill.
  if (FcpBaseClip* clip = dynamic_cast<FcpBaseClip*>(other)) {
    clip->_start = _start;
    clip->_end = _end;
  }
  return other;
}

int FcpBaseClip::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "start,end: %s\n", formatPoint(_start, _end));
  return written;
}

int FcpBaseClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  int result = FcpPlugin::exportPhase(w, phase, argument, offset);
  if (!w) return result;
  if (phase == 0) {
    // Six is the most that one export takes: phases 5 to 8, either 9 or 10, and 11.
    w->progressTotal += 6;
  } else if (phase >= 5 && phase <= 11) {
    w->stepProgress(name());
  }
  return result;
}

bool FcpBaseClip::hasFlag(uint32_t mask, FcpPlugin** found) {
  if ((flags & mask) == 0) return false;
  if (found) *found = this;
  return true;
}

bool FcpBaseClip::contains(FcpPlugin* node) { return node == this; }

double FcpBaseClip::duration(int) {
  // An undefined edge does not stop the subtraction: start 100 with end -1 gives -101.
  if (_end < 0) plog(log, "** %s: _end ill-defined\n", typeName());
  if (_start < 0) plog(log, "** %s: _start ill-defined\n", typeName());
  return _end - _start;
}

double FcpBaseClip::start() { return _start; }

double FcpBaseClip::end() { return _end; }

double FcpBaseClip::setStart(double start) { return _start = start; }

double FcpBaseClip::setEnd(double end) { return _end = end; }
