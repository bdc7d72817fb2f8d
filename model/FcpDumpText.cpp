/*
 * Turns values into short texts for dumps and log lines, cuts paths to their leaf and fills
 * resource strings. The results that are built live in static buffers, so using one function twice
 * in a single log call prints the same text twice.
 */
#include "model/FcpDumpText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "share/Rates.h"
#include "share/ResourceStrings.h"
#include "share/str/CStr.h"

const char* boolText(bool value) { return value ? "TRUE" : "FALSE"; }

const char* sizeText(int width, int height) {
  static char text[48];
  std::snprintf(text, sizeof text, "%dx%d", width, height);
  return text;
}

const char* ratioText(long numerator, long denominator) {
  static char text[64];
  std::snprintf(text, sizeof text, "%ld/%ld", numerator, denominator);
  return text;
}

const char* frameTimeText(double frames, int timebase) {
  static char text[400];
  std::snprintf(text, sizeof text, "%1.0lf :%d", frames, timebase);
  return text;
}

const char* timecodeText(const FcpTimecode* record, double frame) {
  static char text[64];
  FcpTimecode none;
  if (!record) record = &none;
  if (frame < 0) frame = record->startFrame;
  int fps = record->rate;
  // Only the counting uses a whole rate; the bracket keeps the record's own, so 2997 prints as
  // [2997] and counts 30 frames a second.
  if (fps == 2997) fps = 30;
  else if (fps == 5994) fps = 60;
  else if (fps == 2398) fps = 24;
  CStr tc;
  formatTimecode(static_cast<long long>(frame), record->dropFrame != 0, fps, tc);
  std::snprintf(text, sizeof text, "[%d] %s", record->rate, tc.getString());
  return text;
}

const char* leafName(const char* path) {
  if (!path) return "";
  const char* leaf = path;
  for (const char* p = path; *p; ++p) {
    // A later separator wins: "a:b/c.mov" gives "c.mov", and "a/" gives an empty text.
    if (*p == ':' || *p == '/') leaf = p + 1;
  }
  return leaf;
}

const char* stringTableMessage(int id, const char* argument) {
  static std::string text;
  text = getResourceString(id);
  std::string::size_type at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument ? argument : "");
  return text.c_str();
}
