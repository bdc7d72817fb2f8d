#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/FcpPlugin.h"

// The root of the edit model: one sequence of the host's XML.
//
// This is the small sequence the export spine runs with until the edit
// model's sequence takes its place: it reads the sequence's name, duration
// and rate and the clip items of its video and audio tracks, and in phase 11
// writes a composition mob with a timecode slot and one timeline slot per
// track holding a source clip per clip item (fillers in the gaps). Its
// handles are released in phase 12.
class FcpSequence : public FcpPlugin {
 public:
  // node: the "sequence" element (null: an empty sequence).
  FcpSequence(TarnNode* node, bool topLevel, FcpPlugin* parent);
  ~FcpSequence() override;

  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  int dump(FILE* file, int depth, int level) override;
  int timebase() override { return timebase_; }
  double duration(int timebase) override;
  bool hasMediaType(int type) override;
  Rational editRate() override { return editRate_; }
  FcpSequence* sequence() override { return this; }
  Kind eventLogKind() const override { return KindSequence; }

  int clipCount() const;

 private:
  struct Item {
    std::string name;
    double start = 0, end = 0, in = 0;
  };
  struct Track {
    uint32_t kind = 0;
    std::vector<Item> items;
  };
  void writeComposition(FcpBaseExport* w);

  double durationFrames_ = 0.0;
  int timebase_ = 0;
  bool ntsc_ = false;
  Rational editRate_{30, 1};
  std::vector<Track> tracks_;
  uintptr_t compositionMob_ = 0;
};
