#pragma once

#include <string>

class DFile;

// Names of new media files. They come from the leaf of a media path in the
// host's XML, which is outside input: a name keeps no control characters
// (NUL included) and no path separators ('/', '\\' and ':' become '-'),
// and a name that would leave the folder or name it (empty, "." or "..")
// becomes "media". The file always lies directly in the media folder.
class FcpMediaFileName {
 public:
  static std::string sanitize(const char* name);
  // The media folder (as a POSIX path; the temporary folder when it is
  // empty) with the sanitized name and the extension (".mxf", ".wav",
  // ".aif") appended.
  static DFile inFolder(DFile folder, const char* name, const char* extension);
};
