#pragma once

#include "share/str/CStr.h"

// A reference to an existing file or folder (the role of the Mac's FSRef):
// its absolute POSIX path and whether it is a folder.
struct FSRef {
  CStr path;
  bool isFolder = false;
};

// A named file, as the Finder's open request takes it (the role of the
// Mac's FSSpec): the absolute POSIX path of the file.
struct FSSpec {
  CStr path;
};
