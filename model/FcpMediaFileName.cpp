/*
 * Cleans a name that comes from outside and joins it to a folder, so that the result is a single
 * new leaf directly inside that folder.
 */
#include "model/FcpMediaFileName.h"

#include "share/DFile.h"

std::string FcpMediaFileName::sanitize(const char* name) {
  std::string out;
  for (const char* p = name ? name : ""; *p; ++p) {
    // As a signed char, a UTF-8 byte of 0x80 or above could be negative and would be dropped as a
    // control character.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) continue;
    out += (c == '/' || c == '\\' || c == ':') ? '-' : static_cast<char>(c);
  }
  // Tested after the filtering, because dropping characters can itself produce an empty name or
  // "..".
  if (out.empty() || out == "." || out == "..") out = "media";
  return out;
}

DFile FcpMediaFileName::inFolder(DFile folder, const char* name, const char* extension) {
  // Without a media folder the files go to the temporary folder, never to
  // the root.
  if (folder.isEmpty()) folder = DFile(FolderTemp);
  std::string path = folder.posixPath();
  if (path.empty() || path.back() != '/') path += '/';
  path += sanitize(name);
  if (extension) path += extension;
  return DFile(path.c_str(), PathKindPosix);
}
