#pragma once
// What the mob, component and media calls share.

#include "sdk/omf/core/OmfInternal.h"

namespace omfk {

// A new mob of the 2.x class (a MOBJ in 1.x) with a new id, listed in the HEAD; usage is
// the 1.x UsageCode (7 for a master mob).
omfErr_t newMob(File* f, const char* cls2x, const char* name, bool primary, int usage, uint32_t* out);
omfErr_t attachDescriptor(File* f, uint32_t mob, uint32_t desc);
omfErr_t descriptorOf(File* f, uint32_t mob, uint32_t* desc);
int tracksProp(const File* f);
omfErr_t trackID(File* f, uint32_t track, omfTrackID_t* id);
omfErr_t findTrack(File* f, uint32_t mob, omfTrackID_t id, uint32_t* track);
omfErr_t trackSegment(File* f, uint32_t track, uint32_t* segment);
omfErr_t trackRate(File* f, uint32_t track, omfRational_t* rate);
omfErr_t cpntLength(File* f, uint32_t c, int64_t* length);
omfErr_t appendTrack(File* f, uint32_t mob, omfRational_t rate, uint32_t seg, omfPosition_t origin,
                     omfTrackID_t id, const char* name, uint32_t* out);

// Components.
omfErr_t checkKind(File* f, omfDDefObj_t dataKind, uint32_t* kind);
// A new component of a class with its data kind and length (2.x DataKind and Length; 1.x
// TrackKind and, for clips, Length).
omfErr_t newComponent(File* f, const char* cls, uint32_t kind, int64_t length, uint32_t* out);
omfErr_t newSourceClip(File* f, uint32_t kind, int64_t length, const omfSourceRef_t& src, uint32_t* out);
omfErr_t kindLookup(File* f, const char* name, bool create, uint32_t* out);

}  // namespace omfk
