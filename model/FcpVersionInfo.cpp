/*
 * Collects the version texts and packed version numbers of the program, the system and the media
 * library. The constructor gathers the build's constants and the answer of uname and hands them to
 * fill, which cuts each text to its buffer. If uname fails, the system text is empty and its
 * number 0.
 */
#include "model/FcpVersionInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>

#include "ProductSettings.h"
#include "share/TextConvert.h"

namespace {

// "a.b.c..." as up to three numbers.
void parseVersion(const char* text, unsigned parts[3]) {
  parts[0] = parts[1] = parts[2] = 0;
  const char* p = text;
  for (int i = 0; i < 3 && p && *p; ++i) {
    char* end = nullptr;
    unsigned long v = std::strtoul(p, &end, 10);
    // Parsing ends at the first part that is no number, and the parts not reached stay 0:
    // "6.1.0-13" gives 6, 1, 0 and "6.x" gives 6, 0, 0.
    if (end == p) break;
    parts[i] = static_cast<unsigned>(v);
    p = (*end == '.') ? end + 1 : nullptr;
  }
}

}  // namespace

FcpVersionInfo::FcpVersionInfo() {
  struct utsname u {};
  bool known = uname(&u) == 0;
  fill(VANTREL_VERSION_TEXT, known ? u.sysname : "", known ? u.release : "", VANTREL_MEDIA_LIBRARY_VERSION);
  major_ = VANTREL_VERSION_MAJOR;
  minor_ = VANTREL_VERSION_MINOR;
  fix_ = VANTREL_VERSION_PATCH;
  revision_ = 0;
}

void FcpVersionInfo::fill(const char* shortVersion, const char* sysName, const char* sysRelease,
                          const char* mediaVersion) {
  copyUtf8Prefix(shortVersion_, sizeof shortVersion_, shortVersion ? shortVersion : "");
  std::snprintf(versionText_, sizeof versionText_, "%s %s", "Release", shortVersion_);

  unsigned v[3];
  parseVersion(sysRelease ? sysRelease : "", v);
  osNumber_ = (v[0] & 0xFFFF) << 16 | (v[1] & 0xFF) << 8 | (v[2] & 0xFF);
  char os[128];
  if (sysName && *sysName) {
    std::snprintf(os, sizeof os, "%s %u.%u.%u", sysName, v[0], v[1], v[2]);
  } else {
    os[0] = '\0';
  }
  copyUtf8Prefix(osText_, sizeof osText_, os);

  if (mediaVersion && *mediaVersion) {
    parseVersion(mediaVersion, v);
    // The masks keep an oversized part from spilling into its neighbour. 59.27.100 packs to
    // 0x3B1B0064; the last part has 16 bits here, but 8 in osNumber_.
    qtNumber_ = (v[0] & 0xFF) << 24 | (v[1] & 0xFF) << 16 | (v[2] & 0xFFFF);
    char qt[64];
    std::snprintf(qt, sizeof qt, "lavf%u.%u.%u", v[0], v[1], v[2]);
    copyUtf8Prefix(qtText_, sizeof qtText_, qt);
  } else {
    qtNumber_ = 0;
    copyUtf8Prefix(qtText_, sizeof qtText_, "lavf-");
  }
}

const char* FcpVersionInfo::buildDate() const { return VANTREL_BUILD_DATE; }
