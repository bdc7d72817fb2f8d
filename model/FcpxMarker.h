#pragma once

#include <cstdint>
#include <string>

#include "model/FcpPlugin.h"
#include "share/str/CStr.h"

// A marker of the top-level sequence or of a media clip, written in phase 11
// as a comment marker on an event slot of the composition mob. The export
// context keeps every marker of an export in one list, which owns them.
class FcpxMarker : public FcpPlugin {
 public:
  // Flag 0x2: handled in phase 11.
  static const uint32_t kHandled = 0x2;

  FcpxMarker(TarnNode* node, uint8_t trackFlag, FcpPlugin* parent);
  // Without the video-track flag.
  FcpxMarker(TarnNode* node, FcpPlugin* parent) : FcpxMarker(node, 0, parent) {}
  ~FcpxMarker() override;

  int dump(FILE* file, int depth, int level) override;
  // A clip that becomes the parent is told that it owns a marker.
  void setParent(FcpPlugin* parent) override;
  // Phase 0 reads the track label; phase 11 (argument: the FcpCmobTrack of
  // the composition track) writes the comment marker once.
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;

  const char* text() const { return text_.getString(); }
  const char* label() const { return label_.getString(); }

  uint8_t trackFlag = 0;    // belongs with the video composition track
  uint8_t onSequence = 0;   // the parent is a sequence
  int32_t trackNumber = 0;  // the number in the label (1 for a sequence marker until then)
  double position = 0.0;    // frame in the record time of its sequence
  int32_t slotNumber = 0;   // the composition track's slot
  int32_t eventSlotId = 0;  // the event slot that carries the comment marker

 private:
  CStr text_;
  CStr label_;
  // The track label read in the walk numbered labelWalk_ (see
  // MarkerLabelWalk), and whether there was one.
  uint32_t labelWalk_ = 0;
  bool walkLabelFound_ = false;
  std::string walkLabel_;
};

// While one lives (the top-level sequence's phase 0, which holds the phase 0
// of every nested sequence), each marker reads its track label once: every
// sequence's phase 0 gives every marker of the export its phase 0, and the
// model does not change within that walk, so the later readings would find
// the same label by walking the whole model again.
// The number of the walk going on, 0 outside one.
uint32_t markerLabelWalk();

class MarkerLabelWalk {
 public:
  MarkerLabelWalk();
  ~MarkerLabelWalk();
  MarkerLabelWalk(const MarkerLabelWalk&) = delete;
  MarkerLabelWalk& operator=(const MarkerLabelWalk&) = delete;

 private:
  uint32_t outer_;
};

// Takes every marker whose parent is the owner out of the export's marker
// list and deletes it; 1 when one was found, else 0. Clip and sequence
// destructors call it, so that no marker outlives the node it points at.
int DeleteMarkerOfOwner(FcpPlugin* owner);

// The first event-slot identifier above those of the video markers: reset to
// 1003 by the sequence in phase 0, raised by markers of video clips.
int32_t markerSlotCounter();
void resetMarkerSlotCounter();
