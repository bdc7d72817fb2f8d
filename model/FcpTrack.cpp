/*
 * Gathers the clip lists of one media type and passes queries and export phases on to them.
 * Outside phase 11 the lists just receive the call. In phase 11 a sequence segment is created for
 * each list, the list writes into it through a CompositionRecord, and the finished FcpCmobTrack
 * goes to the sequence passed as argument. The order of the lists matters, because it sets both
 * the slot numbers and the track labels. Phase 1 and phase 11 must agree on filledLength, since
 * the layers are filled in one and the scope is sized in the other.
 */
#include "model/FcpTrack.h"

#include <cstring>

#include "model/CompositionRecord.h"
#include "model/FcpBaseExport.h"
#include "model/ReleaseHandle.h"
#include "model/FcpClipList.h"
#include "model/FcpCmobTrack.h"
#include "model/FcpSequence.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/TListIterator.h"
#include "share/TarnNode.h"

#include <libxml/tree.h>

FcpTrack::FcpTrack(TarnNode* xmlNode, int type, FcpPlugin* parent)
    : FcpPlugin(xmlNode, parent, "TRACK"), mediaType_(type) {
  if (!xmlNode || !xmlNode->getNode()) return;
  for (xmlNodePtr child = xmlNode->getNode()->children; child; child = child->next) {
    // Elements with a namespace are passed over, as is whitespace text. Lists are added in
    // document order, so a list's position is its track number.
    if (child->type != XML_ELEMENT_NODE || child->ns || xmlStrcmp(child->name, BAD_CAST "track") != 0) continue;
    clipLists_.addTail(new FcpClipList(TarnNode::of(child), mediaType_, this));
  }
}

FcpTrack::FcpTrack(int type, FcpClipList* list, FcpPlugin* parent) : FcpPlugin("", parent, "TRACK"), mediaType_(type) {
  addClipList(list);
}

FcpTrack::~FcpTrack() = default;

void FcpTrack::addClipList(FcpClipList* list) {
  if (!list) return;
  // The list's parent must be this track, because trackLabel finds a clip's list by comparing the
  // clip's parent with the lists here.
  list->setParent(this);
  clipLists_.addTail(list);
}

int FcpTrack::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "<tracks %d>\n", clipLists_.count());
  for (TListIterator<FcpClipList> it(clipLists_); FcpClipList* list = it.getCurrent(); it.getNext()) {
    written += list->dump(file, depth + 1, level + 1);
  }
  return written;
}

double FcpTrack::furthestEnd() {
  double furthest = 0.0;
  for (TListIterator<FcpClipList> it(clipLists_); FcpClipList* list = it.getCurrent(); it.getNext()) {
    double end = list->furthestEnd();
    if (end > furthest) furthest = end;
  }
  return furthest;
}

double FcpTrack::filledLength(double duration) {
  // With a duration of 100 and two video lists ending at 120 and 90 the result is 120. A single
  // video list or any audio track keeps 100.
  if (mediaType_ != 1 || clipLists_.count() < 2) return duration;
  double furthest = furthestEnd();
  return furthest > duration ? furthest : duration;
}

int FcpTrack::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  if (phase != 11) {
    int result = FcpPlugin::exportPhase(w, phase, argument, offset);
    if (phase == 1) {
      double length = filledLength(offset);
      if (length > offset) {
        plog(log, "?? video tracks reach %ld, past the duration %ld: every layer filled to it\n",
             static_cast<long>(length), static_cast<long>(offset));
      }
      // From here on the lists get the filled length instead of the plain duration, so a shorter
      // layer is filled up to the same end as the longest one.
      offset = length;
    }
    for (TListIterator<FcpClipList> it(clipLists_); FcpClipList* list = it.getCurrent(); it.getNext()) {
      result = list->exportPhase(w, phase, nullptr, offset);
    }
    return result;
  }

  // In phase 11 the argument is the sequence that collects the tracks. It may be null, and then
  // the handles made here have to be released here as well.
  FcpSequence* sequence = static_cast<FcpSequence*>(argument);
  bool video = mediaType_ == 1;
  const char* kind = video ? "video" : "audio";
  Rational rate = editRate();
  CompositionRecord record;
  // The slot number grows by one per list, so three audio lists get slots 3, 4 and 5. The nested
  // scope's track is made before the loop and therefore keeps slot 2, whatever the record counts
  // up to for the layers.
  record.slotId = video ? 2 : 3;
  record.dataKind = video ? w->videoDataKind : w->audioDataKind;
  int lists = clipLists_.count();
  int result = 0;
  if (lists > 1) {
    plog(log, "   exporting %d %s tracks [%s]\n", lists, kind, formatLong(static_cast<long>(offset)));
    uintptr_t scope = 0;
    if (video) {
      int64_t length = static_cast<int64_t>(filledLength(offset));
      reportUnexpectedError(w->CreateNestedScope(&scope, "Picture", length, w->videoDataKind), nullptr);
      FcpCmobTrack* track = new FcpCmobTrack(mediaType_, static_cast<int32_t>(record.slotId), rate.numerator,
                                             rate.denominator, scope);
      if (sequence) sequence->addCmobTrack(track);
      else delete track;
    }
    for (TListIterator<FcpClipList> it(clipLists_); FcpClipList* list = it.getCurrent(); it.getNext()) {
      uintptr_t segment = 0;
      reportUnexpectedError(w->CreateSequence(record.dataKind, &segment), nullptr);
      record.sequence = segment;
      result = list->exportPhase(w, 11, &record, 0.0);
      if (video) {
        reportUnexpectedError(w->AppendNestedScopeSegment(scope, segment), nullptr);
        // The scope has the segment by now, so the local handle is given back. An audio segment's
        // handle goes into its own FcpCmobTrack instead and must not be released while a sequence
        // holds that track.
        releaseHandle(w, &segment);
      } else {
        FcpCmobTrack* track = new FcpCmobTrack(mediaType_, static_cast<int32_t>(record.slotId), rate.numerator,
                                               rate.denominator, segment);
        if (sequence) sequence->addCmobTrack(track);
        else {
          releaseHandle(w, &track->segment);
          delete track;
        }
      }
      record.slotId += 1;
    }
    // The loop above still appends to the scope, so it can be released no earlier than this, and
    // then just when no sequence has taken the track that carries it.
    if (video && !sequence) releaseHandle(w, &scope);
  } else if (lists == 1) {
    plog(log, "   exporting %d %s track [%s]\n", 1, kind, formatLong(static_cast<long>(offset)));
    uintptr_t segment = 0;
    reportUnexpectedError(w->CreateSequence(record.dataKind, &segment), nullptr);
    record.sequence = segment;
    FcpCmobTrack* track =
        new FcpCmobTrack(mediaType_, static_cast<int32_t>(record.slotId), rate.numerator, rate.denominator, segment);
    result = clipLists_.getAt(0)->exportPhase(w, 11, &record, 0.0);
    if (sequence) sequence->addCmobTrack(track);
    else {
      releaseHandle(w, &track->segment);
      delete track;
    }
  }
  plog(log, "   -- end of %s track.\n", kind);
  return result;
}

bool FcpTrack::hasFlag(uint32_t mask, FcpPlugin** found) {
  if (FcpPlugin::hasFlag(mask, found)) return true;
  for (TListIterator<FcpClipList> it(clipLists_); FcpClipList* list = it.getCurrent(); it.getNext()) {
    if (list->hasFlag(mask, found)) return true;
  }
  return false;
}

bool FcpTrack::contains(FcpPlugin* other) {
  if (other == this) return true;
  for (TListIterator<FcpClipList> it(clipLists_); FcpClipList* list = it.getCurrent(); it.getNext()) {
    if (list->contains(other)) return true;
  }
  return false;
}

bool FcpTrack::hasMediaType(int type) { return mediaType_ == type; }

// Empty lists are included here, while count leaves them out. Both ignore the type they are asked
// for.
int FcpTrack::trackCount(int) { return clipLists_.count(); }

int FcpTrack::count(int) {
  int n = 0;
  for (TListIterator<FcpClipList> it(clipLists_); FcpClipList* list = it.getCurrent(); it.getNext()) {
    if (list->count(mediaType_) > 0) ++n;
  }
  return n;
}

bool FcpTrack::isFirst(FcpPlugin* child) {
  if (!child || clipLists_.count() == 0) return false;
  return clipLists_.getAt(0) == child;
}

FcpBaseFileClip* FcpTrack::firstFileClip(int type) {
  for (TListIterator<FcpClipList> it(clipLists_); FcpClipList* list = it.getCurrent(); it.getNext()) {
    if (FcpBaseFileClip* clip = list->firstFileClip(type)) return clip;
  }
  return nullptr;
}

bool FcpTrack::trackLabel(FcpPlugin* other, char* buffer, int size) {
  bool result = FcpPlugin::trackLabel(other, buffer, size);
  if (!buffer || size <= 0) return result;
  int position = 0;
  int index = 1;
  // A clip of one of the lists themselves lies in no list before it (what a
  // list holds below its clips cannot hold a clip of a list beside it): its
  // list is found without walking the content of the others.
  FcpPlugin* holder = other ? other->parent() : nullptr;
  for (TListIterator<FcpClipList> it(clipLists_); FcpClipList* list = it.getCurrent(); it.getNext(), ++index) {
    if (list == holder && list->holdsClip(other)) {
      position = index;
      break;
    }
  }
  index = 1;
  // This slower search runs when the node is no direct clip of a list, for example something
  // nested inside a clip. It ends at the first list that contains the node, as position is then no
  // longer 0.
  for (TListIterator<FcpClipList> it(clipLists_); !position && it.getCurrent(); it.getNext(), ++index) {
    if (it.getCurrent()->contains(other)) position = index;
  }
  char label[32];
  if (position > 0) {
    std::snprintf(label, sizeof label, "%c%d", mediaType_ == 1 ? 'V' : 'A', position);
  } else {
    std::snprintf(label, sizeof label, "%c?", mediaType_ == 1 ? 'V' : 'A');
  }
  size_t length = std::strlen(buffer);
  // The colon needs room for itself and the terminator. With "Seq" in a buffer of 5 bytes the
  // colon still fits, but "V2" does not and is left out whole; with 7 bytes the result is
  // "Seq:V2". An empty buffer gets the label without a colon.
  if (length > 0 && static_cast<size_t>(size) > length + 1) {
    std::strcat(buffer, ":");
    ++length;
    result = true;
  }
  size_t labelLength = std::strlen(label);
  if (labelLength > 0 && length + labelLength < static_cast<size_t>(size)) {
    std::strcat(buffer, label);
    result = true;
  }
  return result;
}
