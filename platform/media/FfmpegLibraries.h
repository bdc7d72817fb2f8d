#pragma once

#include <string>

// FFmpeg's libraries (libavutil, libswresample, libswscale, libavcodec,
// libavformat) are loaded when the media services first need them, not at
// every start of the program: most exports never decode or encode, and
// loading them with what they pull in (some 130 shared libraries) costs more
// than a small export. FfmpegLibraries.cpp defines each FFmpeg function the
// program calls; the definition forwards to the library's own, which it
// finds by the soname of the major version the headers name. A program that
// links the libraries as well still works: the libraries' own calls then
// reach these definitions too, which find the functions through the
// libraries' handles and so never themselves.
class FfmpegLibraries {
 public:
  // Loads the libraries once: true when all of them and every function the
  // program calls were found. Otherwise false, and the failure names the
  // library ("the media library libavcodec.so.59 could not be loaded: ...").
  // The media services call it before their first FFmpeg call and end
  // with their own error and this text when it fails. Thread-safe.
  static bool load(std::string* failure = nullptr);

  // For tests: loading treats the library of this soname as missing (null:
  // none), and the next call of load tries again. Not to be called while
  // another thread uses the media services (nor in a program that links
  // the libraries, whose own calls would fail as well).
  static void refuseForTest(const char* soname);
};
