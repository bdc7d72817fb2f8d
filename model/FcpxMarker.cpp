/*
 * Turns a marker node into a comment marker on an event slot of the composition mob. The
 * constructor reads position and text from the XML. Phase 0 takes the track number from the
 * parent's label and lets video markers raise a shared slot counter; phase 11 works out the event
 * slot, drops duplicates and writes. Phase 0 must have run for the video markers before phase 11
 * reaches a clip marker without the video flag, whose slot starts at that counter.
 */
#include "model/FcpxMarker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/FcpBaseExport.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpCmobTrack.h"
#include "model/FcpExportContext.h"
#include "model/FcpSequence.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/TList.h"
#include "share/TListIterator.h"

namespace {

int32_t g_markerSlotCounter = 1003;

// The number of the marker-label walk going on (0: none), and of the last.
uint32_t g_labelWalk = 0;
// Not set back when a walk ends, so the next walk gets a new number and labels kept from an
// earlier one no longer match.
uint32_t g_lastLabelWalk = 0;

// "V2" or "A12" (possibly followed by more, as "V1:V2"): the number.
bool labelNumber(const char* label, int32_t* number) {
  if (!label || !((label[0] >= 'A' && label[0] <= 'Z') || (label[0] >= 'a' && label[0] <= 'z'))) return false;
  // A digit must follow the letter at once, so strtol meets no sign or space; "V1:V2" gives 1, as
  // it stops at the colon.
  if (label[1] < '0' || label[1] > '9') return false;
  *number = static_cast<int32_t>(std::strtol(label + 1, nullptr, 10));
  return true;
}

}  // namespace

int32_t markerSlotCounter() { return g_markerSlotCounter; }

void resetMarkerSlotCounter() { g_markerSlotCounter = 1003; }

uint32_t markerLabelWalk() { return g_labelWalk; }

MarkerLabelWalk::MarkerLabelWalk() : outer_(g_labelWalk) {
  // A walk inside a walk is the same walk.
  if (!g_labelWalk) g_labelWalk = ++g_lastLabelWalk;
}

// An inner walk puts back the number it shares with the outer one; the outermost puts back 0.
MarkerLabelWalk::~MarkerLabelWalk() { g_labelWalk = outer_; }

FcpxMarker::FcpxMarker(TarnNode* xmlNode, uint8_t flag, FcpPlugin* owner)
    : FcpPlugin(xmlNode, owner, "MARKER"), trackFlag(flag) {
  // A virtual call from the base constructor would not reach this class's setParent, so the owner
  // is told here.
  if (FcpBaseClip* clip = dynamic_cast<FcpBaseClip*>(owner)) clip->noteMarkerOwned();
  onSequence = dynamic_cast<FcpSequence*>(owner) ? 1 : 0;
  trackNumber = onSequence ? 1 : 0;
  if (xmlNode) GetXmlValue(xmlNode, &position, XmlTypeDouble, "in");
  if (FcpBaseFileClip* clip = dynamic_cast<FcpBaseFileClip*>(owner)) {
    // Moves the position from the clip's in point to its start: with in 100 and start 500, a
    // marker at 130 lands on 530.
    position = clip->start() + (position - clip->getIn());
  }
  char name[256] = "";
  char comment[256] = "";
  bool haveName = xmlNode && GetXmlString(xmlNode, name, "name") == XmlFound && name[0];
  bool haveComment = false;
  if (xmlNode && GetXmlString(xmlNode, comment, "comment") == XmlFound) {
    size_t n = std::strlen(comment);
    while (n > 0 && (comment[n - 1] == '\t' || comment[n - 1] == '\n')) comment[--n] = '\0';
    haveComment = n > 0;
  }
  if (haveName && haveComment) {
    text_.format("[%s]%s", name, comment);
  } else if (haveName) {
    text_ = name;
  } else if (haveComment) {
    text_ = comment;
  }
}

FcpxMarker::~FcpxMarker() = default;

void FcpxMarker::setParent(FcpPlugin* parent) {
  FcpPlugin::setParent(parent);
  if (FcpBaseClip* clip = dynamic_cast<FcpBaseClip*>(parent)) clip->noteMarkerOwned();
}

int FcpxMarker::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "mkr: %s '%s' [%s] trk:%d%s\n", formatLong(static_cast<long>(position)), text(),
                          label(), trackNumber, trackFlag ? " video" : "");
  return written;
}

int FcpxMarker::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  if (phase == 0) {
    FcpPlugin::exportPhase(w, phase, argument, offset);
    if (parent_) {
      char buffer[80] = "";
      bool found;
      // Outside a walk the number is 0, and the label is read afresh on each call.
      if (g_labelWalk && labelWalk_ == g_labelWalk) {
        found = walkLabelFound_;
        size_t n = std::min(walkLabel_.size(), sizeof buffer - 1);
        std::memcpy(buffer, walkLabel_.data(), n);
        buffer[n] = '\0';
      } else {
        found = parent_->trackLabel(parent_, buffer, sizeof buffer);
        labelWalk_ = g_labelWalk;
        walkLabelFound_ = found;
        walkLabel_ = buffer;
      }
      if (found && buffer[0]) {
        label_ = buffer;
        int32_t number = 0;
        if (labelNumber(buffer, &number)) trackNumber = number;
      }
    }
    if (trackFlag) {
      // Keeps the counter above the slot this marker will take: V3 on a clip raises it to 1005,
      // and phase 11 gives slot 1004. A sequence marker numbered 1 yields 1002, which leaves the
      // starting 1003 as it is.
      int32_t raised = (onSequence ? 1001 : 1002) + trackNumber;
      if (raised > g_markerSlotCounter) g_markerSlotCounter = raised;
    }
    return 0;
  }
  if (phase != 11) return 0;
  if (flags & kHandled) return 0;
  FcpCmobTrack* record = static_cast<FcpCmobTrack*>(argument);
  slotNumber = onSequence ? 1 : (record ? record->slotId : 0);
  // Clip markers without the video flag start at the counter: when it stands at 1005, A1 takes
  // slot 1005 and A2 takes 1006.
  int32_t base = onSequence ? 1001 : trackFlag ? 1002 : g_markerSlotCounter;
  eventSlotId = base + trackNumber - 1;

  bool duplicate = false;
  TList<FcpxMarker>* markers = FcpExportContext::instance().markers;
  if (markers) {
    for (TListIterator<FcpxMarker> it(markers); FcpxMarker* other = it.getCurrent(); it.getNext()) {
      // Only markers already handled are compared, so the first of several equal ones is written
      // and the later ones are dropped.
      if (other != this && (other->flags & kHandled) && other->position == position &&
          other->eventSlotId == eventSlotId && other->slotNumber == slotNumber) {
        duplicate = true;
        break;
      }
    }
  }
  if (duplicate) {
    plog(log, "   dropping duplicate mkr '%s'\n", text());
  } else if (w) {
    reportUnexpectedError(w->AddCommentMarker(record ? record->compositionMob : 0,
                                              static_cast<uint32_t>(eventSlotId), editRate(), text(),
                                              static_cast<int64_t>(position), static_cast<uint32_t>(slotNumber),
                                              static_cast<uint32_t>(trackNumber)),
                          nullptr);
  }
  // Set for a dropped duplicate too, so a repeated phase 11 returns early.
  flags |= kHandled;
  return FcpPlugin::exportPhase(w, phase, argument, offset);
}

int DeleteMarkerOfOwner(FcpPlugin* owner) {
  TList<FcpxMarker>* markers = FcpExportContext::instance().markers;
  if (!markers || !owner) return 0;
  int found = 0;
  for (FcpxMarker* marker = markers->getFirst(); marker; marker = markers->getNext()) {
    if (marker->parent() != owner) continue;
    markers->remove(marker);
    delete marker;
    found = 1;
  }
  return found;
}
