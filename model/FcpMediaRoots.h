#pragma once

#include <string>

#include "share/DFile.h"

// Media roots: folders under which media files are looked for when the path
// that the host's XML gives does not exist here (a sequence made on a Mac
// names "/Volumes/Media/Project/a.mov"; on this machine the same file may lie
// in "/srv/media/Project/a.mov"). The command line adds them with
// "--media-root DIR" (repeatable); the advanced setting "mediasearchpaths"
// (a "path" element per folder) lists more, searched after them.

// The roots added (the setting's list is not among them).
void addMediaRoot(const char* folder);
void clearMediaRoots();
int mediaRootCount();
const char* mediaRoot(int index);

// The path itself when a file exists there or when no media root is set;
// otherwise the first existing file found by putting the path's trailing
// components, longest first, under each root in the order the roots were
// added ("/Volumes/Media/Project/a.mov" tries "Volumes/Media/Project/a.mov",
// "Media/Project/a.mov", "Project/a.mov", "a.mov"). A file found nowhere
// keeps its path, so that it is reported missing as it was named.
std::string resolveMediaPath(const std::string& path);

// A media file's path as the host's XML gives it, as a file: the POSIX
// path that a file URL gives, or a path in the Mac's colon form.
DFile mediaPathFile(const char* path);
// The same file found under the media roots when it is not where the path
// puts it (resolveMediaPath), as a POSIX path.
DFile resolvedMediaFile(const char* path);
