/*
 * Stands in for empty time on a track, with a length that is always worked out from its two ends.
 * Both constructors and both setters refresh out and lengthFrames together, so these agree with
 * _start and _end as long as changes go through the setters. On export, phase 0 counts the gap,
 * phases 5 to 10 do nothing, and phase 11 appends one component to the track's sequence.
 */
#include "model/FcpFillClip.h"

#include "model/CompositionRecord.h"
#include "model/FcpBaseExport.h"
#include "model/ReleaseHandle.h"
#include "model/FcpDumpText.h"
#include "share/Plog.h"
#include "share/Rates.h"

FcpFillClip::FcpFillClip(double start, double end, FcpPlugin* parent)
    : FcpBaseClip("", start, end, parent, "FILLCLIP") {
  out = lengthFrames = _end - _start;
}

FcpFillClip::FcpFillClip(TarnNode* xmlNode, FcpPlugin* parent) : FcpBaseClip(xmlNode, parent, "FILLCLIP") {
  out = lengthFrames = _end - _start;
}

FcpFillClip::~FcpFillClip() = default;

double FcpFillClip::start() { return _start; }

double FcpFillClip::end() { return _end; }

double FcpFillClip::setStart(double x) {
  // Moving the start changes the length and leaves the end in place: with an end of 100, a start
  // of 40 gives 60.
  out = lengthFrames = _end - x;
  return _start = x;
}

double FcpFillClip::setEnd(double x) {
  out = lengthFrames = x - _start;
  return _end = x;
}

int FcpFillClip::dump(FILE* file, int depth, int level) {
  int written = FcpBaseClip::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "in,out: %s\n", formatPoint(in, out));
  indent(file, level + 1);
  written += std::fprintf(file, "duration: %s\n", frameTimeText(lengthFrames, lengthTimebase));
  return written;
}

int FcpFillClip::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  if (phase >= 5 && phase <= 10) return 0;
  if (phase != 11) {
    int result = FcpBaseClip::exportPhase(w, phase, argument, offset);
    if (phase == 0 && w) {
      // A clip without a parent counts as audio here, and phase 11 treats it the same way.
      if (parent_ && parent_->hasMediaType(1)) ++w->videoFillerCount;
      else ++w->audioFillerCount;
    }
    return result;
  }
  if (!w) return 0;
  CompositionRecord* record = static_cast<CompositionRecord*>(argument);
  int64_t frames = static_cast<int64_t>(duration(w->sequenceTimebase));
  char range[64];
  std::snprintf(range, sizeof range, "%s", formatPoint(_start, _end));
  plog(log, "   exporting FILL clip %s [%s]\n", range, formatLong(static_cast<long>(frames)));
  uintptr_t segment = 0;
  bool video = parent_ && parent_->hasMediaType(1);
  if (video && isFirst(this)) {
    reportUnexpectedError(w->CreateFiller(DataKindPicture, frames, &segment), nullptr);
  } else if (video) {
    // A filler in an upper track would cover the picture, so the reference lets the track below
    // show through.
    reportUnexpectedError(w->CreateScopeReference(DataKindPicture, 0, 1, frames, &segment), nullptr);
  } else {
    reportUnexpectedError(w->CreateFiller(DataKindSound, frames, &segment), nullptr);
  }
  reportUnexpectedError(w->AppendComponent(record ? record->sequence : 0, segment), nullptr);
  // Released after the append, which still needs the handle.
  releaseHandle(w, &segment);
  return 0;
}
