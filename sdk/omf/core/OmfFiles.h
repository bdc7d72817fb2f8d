#pragma once
// Files: creation with the HEAD and the identification, the write-out at close (indexes,
// class dictionary, names, references-recording objects, table of contents, label) and
// abandonment.

#include "sdk/omf/core/OmfInternal.h"

namespace omfk {

omfErr_t createFile(Session* s, const char* path, omfFileRev_t rev, bool append, File** out);
// Writes the file and commits it; the file is freed whatever the result.
omfErr_t closeFile(File* f);
// Frees the file, leaving nothing of it behind (an appended file gets its old length).
void abandonFile(File* f);

// Media still open on the file ends (as at close) or is dropped.
void finishMedia(Media* m, bool keep);

// A 1.x component's length: a clip's, a track group's, a sequence's from its components.
int64_t length1x(File* f, uint32_t index);

// 1.x track kinds (TrackType) of the data kinds a 1.x file names.
int trackKindOfName(const std::string& kindName);

}  // namespace omfk
