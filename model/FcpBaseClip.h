#pragma once

#include "model/FcpPlugin.h"

// Every item that a clip list places on a track's timeline: a record start
// and end in frames of the sequence that holds it (-1.0 = undefined; an edge
// beside a transition stays undefined until the transition sets it in
// phase 2). Transitions, fillers, media clips and the sequence derive from it.
class FcpBaseClip : public FcpPlugin {
 public:
  FcpBaseClip();
  // Start and end from the element's "start" and "end" (-1.0 when absent).
  FcpBaseClip(TarnNode* node, FcpPlugin* parent, const char* typeName);
  FcpBaseClip(const char* name, double start, double end, FcpPlugin* parent, const char* typeName);
  // Drops the clip's events from the event log and its markers from the
  // export's marker list.
  ~FcpBaseClip() override;

  FcpRoot* copyTo(FcpRoot* other) override;
  // The node's line, then "start,end: %s".
  int dump(FILE* file, int depth, int level) override;
  // Phase 0 counts six progress steps; phases 5 to 11 advance one.
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  // The clip's own flags only.
  bool hasFlag(uint32_t mask, FcpPlugin** found) override;
  bool contains(FcpPlugin* node) override;
  // end - start (the timebase is not used); an undefined edge is logged.
  double duration(int timebase) override;
  double start() override;
  double end() override;

  // Events of a clip are placed at its record start in the outermost sequence.
  Kind eventLogKind() const override { return KindClip; }

  virtual double setStart(double start);
  virtual double setEnd(double end);

  double _start = -1.0;
  double _end = -1.0;

  // Set once a marker names the clip its parent (FcpxMarker does): only such
  // a clip has markers of its own to take out of the export's marker list
  // when it goes, so the others do not walk that list.
  void noteMarkerOwned() { ownsMarkers_ = true; }

 private:
  bool ownsMarkers_ = false;
};
